#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "funcstorage/MachineInfo.h"
#include "tests/funcstorage/FuncStorageObject.h"

namespace {

using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;
using orlekin::test::Result;

std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(EnvironmentMembersTest, MembersAnswerThroughTheInterface) {
  FuncStorageObject fs;
  const std::string source = std::getenv("ORLEKIN_SOURCE_DIR");

  Result version, none;
  ASSERT_EQ(fs->CheckFileVer(Arg(Widen(source + "/tests/fixtures/pe/versioned64.dll")), &version),
            S_OK);
  EXPECT_EQ(version.Text(), u"1.0.65535.7");
  ASSERT_EQ(fs->CheckFileVer(Arg(Widen(source + "/tests/fixtures/pe/versioned.rc")), &none), S_OK);
  EXPECT_EQ(none.Text(), u"0.0.0.0");

  Result serial;
  ASSERT_EQ(fs->get_TimeSerial(&serial), S_OK);
  EXPECT_EQ(serial.Text().size(), 17u);
  EXPECT_EQ(serial.Text().find_first_not_of(u"0123456789"), std::u16string::npos);

  // The resolver decides: a host name it cannot resolve makes both members fail.
  Result name, ip;
  try {
    const orlekin::LocalHostEntry host = orlekin::ResolveLocalHost();
    ASSERT_EQ(fs->get_ComputerName(&name), S_OK);
    ASSERT_EQ(fs->get_ComputerIP(&ip), S_OK);
    EXPECT_EQ(name.Text(), Widen(host.officialName));
    EXPECT_EQ(ip.Text(), Widen(host.firstAddress));
  } catch (const std::runtime_error& unresolved) {
    EXPECT_TRUE(FAILED(fs->get_ComputerName(&name)));
    EXPECT_EQ(orlekin::test::LastErrorDescription(), Widen(unresolved.what()));
    EXPECT_TRUE(FAILED(fs->get_ComputerIP(&ip)));
  }
}

}  // namespace
