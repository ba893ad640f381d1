/* Window messages and message boxes under their Windows names and 64-bit layouts.

   A window here is an integer handle owned by the host together with a window procedure, a
   topmost flag and an owner; a screen window may stand behind it (SetHostWindowNative).
   SendMessageA calls the procedure synchronously on the caller's thread, so windows belong to
   the thread that uses them (the UI thread), as the library's callers expect. Every window is a
   top-level window of the application. Plain C so that C hosts can use it too. */
#pragma once

#include "orlekin/WinTypes.h"

#ifndef _WIN32

#define WM_COPYDATA 0x004A

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif

/* Window attributes: the extended style's topmost bit, the owner, the z-order places. */
#define WS_EX_TOPMOST 0x00000008L
#define GWL_EXSTYLE (-20)
#define GWLP_HWNDPARENT (-8)
#define GW_OWNER 4
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

/* Message box buttons, icons, default button and modality. */
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L

/* Message box answers. */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

/* Virtual-key codes of the keys the library answers. A letter's code is its upper-case ASCII
   code, a main digit's its ASCII code ('A', '0'). */
#define VK_BACK 0x08
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_F2 0x71
#define VK_F8 0x77
#define VK_OEM_COMMA 0xBC
#define VK_OEM_PERIOD 0xBE

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef LRESULT(WINAPI* WNDPROC)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
typedef BOOL(WINAPI* WNDENUMPROC)(HWND hWnd, LPARAM lParam);

/* The record of WM_COPYDATA: 24 bytes on 64-bit, lpData at offset 16. */
typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a window whose messages go to `proc`; returns its handle, never 0 and never one that
   was used before (a destroyed handle stays unknown). Our own function: hosts have no
   window class registration here. */
ORLRT_API HWND CreateHostWindow(WNDPROC proc);

#ifndef _WIN32

/* Forgets the handle, and the windows it owns with it; later messages to them are ignored.
   FALSE with last error ERROR_INVALID_WINDOW_HANDLE for an unknown handle. */
ORLRT_API BOOL WINAPI DestroyWindow(HWND hWnd);

ORLRT_API BOOL WINAPI IsWindow(HWND hWnd);

/* Calls the window procedure and returns its result. An unknown handle (0, destroyed, never
   created) is ignored: result 0, last error ERROR_INVALID_WINDOW_HANDLE. */
ORLRT_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

/* The window with the keyboard focus, as the host sets it (0: none). SetFocus returns the
   window that had it; a handle that is not a window leaves the focus and fails (0, last error
   ERROR_INVALID_WINDOW_HANDLE). A destroyed window loses the focus. */
ORLRT_API HWND WINAPI GetFocus(void);
ORLRT_API HWND WINAPI SetFocus(HWND hWnd);

/* The caret position in client coordinates of the focused window, as the host sets it. */
ORLRT_API BOOL WINAPI SetCaretPos(int X, int Y);
ORLRT_API BOOL WINAPI GetCaretPos(LPPOINT lpPoint);

/* Where the window's client area lies on the screen, as the host sets it (our own function:
   the windows here have no screen object). Starts at 0, 0. */
ORLRT_API BOOL SetHostWindowOrigin(HWND hWnd, int x, int y);

/* Adds the window's origin to the point; FALSE for a handle that is not a window (point kept). */
ORLRT_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);

/* Only the z-order part applies: hWndInsertAfter HWND_TOPMOST makes the window topmost,
   HWND_NOTOPMOST and HWND_BOTTOM make it non-topmost, HWND_TOP keeps its state, and another
   window gives it that window's state (it goes into the same band); SWP_NOZORDER leaves the state
   alone. Position and size are the screen window's business and are ignored. FALSE with last
   error ERROR_INVALID_WINDOW_HANDLE when either window is unknown. */
ORLRT_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                   UINT uFlags);

/* GWL_EXSTYLE: WS_EX_TOPMOST when the window is topmost, else 0. Another index gives 0 with last
   error ERROR_INVALID_INDEX; an unknown window 0 with ERROR_INVALID_WINDOW_HANDLE. */
ORLRT_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);

/* GWLP_HWNDPARENT: makes dwNewLong (a window, or 0 for none) the window's owner and returns the
   previous owner. An owner that is the window itself or owned by it is refused
   (ERROR_INVALID_PARAMETER), as is an unknown window (ERROR_INVALID_WINDOW_HANDLE); another
   index gives ERROR_INVALID_INDEX. 0 on failure, with the last error set. */
ORLRT_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

/* GW_OWNER: the window's owner, NULL without one. Other commands are not supported (NULL, last
   error ERROR_INVALID_PARAMETER). */
ORLRT_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);

/* The application's active window: the one the host last activated, NULL when none is (or it
   was destroyed). Message boxes of the library are owned by it. */
ORLRT_API HWND WINAPI GetActiveWindow(void);
/* Activates hWnd and returns the window that was active; NULL with last error
   ERROR_INVALID_WINDOW_HANDLE for an unknown window. */
ORLRT_API HWND WINAPI SetActiveWindow(HWND hWnd);

/* Calls lpEnumFunc for every window, oldest first, until it returns FALSE. Windows created
   during the walk are not visited; windows destroyed during it are skipped. */
ORLRT_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
#endif

/* Our own: ties the window to the screen window that shows it (an X11 window id, 0 for none),
   so that the boxes it owns stay above it. FALSE with ERROR_INVALID_WINDOW_HANDLE for an unknown
   window. */
ORLRT_API BOOL SetHostWindowNative(HWND hWnd, ULONG_PTR nativeWindow);
/* The screen window tied to hWnd, 0 for none or an unknown window. */
ORLRT_API ULONG_PTR GetHostWindowNative(HWND hWnd);

/* Our own, after the component library's application object: NormalizeTopMosts makes the
   application's topmost windows non-topmost, so that none covers a box about to show;
   RestoreTopMosts makes those that still exist topmost again. Calls nest: only the outermost
   pair changes windows. */
ORLRT_API void NormalizeTopMosts(void);
ORLRT_API void RestoreTopMosts(void);

#ifndef _WIN32
/* Shows a modal message box through the current UI backend (orlekin/UiBackend.h) and returns
   the ID* of the button chosen, or 0 when the box could not be shown (last error set).
   Text and caption are 8-bit text in the ANSI code page; a NULL caption means "Error". The box
   is owned by hWnd (NULL: no owner); an unknown hWnd fails (ERROR_INVALID_WINDOW_HANDLE). */
ORLRT_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#endif

#ifdef __cplusplus
}
#endif
