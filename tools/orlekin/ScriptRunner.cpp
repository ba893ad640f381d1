#include "tools/orlekin/ScriptRunner.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "orlekin/DataSet.h"
#include "orlekin/Settings.h"
#include "orlekin/TextApi.h"
#include "tools/orlekin/Console.h"
#include "tools/orlekin/HeadlessBoxes.h"
#include "tools/orlekin/PopupKeys.h"

namespace orlekin::host {
namespace {

std::string Utf8(const std::u16string& s) { return ToAnsi(s, CP_UTF8); }

// Where a ProgID was looked up, for the message of one that is not there.
std::string RegistryStoreName() {
#ifdef _WIN32
  return "the system registry";
#else
  return "the registry store " + GetSetting(Setting::RegistryDir) + "/registry.reg";
#endif
}

class SyntaxError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

void RequireBare(const Token& t, const char* what) {
  if (t.isReference || t.isQuoted) throw SyntaxError(std::string(what) + " must be a bare word");
}

std::u16string FormatArray(const VARIANT& value) {
  SAFEARRAY* psa = value.parray;
  LONG lo = 0, hi = -1;
  if (psa && SafeArrayGetDim(psa) == 1) {
    SafeArrayGetLBound(psa, 1, &lo);
    SafeArrayGetUBound(psa, 1, &hi);
  }
  LONG count = hi - lo + 1;
  if ((value.vt & VT_TYPEMASK) != VT_VARIANT)
    return u"<array of " + FromAnsi(std::to_string(count)) + u">";
  std::u16string text = u"{";
  for (LONG i = lo; i <= hi; ++i) {
    Variant element;
    SafeArrayGetElement(psa, &i, element.get());
    if (i > lo) text += u",";
    text += FormatResult(*element.get());
  }
  return text + u"}";
}

}  // namespace

const ScriptRunner::Command ScriptRunner::kCommands[] = {
    {"new", 2, 2, &ScriptRunner::New},
    {"release", 1, 1, &ScriptRunner::Release},
    {"call", 2, SIZE_MAX, &ScriptRunner::Call},
    {"put", 3, SIZE_MAX, &ScriptRunner::Put},
    {"keep", 3, SIZE_MAX, &ScriptRunner::KeepCommand},
    {"dump", 1, 1, &ScriptRunner::Dump},
    {"answer", 1, 1, &ScriptRunner::Answer},
    {"keys", 1, SIZE_MAX, &ScriptRunner::Keys},
};

std::u16string FormatResult(const VARIANT& value) {
  if (value.vt == VT_EMPTY) return u"ok";
  if (value.vt == VT_NULL) return u"\\N";
  if (value.vt & VT_ARRAY) return FormatArray(value);
  Variant text;
  if (FAILED(
          VariantChangeType(text.get(), const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR)))
    return u"<value of type " + FromAnsi(std::to_string(value.vt)) + u">";
  BSTR b = text.get()->bstrVal;
  return b ? std::u16string(WideView(b, SysStringLen(b))) : std::u16string();
}

std::string EscapeLine(const std::u16string& text) {
  std::string utf8 = Utf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

ScriptRunner::ScriptRunner(std::FILE* out, RunOptions options) : out_(out), options_(options) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::Emit(const std::u16string& text) {
  Write(out_, EscapeLine(text) + '\n');
}
void ScriptRunner::EmitUtf8(const std::string& text) { Emit(FromAnsi(text, CP_UTF8)); }
void ScriptRunner::Keep(const std::u16string& name, Variant value) {
  kept_[name] = std::move(value);
}

int ScriptRunner::Run(std::FILE* in) {
  int status = 0;
  bool failed = false;
  std::string line;
  for (size_t lineNo = 1; ReadLine(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    bool command = first != std::string::npos && line[first] != '#';
    if (options_.echo) EmitUtf8(command ? "> " + line : line);
    if (!command) continue;
    try {
      Tokens tokens;
      try {
        tokens = TokenizeLine(line);
      } catch (const std::invalid_argument& e) {
        throw SyntaxError(e.what());
      }
      RequireBare(tokens[0], "a command");
      std::string word = Utf8(tokens[0].text);
      const Command* command = nullptr;
      for (const Command& c : kCommands)
        if (word == c.name) command = &c;
      if (!command) throw SyntaxError("unknown command " + word);
      Tokens args(tokens.begin() + 1, tokens.end());
      if (args.size() < command->minArgs || args.size() > command->maxArgs)
        throw SyntaxError("wrong number of words for " + word);
      (this->*command->run)(args);
    } catch (const SyntaxError& e) {
      EmitUtf8("ERROR: syntax error on line " + std::to_string(lineNo) + ": " + e.what());
      status = 2;
    } catch (const std::exception& e) {
      EmitUtf8(std::string("ERROR: ") + e.what());
      failed = true;
    }
  }
  if (status == 0 && failed && options_.strict) status = 1;
  return status;
}

IDispatch* ScriptRunner::Object(const Token& name) {
  RequireBare(name, "an object name");
  auto it = objects_.find(name.text);
  if (it == objects_.end()) throw std::runtime_error("no object named " + Utf8(name.text));
  return it->second.get();
}

std::vector<Variant> ScriptRunner::Arguments(const Tokens& args, size_t first) {
  std::vector<Variant> values;
  for (size_t i = first; i < args.size(); ++i) {
    if (!args[i].isReference) {
      values.push_back(Variant::FromText(args[i].text));
      continue;
    }
    auto it = kept_.find(args[i].text);
    if (it == kept_.end()) throw std::runtime_error("no kept value $" + Utf8(args[i].text));
    values.push_back(it->second.Copy());
  }
  return values;
}

Variant ScriptRunner::CallMember(const Tokens& args, size_t memberIndex, CallKind kind) {
  IDispatch* object = Object(args[memberIndex - 1]);
  RequireBare(args[memberIndex], "a member name");
  std::vector<Variant> values = Arguments(args, memberIndex + 1);
  return InvokeByName(object, args[memberIndex].text, kind, values);
}

void ScriptRunner::New(const Tokens& args) {
  RequireBare(args[0], "an object name");
  CLSID clsid;
  std::u16string progId = args[1].text;
  AnsiCodePage();  // the ProgID is looked up as 8-bit text: a bad code page setting says so
  HRESULT hr = CLSIDFromProgID(OleText(progId.c_str()), &clsid);
  ComPtr<IDispatch> object;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid());
  if (FAILED(hr)) {
    std::string why = StatusText(hr);
    const std::optional<std::u16string> description = TakeErrorDescription();
    if (description && !description->empty()) why += ": " + Utf8(*description);
    if (hr == CO_E_CLASSSTRING)
      why += "; " + RegistryStoreName() +
             " has no class of that name (`orlekin register` registers the library's classes)";
    throw std::runtime_error("cannot create " + Utf8(progId) + ": " + why);
  }
  objects_[args[0].text] = std::move(object);
  EmitUtf8("ok");
}

void ScriptRunner::Release(const Tokens& args) {
  Object(args[0]);               // an unknown name fails here
  objects_.erase(args[0].text);  // the last reference the tool holds
  EmitUtf8("ok");
}

void ScriptRunner::Call(const Tokens& args) {
  Emit(FormatResult(*CallMember(args, 1, CallKind::MethodOrGet).get()));
}

void ScriptRunner::Put(const Tokens& args) {
  Emit(FormatResult(*CallMember(args, 1, CallKind::Put).get()));
}

void ScriptRunner::KeepCommand(const Tokens& args) {
  if (!args[0].isReference) throw SyntaxError("keep needs a $NAME first");
  Keep(args[0].text, CallMember(args, 2, CallKind::MethodOrGet));
  EmitUtf8("ok");
}

// The field names, then one line per row; every value escaped on its own, so that the TABs
// between them stay TABs. All lines are made first: a damaged packet prints only its ERROR line.
void ScriptRunner::Dump(const Tokens& args) {
  if (!args[0].isReference) throw SyntaxError("dump needs a $NAME");
  auto it = kept_.find(args[0].text);
  if (it == kept_.end()) throw std::runtime_error("no kept value $" + Utf8(args[0].text));
  const PacketView packet(PacketBytes(*it->second.get()));
  const std::vector<FieldDef>& fields = packet.Fields();
  auto escaped = [](const std::string& utf8) { return EscapeLine(FromAnsi(utf8, CP_UTF8)); };
  std::string text;
  for (size_t f = 0; f < fields.size(); ++f) (text += f ? "\t" : "") += escaped(fields[f].Name);
  text += '\n';
  for (size_t r = 0; r < packet.RowCount(); ++r) {
    std::vector<FieldValue> row = packet.Row(r);
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f) text += '\t';
      text += IsNull(row[f]) ? std::string("\\N") : escaped(FieldText(fields[f], row[f]));
    }
    text += '\n';
  }
  Write(out_, text);
}

void ScriptRunner::Answer(const Tokens& args) {
  RequireBare(args[0], "an answer");
  std::string word = Utf8(args[0].text);
  if (word != "yes" && word != "no" && word != "ok") throw SyntaxError("answer yes, no or ok");
  QueueAnswer(word);
  EmitUtf8("ok");
}

}  // namespace orlekin::host

namespace orlekin::host {

// Every token is checked before any input is queued, so a wrong one queues nothing.
void ScriptRunner::Keys(const Tokens& args) {
  std::vector<PopupInput> input;
  for (const Token& token : args) {
    RequireBare(token, "a key");
    try {
      for (const PopupInput& i : PopupInputOfToken(Utf8(token.text))) input.push_back(i);
    } catch (const std::invalid_argument& e) {
      throw SyntaxError(e.what());
    }
  }
  QueuePopupInput(input);
  EmitUtf8("ok");
}

}  // namespace orlekin::host
