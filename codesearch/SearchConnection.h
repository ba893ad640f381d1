// The popup's database calls. The popup makes them on a DataCtl object of its own, created by
// ProgID and called by member name; tests give it a connection of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orlekin {

class SearchConnection {
 public:
  virtual ~SearchConnection() = default;
  // Statements and selectors are 8-bit; each call throws with the member's failure message.
  virtual void SetConKeepCon(const std::string& conType, bool keep) = 0;
  // The result as the bytes of a DataPacket.
  virtual std::vector<uint8_t> OpenSQL(const std::string& sql, const std::string& conType) = 0;
  virtual void DisConnect(const std::string& conType) = 0;
};

// A DataCtl object created by the ProgID "Orlekin.DataCtl" through the registry. Throws when it
// cannot be created.
std::unique_ptr<SearchConnection> CreateDataCtlConnection();

}  // namespace orlekin
