#include "platform/ui/fltk/FltkMessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <memory>
#include <vector>

#include "orlekin/WindowApi.h"
#include "platform/ui/fltk/FltkDisplay.h"

namespace orlekin {
namespace {

constexpr const char* kWindowClass = "OrlekinMessageBox";  // lets tools find the boxes
constexpr int kMargin = 12;
constexpr int kIconSize = 40;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kTextMaxWidth = 440;
constexpr int kTextMinHeight = kIconSize;
constexpr Fl_Fontsize kTextSize = 14;

// Button texts with the letters that answer them, as the platform shows them in Chinese.
const char* ButtonLabel(int id) {
  switch (id) {
    case IDOK:
      return "确定";
    case IDCANCEL:
      return "取消";
    case IDABORT:
      return "中止(&A)";
    case IDRETRY:
      return "重试(&R)";
    case IDIGNORE:
      return "忽略(&I)";
    case IDYES:
      return "是(&Y)";
    case IDNO:
      return "否(&N)";
    case IDTRYAGAIN:
      return "重试(&T)";
    case IDCONTINUE:
      return "继续(&C)";
    default:
      return "?";
  }
}

// The platform's box breaks lines at CR LF, LF and lone CR; FLTK only knows LF.
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

class IconView : public Fl_Widget {
 public:
  IconView(int x, int y, BoxIcon icon) : Fl_Widget(x, y, kIconSize, kIconSize), icon_(icon) {}

  void draw() override {
    if (icon_ == BoxIcon::NoIcon) return;
    const char* glyph = "i";
    Fl_Color fill = fl_rgb_color(0x1e, 0x5a, 0xc8);
    Fl_Color ink = FL_WHITE;
    switch (icon_) {
      case BoxIcon::Error:
        glyph = "X";
        fill = fl_rgb_color(0xd0, 0x20, 0x20);
        break;
      case BoxIcon::Question:
        glyph = "?";
        break;
      case BoxIcon::Warning:
        glyph = "!";
        fill = fl_rgb_color(0xf0, 0xc0, 0x20);
        ink = FL_BLACK;
        break;
      default:
        break;
    }
    fl_color(fill);
    if (icon_ == BoxIcon::Warning) {
      fl_polygon(x() + w() / 2, y() + 1, x() + w() - 1, y() + h() - 2, x() + 1, y() + h() - 2);
    } else {
      fl_pie(x(), y(), w(), h(), 0, 360);
    }
    fl_color(ink);
    fl_font(FL_HELVETICA_BOLD, 26);
    fl_draw(glyph, x(), y() + (icon_ == BoxIcon::Warning ? 6 : 0), w(), h(), FL_ALIGN_CENTER,
            nullptr, 0);
  }

 private:
  BoxIcon icon_;
};

// The message drawn as plain text: '@' and '&' mean nothing special in a message.
class TextView : public Fl_Widget {
 public:
  TextView(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}

  void draw() override {
    fl_font(FL_HELVETICA, kTextSize);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_.c_str(), x(), y(), w(), h(),
            FL_ALIGN_LEFT | FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP, nullptr, 0);
  }

 private:
  std::string text_;
};

class MessageBoxWindow : public Fl_Double_Window {
 public:
  MessageBoxWindow(const std::string& caption, const std::string& text,
                   const MessageBoxLayout& layout)
      : Fl_Double_Window(0, 0), caption_(caption), layout_(layout) {
    int textWidth = 0;
    int textHeight = 0;
    fl_font(FL_HELVETICA, kTextSize);
    fl_measure(text.c_str(), textWidth, textHeight, 0);
    if (textWidth > kTextMaxWidth) {
      textWidth = kTextMaxWidth;
      fl_measure(text.c_str(), textWidth, textHeight, 0);
    }
    textHeight = std::max(textHeight, kTextMinHeight);
    const bool hasIcon = layout.icon != BoxIcon::NoIcon;
    const int textX = kMargin + (hasIcon ? kIconSize + kMargin : 0);
    const int buttonsWidth = static_cast<int>(layout.buttons.size()) * (kButtonWidth + kMargin);
    const int width = std::max(textX + textWidth + kMargin, buttonsWidth + kMargin);
    const int buttonY = kMargin + textHeight + kMargin;
    size(width, buttonY + kButtonHeight + kMargin);

    begin();
    if (hasIcon) new IconView(kMargin, kMargin + (textHeight - kIconSize) / 2, layout.icon);
    new TextView(textX, kMargin, width - textX - kMargin, textHeight, text);
    int buttonX = width - buttonsWidth;
    for (int id : layout.buttons) {
      Fl_Button* button = id == layout.defaultButton
                              ? new Fl_Return_Button(buttonX, buttonY, kButtonWidth, kButtonHeight)
                              : new Fl_Button(buttonX, buttonY, kButtonWidth, kButtonHeight);
      button->copy_label(ButtonLabel(id));
      button->callback(OnButton, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
      if (id == layout.defaultButton) defaultButton_ = button;
      buttonX += kButtonWidth + kMargin;
    }
    end();

    label(caption_.c_str());
    xclass(kWindowClass);
    callback(OnClose);
    set_modal();
    position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
  }

  int Run(unsigned long ownerWindow) {
    show();
    if (ownerWindow) BelongTo(ownerWindow);
    if (layout_.systemModal) StayAbove();
    if (defaultButton_) defaultButton_->take_focus();
    while (answer_ == 0 && shown()) {
      Fl::wait();
      if (FltkDisplayLost()) return 0;  // found by a call inside an event
    }
    hide();
    // The box is off the screen when the caller goes on, not only queued to go.
    XSync(fl_display, False);
    return answer_;
  }

 private:
  static void OnButton(Fl_Widget* button, void* id) {
    auto* box = static_cast<MessageBoxWindow*>(button->window());
    box->answer_ = static_cast<int>(reinterpret_cast<intptr_t>(id));
  }

  // Escape and the window manager's close button: only a box with a Cancel-like answer goes.
  static void OnClose(Fl_Widget* window, void*) {
    auto* box = static_cast<MessageBoxWindow*>(window);
    if (box->layout_.escapeAnswer != 0) box->answer_ = box->layout_.escapeAnswer;
  }

  // The window manager keeps a transient window above the window it belongs to; without one the
  // box is raised above it here.
  void BelongTo(unsigned long ownerWindow) {
    XSetTransientForHint(fl_display, fl_xid(this), ownerWindow);
    XRaiseWindow(fl_display, fl_xid(this));
    XFlush(fl_display);
  }

  // Asks the window manager to keep the box above every other window (EWMH state "above").
  void StayAbove() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(this);
    event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
  }

  std::string caption_;
  MessageBoxLayout layout_;
  Fl_Button* defaultButton_ = nullptr;
  int answer_ = 0;
};

}  // namespace

int RunFltkMessageBox(const std::string& caption, const std::string& text,
                      const MessageBoxLayout& layout, unsigned long ownerWindow) {
  auto window = std::make_unique<MessageBoxWindow>(caption, WithLineFeeds(text), layout);
  const int answer = window->Run(ownerWindow);
  if (FltkDisplayLost()) {
    window.release();  // its X resources went with the connection; destroying it would use it
    ThrowFltkDisplayLost();
  }
  return answer;
}

}  // namespace orlekin
