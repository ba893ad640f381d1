#include <stdexcept>
#include <string>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

namespace orlekin {
namespace {

struct ButtonSet {
  std::vector<int> buttons;
  int escapeAnswer;
};

// Indexed by the MB_TYPEMASK part of the style. Boxes without Cancel cannot be dismissed,
// except the lone OK box, whose only answer is OK anyway.
const ButtonSet kButtonSets[] = {
    {{IDOK}, IDOK},                                  // MB_OK
    {{IDOK, IDCANCEL}, IDCANCEL},                    // MB_OKCANCEL
    {{IDABORT, IDRETRY, IDIGNORE}, 0},               // MB_ABORTRETRYIGNORE
    {{IDYES, IDNO, IDCANCEL}, IDCANCEL},             // MB_YESNOCANCEL
    {{IDYES, IDNO}, 0},                              // MB_YESNO
    {{IDRETRY, IDCANCEL}, IDCANCEL},                 // MB_RETRYCANCEL
    {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL},  // MB_CANCELTRYCONTINUE
};

BoxIcon IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
      return BoxIcon::Error;
    case MB_ICONQUESTION:
      return BoxIcon::Question;
    case MB_ICONEXCLAMATION:
      return BoxIcon::Warning;
    case MB_ICONASTERISK:
      return BoxIcon::Information;
    default:
      return BoxIcon::NoIcon;
  }
}

}  // namespace

MessageBoxLayout LayoutOfMessageBox(UINT style) {
  const UINT type = style & MB_TYPEMASK;
  if (type >= std::size(kButtonSets)) {
    throw std::runtime_error("message box style has no button set " + std::to_string(type));
  }
  const ButtonSet& set = kButtonSets[type];
  const size_t defaultIndex = (style & MB_DEFMASK) >> 8;
  MessageBoxLayout layout;
  layout.buttons = set.buttons;
  layout.defaultButton = set.buttons[defaultIndex < set.buttons.size() ? defaultIndex : 0];
  layout.escapeAnswer = set.escapeAnswer;
  layout.icon = IconOf(style);
  layout.systemModal = (style & MB_MODEMASK) == MB_SYSTEMMODAL || (style & MB_TOPMOST) != 0;
  return layout;
}

}  // namespace orlekin
