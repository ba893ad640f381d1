#include "codesearch/UCSForm.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "codesearch/SearchSql.h"
#include "funcstorage/MessageBoxes.h"
#include "orlekin/TextApi.h"
#include "orlekin/WindowApi.h"
#include "shared/UGVariable.h"

namespace orlekin {
namespace {

// The popup's texts in their 8-bit (GBK) form.
constexpr char kPinyinCode[] = "\xC6\xB4\xD2\xF4\xC2\xEB";      // 拼音码
constexpr char kFiveStrokeCode[] = "\xCE\xE5\xB1\xCA\xC2\xEB";  // 五笔码
constexpr char kCustomCode[] = "\xB6\xA8\xD2\xE5\xC2\xEB";      // 定义码
constexpr const char* kMatchModeNames[] = {
    "\xC8\xAB\xC6\xA5\xC5\xE4",  // 全匹配
    "\xC8\xAB\xC4\xA3\xBA\xFD",  // 全模糊
    "\xB0\xEB\xC4\xA3\xBA\xFD",  // 半模糊
};
// ↑↓键选择，← →键翻页，Enter键确认，ESC键退出，F8键查询方式
constexpr char kListTooltip[] =
    "\xA1\xFC\xA1\xFD\xBC\xFC\xD1\xA1\xD4\xF1\xA3\xAC\xA1\xFB \xA1\xFA\xBC\xFC\xB7\xAD\xD2\xB3"
    "\xA3\xAC"
    "Enter\xBC\xFC\xC8\xB7\xC8\xCF\xA3\xAC"
    "ESC\xBC\xFC\xCD\xCB\xB3\xF6\xA3\xAC"
    "F8\xBC\xFC\xB2\xE9\xD1\xAF\xB7\xBD\xCA\xBD";

// Layout at design: the popup and its list.
constexpr int kPopupWidth = 175;
constexpr int kPopupHeight = 212;
constexpr int kListRows = 11;  // the title row and ten record rows
constexpr int kDefaultColumnWidth = 60;
constexpr int kNumberColumnWidth = 12;
constexpr int kMinListWidth = 145;
constexpr int kBytePixels = 7;  // the width estimate of a page fill
constexpr size_t kMaxCodeLength = 20;
constexpr int kAbsoluteBottomLine = 572;

// The popup's code is always locked by exactly 1, its code type by anything but 0.
bool CodeLocked() { return SearchSettings().LockSearch == 1; }
bool CodeTypeLocked() { return SearchSettings().LockCodeType != 0; }

// ANSI code pages keep ASCII as it is, so most texts need no conversion.
std::string AnsiFromUtf8(const std::string& utf8) {
  for (unsigned char c : utf8) {
    if (c >= 0x80) return ToAnsi(FromAnsi(utf8, CP_UTF8));
  }
  return utf8;
}

// A ShowFieldList entry as a column index: an optional sign and decimal digits, blanks before.
int ColumnIndex(const std::string& entry, size_t columnCount) {
  size_t i = entry.find_first_not_of(' ');
  if (i == std::string::npos) i = entry.size();
  long long value = 0;
  bool negative = false, digits = false;
  if (i < entry.size() && (entry[i] == '-' || entry[i] == '+')) negative = entry[i++] == '-';
  for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && value <= INT_MAX; ++i) {
    value = value * 10 + (entry[i] - '0');
    digits = true;
  }
  if (!digits || i != entry.size() || value > INT_MAX) {
    throw std::runtime_error("'" + ToAnsi(FromAnsi(entry), CP_UTF8) +
                             "' is not a valid integer value");
  }
  if (negative) value = -value;
  if (value < 0 || static_cast<size_t>(value) >= columnCount) {
    throw std::runtime_error("the search result has no column " + std::to_string(value));
  }
  return static_cast<int>(value);
}

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

// One row of the key table: the virtual-key codes it covers, whether the list's own key
// handling is skipped, and the answer.
struct TFrmCS::KeyRule {
  int first;
  int last;
  bool consumed;
  void (TFrmCS::*answer)(int key);
};

const TFrmCS::KeyRule TFrmCS::kKeyTable[] = {
    {VK_BACK, VK_BACK, false, &TFrmCS::Backspace},
    {VK_RETURN, VK_RETURN, false, &TFrmCS::Confirm},
    {VK_ESCAPE, VK_ESCAPE, false, &TFrmCS::Escape},
    {VK_SPACE, VK_SPACE, false, &TFrmCS::EmptyCode},
    {VK_LEFT, VK_LEFT, true, &TFrmCS::PriorPage},
    {VK_OEM_COMMA, VK_OEM_COMMA, true, &TFrmCS::PriorPage},
    {VK_UP, VK_UP, true, &TFrmCS::RowUp},
    {VK_RIGHT, VK_RIGHT, true, &TFrmCS::NextPage},
    {VK_OEM_PERIOD, VK_OEM_PERIOD, true, &TFrmCS::NextPage},
    {VK_DOWN, VK_DOWN, true, &TFrmCS::RowDown},
    {'0', '9', false, &TFrmCS::ChooseDigit},
    {'A', 'Z', false, &TFrmCS::TypeLetter},
    {VK_NUMPAD0, VK_NUMPAD9, false, &TFrmCS::TypeNumPadDigit},
    {VK_F2, VK_F2, false, &TFrmCS::NextCodeType},
    {VK_F8, VK_F8, false, &TFrmCS::NextMatchMode},
};

TFrmCS::TFrmCS(const ConnectionFactory& connect) {
  face_.width = kPopupWidth;
  face_.height = kPopupHeight;
  face_.listWidth = kPopupWidth;
  face_.codeType = kPinyinCode;
  face_.matchMode = kMatchModeNames[2];
  face_.tooltip = kListTooltip;
  face_.columnWidths.assign(2, kDefaultColumnWidth);
  face_.cells.assign(kListRows, std::vector<std::string>(2));
  Guarded([&] { SearchConnection_ = connect(); });
}

TFrmCS::~TFrmCS() { StopTimer(); }

template <class F>
void TFrmCS::Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    const std::string text = ToAnsi(FromAnsi(e.what(), CP_UTF8));
    // The standard error box: the popup (the active window while shown) owns it, and no topmost
    // window of the application covers it.
    TopMostsSuspended suspended;
    MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
  }
}

SearchConnection& TFrmCS::Connection() {
  if (!SearchConnection_) throw std::runtime_error("the code search has no DataCtl object");
  return *SearchConnection_;
}

void TFrmCS::ShowModal() {
  closed_ = false;
  // Without a backend that can show it, the popup does not start its show sequence.
  UiBackend& ui = CurrentUi();
  try {
    FormShow();
  } catch (...) {
    ui.DropPopupInput();  // input queued for this popup must not reach the next one
    throw;
  }
  try {
    ui.RunPopup(*this);
  } catch (...) {
    // The view failed (its display went away, or none opens): the popup still closes.
    EndShow();
    throw;
  }
  EndShow();
}

void TFrmCS::EndShow() {
  StopTimer();
  Guarded([&] { FormClose(); });
}

void TFrmCS::FormShow() {
  TSearchSettings& s = SearchSettings();
  face_.code = s.Code;
  if (s.CodeType.empty() || (s.CodeType[0] != 'C' && s.CodeType[0] != 'S' && s.CodeType[0] != 'W'))
    s.CodeType = "S";
  Connection().SetConKeepCon(s.conType, true);
  // Once the connection is kept, a failure further on must still give it back.
  try {
    s.MatchMode = 1;
    face_.matchMode = kMatchModeNames[1];
    UpdateCodeTypeLabel();
    BuildSearchSql();
    StopTimer();
    RunSearch(true);
    ShowPage();
    AutoSizeColumns();
    Place();
  } catch (...) {
    StopTimer();
    try {
      FormClose();
    } catch (...) {
      // The failure of the show sequence is the one reported.
    }
    throw;
  }
}

void TFrmCS::FormClose() {
  const std::string conType = SearchSettings().conType;
  Connection().DisConnect(conType);
  Connection().SetConKeepCon(conType, false);
}

void TFrmCS::StopTimer() {
  if (timer_ != 0) CurrentUi().StopTimer(timer_);
  timer_ = 0;
}

void TFrmCS::RunSearch(bool immediate) {
  const TSearchSettings& s = SearchSettings();
  if (s.SearchTime != 0) {
    StopTimer();
    if (!immediate) {
      // A negative delay is the longest one a window timer takes.
      const unsigned delay = s.SearchTime > 0 ? static_cast<unsigned>(s.SearchTime) : 0x7FFFFFFFu;
      timer_ = CurrentUi().StartTimer(delay, [this] { Guarded([&] { TimerTimer(); }); });
      return;
    }
  }
  auto result = std::make_unique<SearchResult>(Connection().OpenSQL(s.SQL, s.conType));
  CDSSearch = std::move(result);
  const int count = static_cast<int>(CDSSearch->RecordCount());
  if (count > 0) {
    PageCount_ = count / RowsPerPage + (count % RowsPerPage != 0 ? 1 : 0);
    CurrentPage_ = 1;
  }
}

void TFrmCS::TimerTimer() {
  RunSearch(true);
  ShowPage();
}

int TFrmCS::RecordsOnPage() const {
  return static_cast<int>(CDSSearch->RecordCount()) - (CurrentPage_ - 1) * RowsPerPage;
}

// The index of the page's first record; a page before the first starts at the first record, as
// a cursor moved back from there stays on it.
size_t TFrmCS::FirstOnPage() const {
  return CurrentPage_ > 1 ? static_cast<size_t>(CurrentPage_ - 1) * RowsPerPage : 0;
}

void TFrmCS::ShowPage() {
  if (!CDSSearch) return;
  const SearchResult& cds = *CDSSearch;
  const std::vector<FieldDef>& fields = cds.Fields();

  ColumnList = SplitList(SearchSettings().ShowFieldList, ',');
  if (ColumnList.empty()) {
    for (size_t i = 0; i < fields.size(); ++i) ColumnList.push_back(std::to_string(i));
  }
  std::vector<int> source;  // the result column of each list column from 1
  for (const std::string& entry : ColumnList) source.push_back(ColumnIndex(entry, fields.size()));

  const size_t columns = ColumnList.size() + 1;
  for (auto& row : face_.cells) row.resize(columns);
  face_.columnWidths.assign(columns, kDefaultColumnWidth);
  face_.columnWidths[0] = kNumberColumnWidth;
  for (size_t c = 1; c < columns; ++c) face_.cells[0][c] = AnsiFromUtf8(fields[source[c - 1]].Name);
  ClearPage();

  for (int r = 1; r < kListRows; ++r) face_.cells[r][0] = std::to_string(r % 10);
  const size_t first = FirstOnPage();
  for (int r = 1; r < kListRows && first + r - 1 < cds.RecordCount(); ++r) {
    const std::vector<FieldValue> record = cds.Record(first + r - 1);
    for (size_t c = 1; c < columns; ++c) {
      const FieldDef& field = fields[source[c - 1]];
      const FieldValue& value = record[source[c - 1]];
      const std::string text =
          IsNull(value) ? std::string() : AnsiFromUtf8(FieldText(field, value));
      int& width = face_.columnWidths[c];
      width = std::max(width, kBytePixels * static_cast<int>(text.size()));
      width = std::max(width, kBytePixels * static_cast<int>(face_.cells[0][c].size()));
      width = std::min(width, MaxColumnWidth);
      face_.cells[r][c] = text;
    }
  }

  int total = static_cast<int>(columns) + 1;
  for (int width : face_.columnWidths) total += width;
  if (total < kMinListWidth) {
    face_.columnWidths.back() += kMinListWidth - total;
    total = kMinListWidth;
  }
  face_.listWidth = std::min(total, MaxListWidth);
  face_.width = face_.listWidth + 6;
  SGSelectCell(1);
}

void TFrmCS::ClearPage() {
  for (int r = 1; r < kListRows; ++r) {
    for (size_t c = 1; c < face_.cells[r].size(); ++c) face_.cells[r][c].clear();
  }
  SGSelectCell(1);
}

void TFrmCS::AutoSizeColumns() {
  UiBackend& ui = CurrentUi();
  for (size_t c = 0; c < face_.columnWidths.size(); ++c) {
    int widest = 0;
    for (const auto& row : face_.cells) widest = std::max(widest, ui.TextWidth(Trimmed(row[c])));
    face_.columnWidths[c] = widest + 10;
  }
}

void TFrmCS::Place() {
  const TSearchSettings& s = SearchSettings();
  if (s.psType != 0) {
    face_.left = s.psLeft;
    face_.top = kAbsoluteBottomLine - s.psTop - face_.height;
    return;
  }
  POINT caret{0, 0};
  GetCaretPos(&caret);
  ClientToScreen(GetFocus(), &caret);
  face_.left = caret.x + s.psLeft;
  face_.top = caret.y + s.psTop;
  KeepOnScreen();
}

void TFrmCS::KeepOnScreen() {
  const ScreenSize screen = CurrentUi().Screen();
  if (face_.left + face_.width > screen.width) face_.left = screen.width - face_.width - 2;
  if (face_.top + face_.height > screen.height - 30) face_.top = face_.top - face_.height - 22;
}

void TFrmCS::SGSelectCell(int row) {
  if (!CDSSearch) return;
  if (CDSSearch->RecordCount() > 0) {
    const int n = RecordsOnPage();
    if (n < row) row = n;
  } else if (row > 1) {
    row = 1;
  }
  face_.selectedRow = row;
}

void TFrmCS::SelectRow(int row) {
  if (!CDSSearch) return;
  const int n = RecordsOnPage();
  const int last = n < RowsPerPage ? n : RowsPerPage;
  if (row > last) row = 1;
  if (row < 1) row = last;
  SGSelectCell(row);
}

void TFrmCS::GoToPage(int page) {
  if (!CDSSearch) return;
  CurrentPage_ = page < 1 ? 1 : (page > PageCount_ ? PageCount_ : page);
  ShowPage();
}

void TFrmCS::ConfirmSelection() {
  if (!CDSSearch || CDSSearch->RecordCount() == 0) return;
  const size_t index =
      std::min(FirstOnPage() + std::max(face_.selectedRow, 1) - 1, CDSSearch->RecordCount() - 1);
  ChosenRow() = CDSSearch->RecordPacket(index);
  CDSSearch.reset();
  Close();
}

void TFrmCS::UpdateCodeTypeLabel() {
  const std::string& type = SearchSettings().CodeType;
  if (type == "W") face_.codeType = kFiveStrokeCode;
  if (type == "C") face_.codeType = kCustomCode;
  if (type == "S") face_.codeType = kPinyinCode;
}

void TFrmCS::Edit() {
  face_.code = SearchSettings().Code;
  BuildSearchSql();
  RunSearch(false);
  ShowPage();
}

void TFrmCS::KeyDown(int key) {
  Guarded([&] {
    for (const KeyRule& rule : kKeyTable) {
      if (key < rule.first || key > rule.last) continue;
      (this->*rule.answer)(key);
      if (!rule.consumed) GridKey(key);
      return;
    }
    GridKey(key);
  });
}

void TFrmCS::Backspace(int) {
  if (CodeLocked()) return;
  std::string& code = SearchSettings().Code;
  if (!code.empty()) code.pop_back();
  Edit();
}

void TFrmCS::Confirm(int) { ConfirmSelection(); }

void TFrmCS::Escape(int) { Close(); }

void TFrmCS::EmptyCode(int) {
  SearchSettings().Code.clear();
  Edit();
}

void TFrmCS::PriorPage(int) {
  if (CurrentPage_ != 1) GoToPage(CurrentPage_ - 1);
}

void TFrmCS::NextPage(int) {
  if (CurrentPage_ != PageCount_) GoToPage(CurrentPage_ + 1);
}

void TFrmCS::RowUp(int) { SelectRow(face_.selectedRow - 1); }

void TFrmCS::RowDown(int) { SelectRow(face_.selectedRow + 1); }

void TFrmCS::ChooseDigit(int key) {
  if (!CDSSearch) return;
  const int digit = key - '0';
  SGSelectCell(digit == 0 ? 10 : digit);
  ConfirmSelection();
}

void TFrmCS::TypeLetter(int key) {
  std::string& code = SearchSettings().Code;
  if (CodeLocked() || code.size() >= kMaxCodeLength) return;
  code.push_back(static_cast<char>(key));
  Edit();
}

void TFrmCS::TypeNumPadDigit(int key) {
  std::string& code = SearchSettings().Code;
  if (CodeLocked() || code.size() >= kMaxCodeLength) return;
  code.push_back(static_cast<char>('0' + key - VK_NUMPAD0));
  Edit();
}

void TFrmCS::NextCodeType(int) {
  if (CodeTypeLocked()) return;
  TSearchSettings& s = SearchSettings();
  if (s.CodeType == "S") {
    s.CodeType = "W";
  } else if (s.CodeType == "W") {
    s.CodeType = s.CustomField.empty() ? "S" : "C";
  } else if (s.CodeType == "C") {
    s.CodeType = "S";
  }
  UpdateCodeTypeLabel();
}

void TFrmCS::NextMatchMode(int) {
  LONG& mode = SearchSettings().MatchMode;
  if (mode >= 0 && mode <= 2) {
    mode = (mode + 1) % 3;
    face_.matchMode = kMatchModeNames[mode];
  }
  BuildSearchSql();
  RunSearch(false);
  ShowPage();
}

// The list's own keys: the page keys and Home and End move to the first or last record row.
void TFrmCS::GridKey(int key) {
  constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
  if (key == kPageUp || key == kHome) SGSelectCell(1);
  if (key == kPageDown || key == kEnd) SGSelectCell(RowsPerPage);
}

void TFrmCS::MouseDown(int x, int y, int row) {
  Guarded([&] {
    if (!dragging_) {
      dragging_ = true;
      dragStartX_ = x;
      dragStartY_ = y;
    }
    if (row >= 1) SGSelectCell(row);
  });
}

void TFrmCS::MouseMove(int x, int y) {
  if (!dragging_) return;
  face_.left += x - dragStartX_;
  face_.top += y - dragStartY_;
}

void TFrmCS::MouseUp() { dragging_ = false; }

void TFrmCS::DblClick() {
  KeyDown(VK_RETURN);
  KeyDown(VK_ESCAPE);
}

void TFrmCS::MovedTo(int left, int top) {
  face_.left = left;
  face_.top = top;
}

void TFrmCS::ColumnResized(int column, int width) {
  if (column >= 0 && static_cast<size_t>(column) < face_.columnWidths.size())
    face_.columnWidths[column] = width;
}

std::unique_ptr<TFrmCS>& FrmCS() {
  static std::unique_ptr<TFrmCS> popup;
  return popup;
}

}  // namespace orlekin
