/*
 * Shows the popup as a window that keeps hardly any state of its own: input messages become calls
 * on the model, and the model's face is what gets drawn. RunWin32Popup registers the class, makes
 * the window and runs a nested message loop until the model is closed. After each message but
 * WM_PAINT the loop calls Sync, which fits the window to the face and asks for a repaint. Mouse
 * positions reach the model relative to the top of the list, not of the window.
 */
#include "platform/ui/win32/Win32Popup.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/ui/PopupLayout.h"
namespace orlekin {
namespace {

using namespace popup_layout;
// Together with the window handle this id names the tooltip's tool, so AddTooltip and Sync must
// use the same one.
constexpr UINT_PTR kListTool = 1;

const COLORREF kMatchModeColour = RGB(221, 116, 63);
const COLORREF kBracketColour = RGB(255, 140, 0);

// Looks the module up by an address inside it, which gives the library this code lives in even
// when the process was started from another executable. The reference count is left alone, so the
// handle needs no FreeLibrary.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// The height is passed negative because CreateFontA then takes it as the height of the characters;
// a positive one would include the internal leading and give smaller text.
HFONT MakeFont(int height, int weight) {
  // 宋体 in the GBK code page, the Chinese charset so that a font with the characters stands in
  // where that face is missing.
  return CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, GB2312_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "\xCB\xCE\xCC\xE5");
}

// The popup's fonts, made on first use and deleted when the runtime is unloaded.
struct Fonts {
  HFONT regular = MakeFont(12, FW_NORMAL);
  HFONT bold = MakeFont(12, FW_BOLD);
  HFONT bracket = MakeFont(14, FW_BOLD);
  Fonts() = default;
  // A copy would delete the same three handles a second time.
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  ~Fonts() {
    for (HFONT font : {regular, bold, bracket}) DeleteObject(font);
  }
};

const Fonts& PopupFonts() {
  static const Fonts fonts;
  return fonts;
}

// DT_NOPREFIX draws an ampersand as itself instead of underlining the next character, and
// DT_VCENTER works only together with DT_SINGLELINE. The box is taken by value because DrawTextA
// wants a RECT it may write to.
void DrawTextIn(HDC dc, const std::string& text, RECT box, UINT format) {
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &box,
            format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The stock DC brush takes its colour from the device context, so no brush has to be made or
// deleted for each colour.
void Fill(HDC dc, const RECT& box, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Outline(HDC dc, const RECT& box, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The list: cells from the face, the number column centred, the selected row highlighted across
// the whole row.
void DrawList(HDC dc, const PopupFace& face) {
  Fill(dc, {0, kListTop, face.listWidth, kListTop + kListHeight}, GetSysColor(COLOR_WINDOW));
  SelectObject(dc, PopupFonts().regular);
  // Stops at the shorter of kRows and the rows the face has; rows that are missing keep the window
  // colour filled above.
  for (int r = 0; r < kRows && r < static_cast<int>(face.cells.size()); ++r) {
    int cellX = 0;
    const int cellY = kListTop + r * kRowPitch;
    for (size_t c = 0; c < face.columnWidths.size(); ++c) {
      const int width = face.columnWidths[c];
      // Row 0 and column 0 are headings: they keep the button colour even where they meet the
      // selected row, and a selectedRow of 0 highlights nothing.
      const bool fixed = r == 0 || c == 0;
      const bool selected = !fixed && r == face.selectedRow;
      // One pixel at the bottom and one to the right of each cell are left for the grid lines.
      // With widths 30 and 50, column 0 fills x 0 to 29 with its line at 30, and column 1 fills 31
      // to 80 with its line at 81.
      const RECT cell{cellX, cellY, cellX + width, cellY + kRowPitch - 1};
      Fill(dc, cell,
           GetSysColor(fixed      ? COLOR_BTNFACE
                       : selected ? COLOR_HIGHLIGHT
                                  : COLOR_WINDOW));
      Fill(dc, {cellX, cell.bottom, cellX + width + 1, cell.bottom + 1},
           GetSysColor(COLOR_BTNSHADOW));
      Fill(dc, {cell.right, cellY, cell.right + 1, cell.bottom}, GetSysColor(COLOR_BTNSHADOW));
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      // A row may have fewer cells than there are columns; the rest are drawn empty. The reference
      // keeps the temporary string alive to the end of the pass.
      const std::string& text = c < face.cells[r].size() ? face.cells[r][c] : std::string();
      if (c == 0) {
        DrawTextIn(dc, text, cell, DT_CENTER);
      } else {
        DrawTextIn(dc, text, {cell.left + 2, cell.top, cell.right, cell.bottom}, DT_LEFT);
      }
      cellX += width + 1;
    }
  }
}

void DrawPopup(HDC dc, const PopupFace& face, int width, int height) {
  // Positions at the right are written for a popup kDesignWidth wide and move with the real width:
  // in one 20 pixels wider the code box ends at 93 instead of 73, and the panel lies 20 further
  // right.
  const int shift = width - kDesignWidth;
  Fill(dc, {0, 0, width, height}, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  // The code box and the code in bold.
  const RECT codeBox{3, 3, 73 + shift, 19};
  Fill(dc, codeBox, RGB(255, 255, 255));
  Outline(dc, codeBox, RGB(0, 0, 0));
  SetTextColor(dc, RGB(0, 0, 0));
  SelectObject(dc, PopupFonts().bold);
  DrawTextIn(dc, face.code, {6, 5, 73 + shift, 18}, DT_LEFT);
  SelectObject(dc, PopupFonts().regular);
  DrawTextIn(dc, face.codeType, {77 + shift, 5, 117 + shift, 18}, DT_LEFT);
  // The match mode between its two orange brackets.
  const int panel = kPanelLeft + shift;
  SetTextColor(dc, kBracketColour);
  SelectObject(dc, PopupFonts().bracket);
  DrawTextIn(dc, "(", {panel + 2, kPanelTop + 1, panel + 16, kPanelTop + 15}, DT_CENTER);
  DrawTextIn(dc, ")", {panel + 45, kPanelTop + 1, panel + 59, kPanelTop + 15}, DT_CENTER);
  SetTextColor(dc, kMatchModeColour);
  SelectObject(dc, PopupFonts().regular);
  DrawTextIn(dc, face.matchMode, {panel + 12, kPanelTop + 2, panel + 48, kPanelTop + 14},
             DT_CENTER);
  // Comes before the frame, because the list is filled from x 0 and would paint over its left
  // edge.
  DrawList(dc, face);
  // The frame around the whole popup.
  Outline(dc, {0, 0, width, height}, RGB(0, 0, 0));
}

LRESULT CALLBACK PopupProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window class for the time a popup is shown: a class left registered would outlive an
// unloaded runtime and point into its old place.
class WindowClass {
 public:
  WindowClass() {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and a double click would arrive as two
    // plain presses.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &PopupProcedure;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowName;
    // Registering fails while the same module already has a class of this name, so a second popup
    // opened during the first one throws here.
    if (!RegisterClassA(&wc))
      throw std::runtime_error("the code search popup class cannot be made");
  }
  ~WindowClass() { UnregisterClassA(kWindowName, ThisModule()); }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
};

// Owns the window and, through it, the tooltip; the model is only referenced and must outlive this
// object.
class PopupWindow {
 public:
  PopupWindow(PopupModel& model, HWND owner) : model_(model) {
    const PopupFace& face = model.Face();
    // Passes `this` as the creation parameter, from which PopupProcedure sets hwnd_ while
    // CreateWindowExA is still running.
    hwnd_ = CreateWindowExA(WS_EX_TOPMOST, kWindowName, kWindowName, WS_POPUP, face.left,
                            face.top, face.width, face.height, owner, nullptr, ThisModule(), this);
    if (!hwnd_) throw std::runtime_error("the code search popup window cannot be made");
    AddTooltip(face.tooltip);
  }

  ~PopupWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  PopupWindow(const PopupWindow&) = delete;
  PopupWindow& operator=(const PopupWindow&) = delete;

  void Run() {
    DisableOtherWindows();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    // The list has the keyboard focus while the popup is shown.
    SetFocus(hwnd_);
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (!model_.Closed() && IsWindow(hwnd_)) {
      // No window filter: the timers of Win32Ui belong to the thread and not to a window, so a
      // filter on hwnd_ would keep them from ticking while the popup is up.
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got <= 0) {
        quit = got == 0;  // WM_QUIT goes on to the application's own loop
        quitCode = msg.wParam;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      // Keys, mouse and timers change the face; painting does not.
      if (msg.message != WM_PAINT) Sync();
    }
    if (!model_.Closed()) model_.KeyDown(VK_ESCAPE);  // the window or the loop went away
    // The other windows come back before the popup goes, so that one of them is activated.
    for (HWND w : disabled_) EnableWindow(w, TRUE);
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    // GetMessageA has taken WM_QUIT out of the queue, so it is posted again with its code;
    // otherwise the outer loop would never see it.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
  }

 private:
  void AddTooltip(const std::string& text) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    tooltipText_ = text;
    // Owned by the popup window, so Windows destroys it along with that window.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                               nullptr, ThisModule(), nullptr);
    if (!tooltip_) return;  // a popup without its tooltip still works
    TOOLINFOA tool{};
    // The size without the member added last, since older common controls refuse a tool with the
    // full size.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    // The tooltip watches the popup's mouse messages itself, so the message loop need not relay
    // them.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = kListTool;
    tool.rect = ListRect();
    tool.lpszText = tooltipText_.data();
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }

  RECT ListRect() const { return {0, kListTop, model_.Face().listWidth, kListTop + kListHeight}; }

  static BOOL CALLBACK CollectEnabled(HWND w, LPARAM self) {
    auto* popup = reinterpret_cast<PopupWindow*>(self);
    // Takes only windows that are enabled now, so a window that was disabled before the popup is
    // not switched on when Run enables the collected ones again.
    if (w != popup->hwnd_ && w != popup->tooltip_ && IsWindowEnabled(w) && IsWindowVisible(w))
      popup->disabled_.push_back(w);
    return TRUE;
  }

  void DisableOtherWindows() {
    EnumThreadWindows(GetCurrentThreadId(), &PopupWindow::CollectEnabled,
                      reinterpret_cast<LPARAM>(this));
    for (HWND w : disabled_) EnableWindow(w, FALSE);
  }

  // The window follows the face: place, size, contents.
  void Sync() {
    if (!IsWindow(hwnd_)) return;
    const PopupFace& face = model_.Face();
    RECT now{};
    GetWindowRect(hwnd_, &now);
    // Moves the window only when it differs from the face. A face at left 100 with width 200
    // matches a rectangle from 100 to 300, and nothing is done.
    if (now.left != face.left || now.top != face.top || now.right - now.left != face.width ||
        now.bottom - now.top != face.height) {
      SetWindowPos(hwnd_, nullptr, face.left, face.top, face.width, face.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The tool's rectangle is set at the first Sync, as tooltipWidth_ starts at -1, and afterwards
    // only when the list's width changes.
    if (tooltip_ && face.listWidth != tooltipWidth_) {
      TOOLINFOA tool{};
      tool.cbSize = TTTOOLINFOA_V2_SIZE;
      tool.hwnd = hwnd_;
      tool.uId = kListTool;
      tool.rect = ListRect();
      SendMessageA(tooltip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
      tooltipWidth_ = face.listWidth;
    }
    // Leads to the next WM_PAINT, which is why Run does not call Sync after painting: the popup
    // would repaint without end.
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    // Drawn off the screen first, so that a repaint never flickers.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // Selected only to learn the font the context came with, because DrawPopup leaves one of the
    // shared fonts selected.
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(SYSTEM_FONT));
    DrawPopup(memory, model_.Face(), client.right, client.bottom);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // Font and bitmap go back before the deletions: a bitmap cannot be deleted properly while it
    // is selected into a context.
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(hwnd_, &ps);
  }

  bool InList(POINT p) const {
    const RECT list = ListRect();
    return PtInRect(&list, p);
  }

  bool InPanel(POINT p) const {
    // Must shift the panel just as DrawPopup does, or the hit area parts from the drawn one.
    const int panel = kPanelLeft + model_.Face().width - kDesignWidth;
    const RECT box{panel, kPanelTop, panel + kPanelWidth, kPanelTop + kPanelHeight};
    return PtInRect(&box, p);
  }


  void ButtonDown(int x, int y, bool doubleClick) {
    const int lx = x, ly = y - kListTop;
    SetCapture(hwnd_);
    // A press on a column line starts a resize, and the model hears of neither the press nor a
    // double click.
    resizing_ = ColumnLineAt(model_.Face(), lx, ly);
    if (resizing_ >= 0) return;
    // Row 0 is the heading, so a press there is passed as row -1; the first row below it is passed
    // as 1.
    model_.MouseDown(lx, ly, ly / kRowPitch >= 1 ? ly / kRowPitch : -1);
    if (doubleClick) model_.DblClick();
  }

  void PointerMoved(int x, int y) {
    // Capture stands for a held button: ButtonDown takes it and ButtonUp gives it back, so plain
    // hovering is ignored.
    if (GetCapture() != hwnd_) return;
    const int lx = x, ly = y - kListTop;
    if (resizing_ >= 0) {
      // The new width is the distance from the column's left edge to the pointer, at least 1. With
      // the edge at 31, a pointer at 81 gives 50 and one at 20 gives 1 instead of -11.
      model_.ColumnResized(resizing_, std::max(1, lx - ColumnLeft(model_.Face(), resizing_)));
    } else {
      model_.MouseMove(lx, ly);
    }
  }

  void ButtonUp() {
    resizing_ = -1;
    if (GetCapture() == hwnd_) ReleaseCapture();
    // Also called when a column resize ends, so the model can get MouseUp without a MouseDown
    // before it.
    model_.MouseUp();
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The coordinates are signed 16-bit values: left of the window during capture, or on a screen
    // left of the main one, they are negative. Without the cast -5 would read as 65531.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (msg) {
      case WM_PAINT:
        Paint();
        return 0;
      case WM_ERASEBKGND:
        // Claims the background is erased, since DrawPopup covers the whole window anyway.
        return 1;
      case WM_KEYDOWN:
        model_.KeyDown(static_cast<int>(wParam));
        return 0;
      case WM_NCHITTEST: {
        // Outside the list and the panel the popup moves as by its caption.
        POINT p{x, y};
        ScreenToClient(hwnd_, &p);
        // HTCAPTION lets Windows do the dragging; the new place comes back as WM_MOVE.
        return InList(p) || InPanel(p) ? HTCLIENT : HTCAPTION;
      }
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (InList({x, y})) ButtonDown(x, y, msg == WM_LBUTTONDBLCLK);
        return 0;
      case WM_MOUSEMOVE:
        PointerMoved(x, y);
        return 0;
      case WM_LBUTTONUP:
        ButtonUp();
        return 0;
      case WM_CAPTURECHANGED:
        // Another window may take the capture in the middle of a drag; the resize ends there.
        resizing_ = -1;
        return 0;
      case WM_MOVE: {
        RECT now{};
        GetWindowRect(hwnd_, &now);
        const PopupFace& face = model_.Face();
        // A move made by Sync already matches the face and is not reported. One made by the user
        // must be, or the next Sync would put the window back.
        if (now.left != face.left || now.top != face.top) model_.MovedTo(now.left, now.top);
        return 0;
      }
      case WM_ENABLE:
        // A box of an event disables its owner, the popup: show what the event did so far.
        Sync();
        return 0;
      case WM_CLOSE:
        return 0;  // closing goes through the model only
      default:
        return DefWindowProcA(hwnd_, msg, wParam, lParam);
    }
  }

  friend LRESULT CALLBACK PopupProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  PopupModel& model_;
  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  std::string tooltipText_;
  int tooltipWidth_ = -1;
  std::vector<HWND> disabled_;
  // The column whose line is being dragged, or -1 for none.
  int resizing_ = -1;
};

LRESULT CALLBACK PopupProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self =
        static_cast<PopupWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PopupWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE find no pointer and get the default handling.
  // WM_NCDESTROY is the window's last message, so the pointer is cleared there.
  if (!self || msg == WM_NCDESTROY) {
    if (self) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  return self->Handle(msg, wParam, lParam);
}

}  // namespace

void RunWin32Popup(PopupModel& popup, HWND owner) {
  // Declared before the window so that it is destroyed after it: Windows does not unregister a
  // class that still has a window.
  WindowClass windowClass;
  PopupWindow window(popup, owner);
  window.Run();
}

int Win32PopupTextWidth(const std::string& text) {
  // Measures in a memory context compatible with the screen, so no popup has to exist. The font is
  // the one DrawList uses, so the widths fit the drawn cells.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, PopupFonts().regular);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

}  // namespace orlekin
