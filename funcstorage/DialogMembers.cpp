// Message boxes with the system's captions and styles, the help file and opening help.
#include <string>
#include <string_view>

#include "automation/Boundary.h"
#include "funcstorage/MessageBoxes.h"
#include "funcstorage/UFuncStorage.h"
#include "orlekin/Files.h"
#include "orlekin/HelpApi.h"
#include "orlekin/Settings.h"
#include "orlekin/WindowApi.h"
#include "shared/UGVariable.h"

namespace orlekin {
namespace {

// The boxes receive their captions as 8-bit text of the ANSI code page.
constexpr std::u16string_view kAlertCaption = u"警告";
constexpr std::u16string_view kConfirmCaption = u"确认";
constexpr std::u16string_view kPromptCaption = u"提示";
constexpr UINT kAlertStyle = MB_SYSTEMMODAL | MB_ICONWARNING | MB_OK;
constexpr UINT kConfirmStyle = MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO;
constexpr UINT kPromptStyle = MB_SYSTEMMODAL | MB_ICONINFORMATION | MB_OK;

// The message goes into a 256-byte buffer: at most 255 bytes, even when that splits a
// double-byte character.
int ShowDialog(BSTR StrMsg, std::u16string_view caption, UINT style) {
  return ShowMessageBox(Ansi(StrMsg).substr(0, 255), ToAnsi(caption), style);
}

// Blanks and control characters count as empty.
bool IsBlank(const std::string& text) {
  for (unsigned char c : text) {
    if (c > ' ') return false;
  }
  return true;
}

}  // namespace

HRESULT TFuncStorage::Alert(BSTR StrMsg) {
  return Boundary([&] { ShowDialog(StrMsg, kAlertCaption, kAlertStyle); });
}

HRESULT TFuncStorage::Confirm(BSTR StrMsg, LONG* Value) {
  return Boundary(Value,
                  [&] { return ShowDialog(StrMsg, kConfirmCaption, kConfirmStyle) == IDYES; });
}

HRESULT TFuncStorage::Prompt(BSTR StrMsg) {
  return Boundary([&] { ShowDialog(StrMsg, kPromptCaption, kPromptStyle); });
}

HRESULT TFuncStorage::get_HelpFile(BSTR* HelpFile) {
  return Boundary(HelpFile, [&] { return FromAnsi(HostDir() + "Help.chm"); });
}

// Without a topic the desktop opens the file, for the application's active window; with one,
// the help viewers opened before are closed and the viewer opens at the location file::/topic,
// the topic as given, without a parent.
HRESULT TFuncStorage::OpenHelp(BSTR HelpFile, BSTR Topic) {
  return Boundary([&] {
    const std::string file = Ansi(HelpFile);
    if (!FileExists(OsPathFromAnsi(file))) return;
    if (GetSetting(Setting::HelpViewer).find_first_not_of(" \t") == std::string::npos)
      RefuseSetting(Setting::HelpViewer);
    const std::string topic = Ansi(Topic);
    if (IsBlank(topic)) {
      ShellExecuteA(GetActiveWindow(), "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return;
    }
    HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
    HtmlHelpA(nullptr, (file + "::/" + topic).c_str(), HH_DISPLAY_TOC, 0);
  });
}

}  // namespace orlekin
