#include "platform/ui/FltkUi.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orlekin/TextApi.h"
#include "orlekin/WindowApi.h"
#include "platform/ui/FltkMessageBox.h"
#include "platform/ui/FltkPopup.h"

namespace orlekin {
namespace {

// FLTK draws a whole string in one font without fallback, so its default sans face shows
// Chinese as boxes. Ask fontconfig for the sans face it prefers for Chinese and use it for
// FLTK's standard face. Returns the family name, empty when none is installed.
std::string ChineseSansFamily() {
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans:lang=zh-cn"));
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcLangSet* langs = nullptr;
  FcChar8* name = nullptr;
  if (match && FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
      FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual &&
      FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    family = reinterpret_cast<const char*>(name);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

class FltkUi final : public UiBackend {
 public:
  FltkUi() {
    fl_open_display();
    const std::string family = ChineseSansFamily();
    if (!family.empty()) {
      // FLTK reads the first character of a face name as its style: ' ' plain, 'B' bold.
      regular_ = " " + family;
      bold_ = "B" + family;
      Fl::set_font(FL_HELVETICA, regular_.c_str());
      Fl::set_font(FL_HELVETICA_BOLD, bold_.c_str());
    }
  }

  int ShowMessageBox(const MessageBoxRequest& box) override {
    const MessageBoxLayout layout = LayoutOfMessageBox(box.style);
    return RunFltkMessageBox(Utf8(box.caption), Utf8(box.text), layout,
                             GetHostWindowNative(box.owner));
  }

  void ProcessPendingEvents() override { Fl::check(); }

  // The popup belongs to the application's window, as the message boxes do.
  void RunPopup(PopupModel& popup) override {
    RunFltkPopup(popup, GetHostWindowNative(GetActiveWindow()));
  }

  unsigned StartTimer(unsigned ms, std::function<void()> tick) override {
    const unsigned id = nextTimer_++;
    auto timer = std::make_unique<Timer>(Timer{id, ms / 1000.0, std::move(tick)});
    Fl::add_timeout(timer->seconds, &FltkUi::Tick, timer.get());
    timers_.push_back(std::move(timer));
    return id;
  }

  void StopTimer(unsigned id) override {
    std::erase_if(timers_, [id](const std::unique_ptr<Timer>& t) {
      if (t->id != id) return false;
      Fl::remove_timeout(&FltkUi::Tick, t.get());
      return true;
    });
  }

  int TextWidth(const std::string& text) override {
    fl_font(FL_HELVETICA, 12);
    return static_cast<int>(fl_width(Utf8(text).c_str()));
  }

  ScreenSize Screen() override { return {Fl::w(), Fl::h()}; }

 private:
  static std::string Utf8(const std::string& ansi) { return ToAnsi(FromAnsi(ansi), CP_UTF8); }

  struct Timer {
    unsigned id;
    double seconds;
    std::function<void()> tick;
  };

  // Re-armed before the tick runs, since the tick may stop its own timer.
  static void Tick(void* data) {
    auto* timer = static_cast<Timer*>(data);
    Fl::repeat_timeout(timer->seconds, &FltkUi::Tick, timer);
    std::function<void()> tick = timer->tick;
    tick();
  }

  std::vector<std::unique_ptr<Timer>> timers_;
  unsigned nextTimer_ = 1;
  // FLTK keeps the pointers given to set_font.
  std::string regular_;
  std::string bold_;
};

// FLTK ends the process when its display does not open, so try it with Xlib first. The result
// is kept for the DISPLAY value it was found for.
bool DisplayOpens() {
  static std::string checkedDisplay;
  static bool opens = false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  if (checkedDisplay != display) {
    checkedDisplay = display;
    Display* connection = XOpenDisplay(display);
    opens = connection != nullptr;
    if (connection) XCloseDisplay(connection);
  }
  return opens;
}

}  // namespace
}  // namespace orlekin

extern "C" orlekin::UiBackend* OrlekinFltkBackend() {
  if (!orlekin::DisplayOpens()) return nullptr;
  static orlekin::FltkUi backend;
  return &backend;
}
