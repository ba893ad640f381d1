// Prints what ComputerName and ComputerIP of the built library answer, one line each: "ok " and
// the result, or "failed " and the error description (UTF-8). Run by EnvironmentMembersTest in a
// namespace with a hosts file of its own.
#include <cstdio>
#include <exception>
#include <string>

#include "orlekin/TextApi.h"
#include "tests/funcstorage/FuncStorageObject.h"

namespace {

void Print(HRESULT hr, const orlekin::test::Result& value) {
  const std::u16string text = SUCCEEDED(hr) ? value.Text() : orlekin::test::LastErrorDescription();
  std::printf("%s %s\n", SUCCEEDED(hr) ? "ok" : "failed", orlekin::ToAnsi(text, CP_UTF8).c_str());
}

}  // namespace

int main() {
  try {
    orlekin::test::FuncStorageObject fs;
    orlekin::test::Result name, ip;
    Print(fs->get_ComputerName(&name), name);
    Print(fs->get_ComputerIP(&ip), ip);
    return 0;
  } catch (const std::exception& e) {
    std::printf("no object: %s\n", e.what());
    return 1;
  }
}
