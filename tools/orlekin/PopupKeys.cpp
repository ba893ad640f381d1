#include "tools/orlekin/PopupKeys.h"

#include <charconv>
#include <stdexcept>

#include "orlekin/WindowApi.h"
#include "platform/text/AsciiCase.h"

namespace orlekin::host {
namespace {

struct NamedKey {
  const char* token;
  int virtualKey;
};

constexpr NamedKey kNamedKeys[] = {
    {"<BS>", VK_BACK},          {"<Enter>", VK_RETURN},      {"<Esc>", VK_ESCAPE},
    {"<Space>", VK_SPACE},      {"<Left>", VK_LEFT},         {"<Up>", VK_UP},
    {"<Right>", VK_RIGHT},      {"<Down>", VK_DOWN},         {"<Comma>", VK_OEM_COMMA},
    {"<Period>", VK_OEM_PERIOD}, {"<F2>", VK_F2},            {"<F8>", VK_F8},
    {"<Num0>", VK_NUMPAD0},     {"<Num1>", VK_NUMPAD1},      {"<Num2>", VK_NUMPAD2},
    {"<Num3>", VK_NUMPAD3},     {"<Num4>", VK_NUMPAD4},      {"<Num5>", VK_NUMPAD5},
    {"<Num6>", VK_NUMPAD6},     {"<Num7>", VK_NUMPAD7},      {"<Num8>", VK_NUMPAD8},
    {"<Num9>", VK_NUMPAD9},
};

constexpr char kWaitPrefix[] = "<Wait:";

PopupInput Key(int virtualKey) { return {PopupInput::Kind::Key, virtualKey}; }

}  // namespace

std::vector<PopupInput> PopupInputOfToken(const std::string& token) {
  for (const NamedKey& named : kNamedKeys) {
    if (token == named.token) return {Key(named.virtualKey)};
  }
  if (token == "<DblClick>") return {{PopupInput::Kind::DoubleClick, 0}};
  if (token.starts_with(kWaitPrefix) && token.ends_with(">")) {
    const char* first = token.data() + sizeof kWaitPrefix - 1;
    const char* last = token.data() + token.size() - 1;
    int ms = -1;
    auto [end, error] = std::from_chars(first, last, ms);
    if (error == std::errc() && end == last && first != last && ms >= 0) {
      return {{PopupInput::Kind::Wait, ms}};
    }
    throw std::invalid_argument("a wait takes milliseconds from 0: " + token);
  }
  std::vector<PopupInput> keys;
  for (char c : token) {
    c = AsciiUpper(c);
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      throw std::invalid_argument("unknown key " + token);
    }
    keys.push_back(Key(c));
  }
  if (keys.empty()) throw std::invalid_argument("empty key");
  return keys;
}

void QueuePopupInput(const std::vector<PopupInput>& input) {
  if (&CurrentUi() != &HeadlessBackend()) {
    throw std::runtime_error("keys needs the headless UI (ORLEKIN_UI=headless)");
  }
  for (const PopupInput& i : input) HeadlessBackend().QueuePopupInput(i);
}

}  // namespace orlekin::host
