// The tool's side of the headless UI: every message box printed as a BOX line, and the
// answers that `answer` queues.
#pragma once

#include <string>

#include "tools/orlekin/ScriptRunner.h"

namespace orlekin::host {

// Prints "BOX caption=<caption> style=0x<hex> text=<text>" through `runner` for every box of
// the headless backend, when the box is shown.
void PrintHeadlessBoxes(ScriptRunner& runner);

// Queues "yes", "no" or "ok" as the answer of the next box. Throws std::runtime_error when the
// UI in use is not the headless one, whose boxes are the only ones that take queued answers.
void QueueAnswer(const std::string& word);

}  // namespace orlekin::host
