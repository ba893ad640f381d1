// The tokens of the `keys` command: the input they queue for the next headless popup.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/headless/HeadlessUi.h"

namespace orlekin::host {

// A bare word of letters and digits is those keys in order (letters as their upper-case key,
// digits of the main keyboard); <BS> <Enter> <Esc> <Space> <Left> <Right> <Up> <Down> <Comma>
// <Period> <F2> <F8> <Num0>..<Num9> are one key each, <DblClick> a double-click on the selected
// row, <Wait:MS> lets timers run MS milliseconds. Throws std::invalid_argument for anything else.
std::vector<PopupInput> PopupInputOfToken(const std::string& token);

// Queues the input for the next popup; throws std::runtime_error when the UI in use is not the
// headless one.
void QueuePopupInput(const std::vector<PopupInput>& input);

}  // namespace orlekin::host
