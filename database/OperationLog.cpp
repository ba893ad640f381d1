#include "database/OperationLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "funcstorage/LogWriter.h"
#include "orlekin/Files.h"
#include "orlekin/TextApi.h"
#include "shared/UGVariable.h"

namespace orlekin {
namespace {

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::u16string Format(const char* pattern, std::time_t t) {
  std::tm tm = LocalTime(t);
  char text[32];
  size_t n = std::strftime(text, sizeof text, pattern, &tm);
  return FromAnsi(std::string_view(text, n), CP_UTF8);
}

void EnsureDirectory(const std::string& ansiDir) {
  const std::string dir = OsPathFromAnsi(ansiDir);
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return;
  throw std::runtime_error("cannot create the log directory \"" + dir +
                           "\": " + std::strerror(errno));
}

}  // namespace

std::u16string LogTime(std::time_t t) { return Format("%Y-%m-%d %H:%M:%S", t); }

std::u16string ConnectLine(std::time_t t) { return LogTime(t) + u"||" + u" 连接系统 "; }

std::u16string FailureLine(std::time_t t, std::u16string_view conType, std::u16string_view sql) {
  const TSharedState& state = SharedState();
  std::u16string line = LogTime(t) + u"||" + state.UserID + u"||" + state.UserName + u"连接";
  ((line += conType) += u" 失败操作 ") += u"|| ";
  return line += sql;
}

void WriteOperationLog(std::u16string_view line) {
  const std::string dir = HostDir() + "Log";
  EnsureDirectory(dir);
  const std::u16string day = Format("%Y%m%d", std::time(nullptr));
  AppendLogLine(dir + "/" + ToAnsi(day) + ".log", ToAnsi(line));
}

}  // namespace orlekin
