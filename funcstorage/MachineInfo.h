// Machine and file information for the FuncStorage members: the local host's resolver entry,
// a program file's version number, and the time-stamp text.
#pragma once

#include <chrono>
#include <string>

namespace orlekin {

struct LocalHostEntry {
  std::string officialName;  // as the resolver returns it for the local host name
  std::string firstAddress;  // the first IPv4 address, dotted decimal
};

// The host entry of the local host name, its addresses in the order the resolver lists them.
// Throws std::runtime_error when the host name cannot be queried or resolves to no IPv4
// address.
LocalHostEntry ResolveLocalHost();

// The file version of a PE file (8-bit ANSI name, cut to 255 bytes) as "a.b.c.d", or
// "0.0.0.0" when the file has no readable version information.
std::string FileVersionText(std::string ansiFileName);

// Local date and time as the 17 digits "yyyymmddhhnnsszzz".
std::string TimeSerialText(std::chrono::system_clock::time_point when);

}  // namespace orlekin
