#include "platform/ui/fltk/FltkPopup.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <memory>
#include <string>

#include "orlekin/TextApi.h"
#include "orlekin/WindowApi.h"
#include "platform/text/AsciiCase.h"
#include "platform/ui/fltk/FltkDisplay.h"
#include "platform/ui/PopupLayout.h"

namespace orlekin {
namespace {

using namespace popup_layout;

const Fl_Color kMatchModeColour = fl_rgb_color(221, 116, 63);
const Fl_Color kBracketColour = fl_rgb_color(255, 140, 0);

std::string Utf8(const std::string& ansi) { return ToAnsi(FromAnsi(ansi), CP_UTF8); }

// FLTK key -> virtual-key code. Letters arrive lower-case; the number pad as FL_KP + digit.
int VirtualKey(int key) {
  struct Named {
    int fltk;
    int vk;
  };
  static const Named kNamed[] = {
      {FL_BackSpace, VK_BACK}, {FL_Enter, VK_RETURN},    {FL_KP_Enter, VK_RETURN},
      {FL_Escape, VK_ESCAPE},  {' ', VK_SPACE},          {FL_Page_Up, VK_PRIOR},
      {FL_Page_Down, VK_NEXT}, {FL_End, VK_END},         {FL_Home, VK_HOME},
      {FL_Left, VK_LEFT},      {FL_Up, VK_UP},           {FL_Right, VK_RIGHT},
      {FL_Down, VK_DOWN},      {',', VK_OEM_COMMA},      {'.', VK_OEM_PERIOD},
      {FL_F + 2, VK_F2},       {FL_F + 8, VK_F8},
  };
  for (const Named& n : kNamed) {
    if (n.fltk == key) return n.vk;
  }
  if (key >= 'a' && key <= 'z') return AsciiUpper(key);
  if (key >= '0' && key <= '9') return key;
  if (key >= FL_KP + '0' && key <= FL_KP + '9') return VK_NUMPAD0 + key - (FL_KP + '0');
  return 0;
}

// The list: cells from the face, the number column centred, the selected row highlighted
// across the whole row. Mouse input goes to the model in list coordinates.
class PopupList : public Fl_Widget {
 public:
  PopupList(PopupModel& model, const std::string& tooltip)
      : Fl_Widget(0, kListTop, kDesignWidth, kListHeight), model_(model), tooltip_(tooltip) {
    this->tooltip(tooltip_.c_str());
  }

  void draw() override {
    const PopupFace& face = model_.Face();
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_WHITE);
    fl_rectf(x(), y(), w(), h());
    fl_font(FL_HELVETICA, kFontSize);
    for (int r = 0; r < kRows && r < static_cast<int>(face.cells.size()); ++r) {
      int cellX = x();
      const int cellY = y() + r * kRowPitch;
      for (size_t c = 0; c < face.columnWidths.size(); ++c) {
        const int width = face.columnWidths[c];
        const bool fixed = r == 0 || c == 0;
        const bool selected = !fixed && r == face.selectedRow;
        fl_color(fixed ? FL_BACKGROUND_COLOR : selected ? FL_SELECTION_COLOR : FL_WHITE);
        fl_rectf(cellX, cellY, width, kRowPitch - 1);
        fl_color(FL_DARK3);
        fl_xyline(cellX, cellY + kRowPitch - 1, cellX + width);
        fl_yxline(cellX + width, cellY, cellY + kRowPitch - 1);
        const std::string& text = c < face.cells[r].size() ? face.cells[r][c] : kEmpty;
        fl_color(selected ? FL_WHITE : FL_BLACK);
        if (c == 0) {
          fl_draw(Utf8(text).c_str(), cellX, cellY, width, kRowPitch - 1, FL_ALIGN_CENTER, nullptr,
                  0);
        } else {
          fl_push_clip(cellX, cellY, width, kRowPitch - 1);
          fl_draw(Utf8(text).c_str(), cellX + 2, cellY, width - 2, kRowPitch - 1,
                  FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
          fl_pop_clip();
        }
        cellX += width + 1;
      }
    }
    fl_pop_clip();
  }

  int handle(int event) override {
    const int lx = Fl::event_x() - x(), ly = Fl::event_y() - y();
    switch (event) {
      case FL_ENTER:
      case FL_LEAVE:
      case FL_MOVE:
        return 1;  // keeps the tooltip
      // Only the left button selects, drags, resizes and chooses; the others do nothing here.
      case FL_PUSH: {
        const bool doubleLeft = Fl::event_clicks() > 0 && lastPushLeft_;
        lastPushLeft_ = Fl::event_button() == FL_LEFT_MOUSE;
        if (!lastPushLeft_) return 1;
        leftDown_ = true;
        resizing_ = ColumnLineAt(model_.Face(), lx, ly);
        if (resizing_ >= 0) return 1;
        model_.MouseDown(lx, ly, ly / kRowPitch >= 1 ? ly / kRowPitch : -1);
        if (doubleLeft) model_.DblClick();
        return 1;
      }
      case FL_DRAG:
        if (!leftDown_) return 1;
        if (resizing_ >= 0) {
          model_.ColumnResized(resizing_, std::max(1, lx - ColumnLeft(model_.Face(), resizing_)));
        } else {
          model_.MouseMove(lx, ly);
        }
        return 1;
      case FL_RELEASE:
        if (Fl::event_button() != FL_LEFT_MOUSE || !leftDown_) return 1;
        leftDown_ = false;
        resizing_ = -1;
        model_.MouseUp();
        return 1;
      default:
        return Fl_Widget::handle(event);
    }
  }

 private:

  static inline const std::string kEmpty;
  PopupModel& model_;
  std::string tooltip_;
  int resizing_ = -1;
  bool leftDown_ = false;
  bool lastPushLeft_ = false;  // a double click is two left clicks
};

class PopupWindow : public Fl_Double_Window {
 public:
  explicit PopupWindow(PopupModel& model)
      : Fl_Double_Window(model.Face().left, model.Face().top, model.Face().width,
                         model.Face().height, kWindowName),
        model_(model) {
    list_ = new PopupList(model, model.Face().tooltip);
    end();
    border(0);
    xclass(kWindowName);
    set_modal();
    callback([](Fl_Widget*, void*) {});  // closing goes through the model only
    Sync();
  }

  void Run(unsigned long ownerWindow) {
    show();
    if (ownerWindow) {
      XSetTransientForHint(fl_display, fl_xid(this), ownerWindow);
      XRaiseWindow(fl_display, fl_xid(this));
    }
    wait_for_expose();
    // The list has the keyboard focus while the popup is shown.
    XSetInputFocus(fl_display, fl_xid(this), RevertToParent, CurrentTime);
    while (!model_.Closed() && shown()) {
      Fl::wait();
      if (FltkDisplayLost()) return;  // found by a box or a measure inside an event
      Sync();
    }
    if (!model_.Closed()) model_.KeyDown(VK_ESCAPE);  // the window went away: closed as Esc would
    hide();
    XSync(fl_display, False);
  }

  void draw() override {
    const PopupFace& face = model_.Face();
    const int shift = w() - kDesignWidth;
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(0, 0, w(), h());
    // The code box and the code in bold.
    fl_color(FL_WHITE);
    fl_rectf(3, 3, 70 + shift, 16);
    fl_color(FL_BLACK);
    fl_rect(3, 3, 70 + shift, 16);
    fl_font(FL_HELVETICA_BOLD, kFontSize);
    fl_draw(Utf8(face.code).c_str(), 6, 5, 67 + shift, 13, FL_ALIGN_LEFT | FL_ALIGN_CLIP, nullptr,
            0);
    fl_font(FL_HELVETICA, kFontSize);
    fl_draw(Utf8(face.codeType).c_str(), 77 + shift, 5, 40, 13, FL_ALIGN_LEFT, nullptr, 0);
    // The match mode between its two orange brackets.
    const int panel = kPanelLeft + shift;
    fl_color(kBracketColour);
    fl_font(FL_HELVETICA_BOLD, kFontSize + 2);
    fl_draw("(", panel + 2, kPanelTop + 1, 14, 14, FL_ALIGN_CENTER, nullptr, 0);
    fl_draw(")", panel + 45, kPanelTop + 1, 14, 14, FL_ALIGN_CENTER, nullptr, 0);
    fl_color(kMatchModeColour);
    fl_font(FL_HELVETICA, kFontSize);
    fl_draw(Utf8(face.matchMode).c_str(), panel + 12, kPanelTop + 2, 36, 12, FL_ALIGN_CENTER,
            nullptr, 0);
    draw_children();
    // The frame around the whole popup.
    fl_color(FL_BLACK);
    fl_rect(0, 0, w(), h());
  }

  int handle(int event) override {
    switch (event) {
      case FL_KEYBOARD: {
        const int key = VirtualKey(Fl::event_key());
        if (key != 0) model_.KeyDown(key);
        return 1;
      }
      case FL_SHORTCUT:
        return 1;  // no shortcut of another window while the popup is up
      case FL_PUSH:
        if (Fl::event_button() == FL_LEFT_MOUSE && !Fl::event_inside(list_) && !InPanel()) {
          // Outside the list and the panel the popup moves as by its caption.
          dragX_ = Fl::event_x_root() - x();
          dragY_ = Fl::event_y_root() - y();
          movingWindow_ = true;
          return 1;
        }
        break;
      case FL_DRAG:
        if (movingWindow_) {
          model_.MovedTo(Fl::event_x_root() - dragX_, Fl::event_y_root() - dragY_);
          Sync();
          return 1;
        }
        break;
      case FL_RELEASE:
        if (movingWindow_ && Fl::event_button() == FL_LEFT_MOUSE) {
          movingWindow_ = false;
          return 1;
        }
        break;
      default:
        break;
    }
    const int handled = Fl_Double_Window::handle(event);
    if (event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE) Sync();
    return handled;
  }

 private:
  bool InPanel() const {
    const int panel = kPanelLeft + w() - kDesignWidth;
    return Fl::event_x() >= panel && Fl::event_x() < panel + kPanelWidth &&
           Fl::event_y() >= kPanelTop && Fl::event_y() < kPanelTop + kPanelHeight;
  }

  // The window and the list follow the face: place, sizes, contents.
  void Sync() {
    const PopupFace& face = model_.Face();
    if (x() != face.left || y() != face.top || w() != face.width || h() != face.height)
      resize(face.left, face.top, face.width, face.height);
    if (list_->w() != face.listWidth) list_->resize(0, kListTop, face.listWidth, kListHeight);
    redraw();
  }

  PopupModel& model_;
  PopupList* list_;
  bool movingWindow_ = false;
  int dragX_ = 0, dragY_ = 0;
};

}  // namespace

void RunFltkPopup(PopupModel& popup, unsigned long ownerWindow) {
  auto window = std::make_unique<PopupWindow>(popup);
  window->Run(ownerWindow);
  if (FltkDisplayLost()) {
    window.release();  // its X resources went with the connection; destroying it would use it
    ThrowFltkDisplayLost();
  }
}

}  // namespace orlekin
