// The text and code utilities of FuncStorage: every member converts between the wide text of
// the interface and 8-bit ANSI text and calls one codec; the keys come from the settings.
#include <unistd.h>

#include <random>
#include <stdexcept>

#include "automation/Boundary.h"
#include "codecs/DESCrypt.h"
#include "codecs/MimeBase64.h"
#include "codecs/MoneyText.h"
#include "codecs/StringHelpers.h"
#include "codecs/StringKeyCipher.h"
#include "codecs/Wmd5.h"
#include "funcstorage/UFuncStorage.h"
#include "orlekin/Files.h"
#include "orlekin/Settings.h"

namespace orlekin {
namespace {

std::uint8_t CredentialKey() {
  return ParseCredentialXorKey(GetSetting(Setting::CredentialXorKey));
}

// Reads the input file whole, applies `transform` and replaces the output file atomically, so
// that a failure leaves no half-written output behind.
template <class Transform>
void TransformFile(BSTR inputFileName, BSTR outputFileName, Transform transform) {
  const std::string inputPath = OsPathFromAnsi(Ansi(inputFileName));
  const std::optional<std::string> bytes = ReadWholeFile(inputPath);
  if (!bytes)
    throw std::runtime_error("cannot read \"" + inputPath + "\": the file does not exist");
  ReplaceFileAtomically(OsPathFromAnsi(Ansi(outputFileName)), transform(*bytes));
}

// The digest text of a caller's file; one that cannot be read, or is not a regular file,
// counts as no bytes at all.
std::string Md5TextOfFile(const std::string& osPath) {
  int fd = -1;
  try {
    fd = OpenRegularFile(osPath);
  } catch (const std::runtime_error&) {
  }
  if (fd < 0) return Md5DigestText(Md5OfString(""));
  const Md5Digest digest = Md5OfFile(fd);
  ::close(fd);
  return Md5DigestText(digest);
}

}  // namespace

HRESULT TFuncStorage::MimeEncode(BSTR Str, BSTR* Value) {
  return Boundary(Value,
                  [&] { return FromAnsi(ScrambledBase64Encode(Ansi(Str), CredentialKey())); });
}

HRESULT TFuncStorage::MimeDecode(BSTR Str, BSTR* Value) {
  return Boundary(Value,
                  [&] { return FromAnsi(ScrambledBase64Decode(Ansi(Str), CredentialKey())); });
}

HRESULT TFuncStorage::MimeEncodeFile(BSTR InputFileName, BSTR OutputFileName) {
  return Boundary([&] {
    const std::uint8_t key = CredentialKey();
    TransformFile(InputFileName, OutputFileName,
                  [&](const std::string& bytes) { return ScrambledBase64Encode(bytes, key); });
  });
}

HRESULT TFuncStorage::MimeDecodeFile(BSTR InputFileName, BSTR OutputFileName) {
  return Boundary([&] {
    const std::uint8_t key = CredentialKey();
    TransformFile(InputFileName, OutputFileName,
                  [&](const std::string& text) { return ScrambledBase64Decode(text, key); });
  });
}

// MonStr is passed by reference but only read: the caller's variable keeps its text. The
// capitals are 8-bit text of the ANSI code page on their way out, so a code page without them
// gives "?" for each.
HRESULT TFuncStorage::MoneyToChinese(BSTR* MonStr, BSTR* Value) {
  return Boundary(Value, [&] {
    return FromAnsi(ToAnsi(MoneyToChineseText(Ansi(MonStr ? *MonStr : nullptr))));
  });
}

HRESULT TFuncStorage::MD5Encode(BSTR Str, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(Md5DigestText(Md5OfString(Ansi(Str)))); });
}

HRESULT TFuncStorage::MD5EncodeFile(BSTR FileName, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(Md5TextOfFile(OsPathFromAnsi(Ansi(FileName)))); });
}

HRESULT TFuncStorage::DESEncode(BSTR StrInput, BSTR Key, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(DesEncryptText(Ansi(StrInput), Ansi(Key))); });
}

HRESULT TFuncStorage::DESDecode(BSTR StrInput, BSTR Key, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(DesDecryptText(Ansi(StrInput), Ansi(Key))); });
}

HRESULT TFuncStorage::EncrypStringKey(BSTR EnString, BSTR* Value) {
  return Boundary(Value, [&] {
    std::random_device entropy;
    const auto first =
        static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(entropy));
    return FromAnsi(ScrambleWithKeyText(Wide(EnString), GetSetting(Setting::EncrypKeyText), first));
  });
}

HRESULT TFuncStorage::AppendZero(BSTR StrInput, LONG Len, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(PadWithZeros(Ansi(StrInput), Len)); });
}

HRESULT TFuncStorage::IsNumeric(BSTR StrInput, LONG* Value) {
  return Boundary(Value, [&] { return IsAllDigits(Wide(StrInput)) ? 1 : 0; });
}

// Both members are defined to ignore their arguments and give the empty string.
HRESULT TFuncStorage::MidString(BSTR, BSTR, BSTR, BSTR* Value) {
  return Boundary(Value, [] { return std::u16string(); });
}

HRESULT TFuncStorage::put_N(BSTR, BSTR, BSTR, BSTR* Value) {
  return Boundary(Value, [] { return std::u16string(); });
}

}  // namespace orlekin
