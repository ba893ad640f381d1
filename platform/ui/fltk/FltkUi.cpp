// The FLTK backend: real modal windows on the X display named by DISPLAY, in the module
// liborlekinrt-fltk.so, so that the runtime and the library need no X libraries.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orlekin/TextApi.h"
#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"
#include "platform/ui/fltk/FltkDisplay.h"
#include "platform/ui/fltk/FltkMessageBox.h"
#include "platform/ui/fltk/FltkPopup.h"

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

// Every call that talks to the display runs under OnFltkDisplay, so a display that goes away
// fails the call (and every later one) instead of ending the host.
class FltkUi final : public UiBackend {
 public:
  FltkUi() {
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
    const std::string caption = Utf8(box.caption), text = Utf8(box.text);
    const unsigned long owner = GetHostWindowNative(box.owner);
    int answer = 0;
    OnFltkDisplay([&] { answer = RunFltkMessageBox(caption, text, layout, owner); });
    return answer;
  }

  void ProcessPendingEvents() override {
    OnFltkDisplay([] { Fl::check(); });
  }

  // The popup belongs to the application's window, as the message boxes do.
  void RunPopup(PopupModel& popup) override {
    const unsigned long owner = GetHostWindowNative(GetActiveWindow());
    OnFltkDisplay([&] { RunFltkPopup(popup, owner); });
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
    const std::string utf8 = Utf8(text);
    int width = 0;
    OnFltkDisplay([&] {
      fl_font(FL_HELVETICA, 12);
      width = static_cast<int>(fl_width(utf8.c_str()));
    });
    return width;
  }

  ScreenSize Screen() override {
    ScreenSize size;
    OnFltkDisplay([&] { size = {Fl::w(), Fl::h()}; });
    return size;
  }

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

}  // namespace
}  // namespace orlekin

// Opens the display on the first call; once that display was lost the backend's calls fail,
// saying so.
extern "C" orlekin::UiBackend* OrlekinUiBackend(std::string* why) {
  try {
    if (!orlekin::OpenFltkDisplay()) {
      *why = "no X display opens (DISPLAY)";
      return nullptr;
    }
  } catch (const std::exception&) {
    // Lost while FLTK took it: the backend's calls say so.
  }
  static orlekin::FltkUi backend;
  return &backend;
}
