/* Window messages and message boxes under their Windows names and 64-bit layouts.

   A window here is an integer handle owned by the host together with a window procedure;
   there is no screen object behind it. SendMessageA calls the procedure synchronously on the
   caller's thread, so windows belong to the thread that uses them (the UI thread), as the
   library's callers expect. Plain C so that C hosts can use it too. */
#pragma once

#include "orlekin/WinTypes.h"

#define WM_COPYDATA 0x004A

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif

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

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef LRESULT(WINAPI* WNDPROC)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* The record of WM_COPYDATA: 24 bytes on 64-bit, lpData at offset 16. */
typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a window whose messages go to `proc`; returns its handle, never 0 and never one that
   was used before (a destroyed handle stays unknown). Our own function: hosts have no
   window class registration here. */
ORLRT_API HWND CreateHostWindow(WNDPROC proc);

/* Forgets the handle; later messages to it are ignored. FALSE with last error
   ERROR_INVALID_WINDOW_HANDLE for an unknown handle. */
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

/* Shows a modal message box through the current UI backend (orlekin/UiBackend.h) and returns
   the ID* of the button chosen, or 0 when the box could not be shown (last error set).
   Text and caption are 8-bit text in the ANSI code page; a NULL caption means "Error". */
ORLRT_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

#ifdef __cplusplus
}
#endif
