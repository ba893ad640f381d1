// Runs a host script line by line: objects created by ProgID, members called by name, one line
// of output per command.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/orlekin/LateBound.h"
#include "tools/orlekin/ScriptLexer.h"

namespace orlekin::host {

struct RunOptions {
  bool echo = false;    // print each command, prefixed "> ", and each comment before its result
  bool strict = false;  // exit status 1 when a command failed
};

class ScriptRunner {
 public:
  explicit ScriptRunner(std::FILE* out, RunOptions options = {});
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs every line; returns the exit status: 2 after a syntax error, else 1 when strict and a
  // command failed, else 0.
  int Run(std::FILE* in);

  // Writes one output line (escaped); also used by hooks that report events during a call.
  void Emit(const std::u16string& text);
  void EmitUtf8(const std::string& text);

  // Keeps a value under $NAME, as `keep` does.
  void Keep(const std::u16string& name, Variant value);

 private:
  using Tokens = std::vector<Token>;
  struct Command {
    const char* name;
    size_t minArgs;
    size_t maxArgs;  // tokens after the command word
    void (ScriptRunner::*run)(const Tokens& args);
  };
  static const Command kCommands[];

  void New(const Tokens& args);
  void Release(const Tokens& args);
  void Call(const Tokens& args);
  void Put(const Tokens& args);
  void KeepCommand(const Tokens& args);
  void Dump(const Tokens& args);
  void Answer(const Tokens& args);
  void Keys(const Tokens& args);

  IDispatch* Object(const Token& name);
  std::vector<Variant> Arguments(const Tokens& args, size_t first);
  Variant CallMember(const Tokens& args, size_t memberIndex, CallKind kind);

  std::FILE* out_;
  RunOptions options_;
  std::map<std::u16string, ComPtr<IDispatch>> objects_;
  // Declared after the objects: kept values may hold references into them and go first.
  std::map<std::u16string, Variant> kept_;
};

// A result as one line of text: the value converted to text, "ok" for no value.
std::u16string FormatResult(const VARIANT& value);
// UTF-8 with CR, LF, TAB and backslash written as \r \n \t \\.
std::string EscapeLine(const std::u16string& text);

}  // namespace orlekin::host
