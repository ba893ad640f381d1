// What an object offers, as its type information describes it: the listing of `orlekin members`.
#pragma once

#include <cstdio>
#include <string>

namespace orlekin::host {

// Creates the class of `progId` and lists the members of its dispatch type information, one a
// line, after a line naming the interface. Returns the tool's exit status.
int ListMembers(const std::string& progId, std::FILE* out, std::FILE* err);

}  // namespace orlekin::host
