// The registry store's reader on arbitrary bytes, and its writer on arbitrary content. Whatever
// the reader keeps of a text, damaged or not, the writer turns into text that the reader gives
// back undamaged and unchanged; a damage names a line of the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/RegistryStore.h"

namespace {

using orlekin::RegistryStore;

void ExpectRoundTrip(const RegistryStore& store) {
  const std::string text = store.Serialize();
  const RegistryStore again = RegistryStore::Parse(text);
  if (again.Damage() || !(again == store) || again.Serialize() != text) std::abort();
}

void ReadArbitraryText(std::string_view text) {
  const RegistryStore store = RegistryStore::Parse(text);
  if (store.Damage()) {
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (store.Damage()->line < 1 || store.Damage()->line > lines) std::abort();
  }
  ExpectRoundTrip(store);
}

// A name the store can hold: one level of a key path, or a value name.
std::string Name(FuzzedDataProvider& in, bool keyName) {
  std::string name = in.ConsumeRandomLengthString(12);
  std::erase_if(name, [&](char c) { return c == '\r' || c == '\n' || (keyName && c == '\\'); });
  return name;
}

void WriteArbitraryContent(FuzzedDataProvider& in) {
  RegistryStore store;
  while (in.remaining_bytes() > 0) {
    std::string path = "HKEY_LOCAL_MACHINE";
    for (int depth = in.ConsumeIntegralInRange(0, 3); depth > 0; --depth) {
      std::string level = Name(in, true);
      if (!level.empty()) path += '\\' + level;
    }
    store.Create(path);
    orlekin::RegistryValue value;
    value.name = Name(in, false);
    value.type =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<DWORD>(0, 5) : in.ConsumeIntegral<DWORD>();
    value.data = in.ConsumeRandomLengthString(16);
    if (value.type == REG_DWORD && in.ConsumeBool()) value.data.resize(4);
    orlekin::RegistryKey* key = store.Find(path);
    if (orlekin::RegistryValue* existing = key->Find(value.name))
      *existing = value;
    else
      key->values.push_back(value);
  }
  ExpectRoundTrip(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    FuzzedDataProvider in(data + 1, size - 1);
    WriteArbitraryContent(in);
  } else {
    ReadArbitraryText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
