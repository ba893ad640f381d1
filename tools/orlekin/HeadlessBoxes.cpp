#include "tools/orlekin/HeadlessBoxes.h"

#include <cstdio>
#include <stdexcept>

#include "orlekin/TextApi.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "orlekin/WindowApi.h"

namespace orlekin::host {

void PrintHeadlessBoxes(ScriptRunner& runner) {
  HeadlessBackend().SetObserver([&runner](const MessageBoxRequest& box) {
    char style[16];
    std::snprintf(style, sizeof style, "0x%x", box.style);
    runner.Emit(u"BOX caption=" + FromAnsi(box.caption) + u" style=" + FromAnsi(style) + u" text=" +
                FromAnsi(box.text));
  });
}

void QueueAnswer(const std::string& word) {
  const int id = word == "yes" ? IDYES : word == "no" ? IDNO : IDOK;
  if (&CurrentUi() != &HeadlessBackend()) {
    throw std::runtime_error("answer needs the headless UI (ORLEKIN_UI=headless)");
  }
  HeadlessBackend().QueueAnswer(id);
}

}  // namespace orlekin::host
