#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "funcstorage/MachineInfo.h"
#include "tests/funcstorage/FuncStorageObject.h"
#include "tests/support/TestFiles.h"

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

// What LocalHostProbe printed in a mount and UTS namespace of its own, where /etc/hosts is
// `hosts`, the resolver reads only files and the host name is `hostName`: the machine's own
// files and name stay as they are. Empty `output` and the reason in `refused` when this process
// may not make namespaces.
struct ProbeRun {
  std::string output;
  std::string refused;
};

ProbeRun RunProbeWithHosts(const std::string& hostName, const std::string& hosts) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("local-host-" + std::to_string(getpid()) + "-" + hostName);
  fs::create_directories(dir);
  orlekin::test::WriteFile(dir / "hosts", hosts);
  orlekin::test::WriteFile(dir / "nsswitch.conf", "hosts: files\n");
  const std::string probe = std::string(std::getenv("ORLEKIN_BIN_DIR")) + "/LocalHostProbe";

  int out[2];
  if (pipe(out) != 0) return {"", std::strerror(errno)};
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    const auto fail = [](const char* step) {
      std::printf("REFUSED %s: %s\n", step, std::strerror(errno));
      std::fflush(stdout);
      _exit(3);
    };
    if (unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0) fail("unshare");
    // Private first, so that the bind mounts below do not reach the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      fail("mount --make-rprivate /");
    if (mount((dir / "hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
      fail("bind /etc/hosts");
    if (mount((dir / "nsswitch.conf").c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) !=
        0)
      fail("bind /etc/nsswitch.conf");
    if (sethostname(hostName.data(), hostName.size()) != 0) fail("sethostname");
    execl(probe.c_str(), probe.c_str(), static_cast<char*>(nullptr));
    fail("exec LocalHostProbe");
  }
  close(out[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(dir);
  if (output.rfind("REFUSED ", 0) == 0) return {"", output};
  return {output, ""};
}

TEST(EnvironmentMembersTest, HostNameAndAddressComeFromOneHostEntryInTheResolversOrder) {
  const struct {
    const char* what;
    std::string hosts;
    std::string expected;
  } cases[] = {
      // Destination address selection would put 192.0.2.99 first.
      {"two addresses",
       "203.0.113.7 orlekin-probe.example.test orlekin-probe\n"
       "192.0.2.99 orlekin-probe.example.test orlekin-probe\n",
       "ok orlekin-probe.example.test\nok 203.0.113.7\n"},
      {"name found only as an alias",
       "198.51.100.1 other.example.test\n"
       "198.51.100.2 main.example.test orlekin-probe\n",
       "ok main.example.test\nok 198.51.100.2\n"},
      {"only an IPv6 address", "2001:db8::1 orlekin-probe\n",
       "failed cannot resolve the host name \"orlekin-probe\": Unknown host\n"
       "failed cannot resolve the host name \"orlekin-probe\": Unknown host\n"},
      {"name not listed", "127.0.0.1 localhost\n",
       "failed cannot resolve the host name \"orlekin-probe\": Unknown host\n"
       "failed cannot resolve the host name \"orlekin-probe\": Unknown host\n"},
  };
  for (const auto& c : cases) {
    const ProbeRun run = RunProbeWithHosts("orlekin-probe", c.hosts);
    if (!run.refused.empty())
      GTEST_SKIP() << "needs a private mount and UTS namespace (root): " << run.refused;
    EXPECT_EQ(run.output, c.expected) << c.what;
  }
}

}  // namespace
