/* The help viewer and the shell's "open" action under their Windows names.

   Both start the command of the setting ORLEKIN_HELP_VIEWER (default "xdg-open"; its words are
   split at blanks) with the file or location as one more argument. No shell is involved, so a
   file name is never read as a command. The viewer runs in a process group of its own; these
   functions return at once. Plain C so that C hosts can use it too. */
#pragma once

#include "orlekin/WinTypes.h"

#define HH_DISPLAY_TOC 0x0001
#define HH_CLOSE_ALL 0x0012
#define SW_SHOWNORMAL 1
#define SE_ERR_NOASSOC 31

#ifdef __cplusplus
extern "C" {
#endif

/* HH_DISPLAY_TOC starts the viewer on pszFile (a file, or a location "file::/topic");
   HH_CLOSE_ALL ends every viewer that this process has started through HtmlHelpA, with the
   processes they started in their process group, and reaps them before it returns; viewers that
   ShellExecuteA started, and those of other processes (a forked parent's too), run on. Returns
   NULL: no window of this process stands for the viewer. Other commands are not supported (last
   error ERROR_INVALID_PARAMETER). */
ORLRT_API HWND WINAPI HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData);

/* The "open" action (lpOperation NULL or "open") on a document: starts the viewer on lpFile.
   The viewer runs on by itself, a program of its own that no window of this process can be a
   parent of; once it has ended it is reaped by the next call of either function. Parameters,
   directory and show command do not apply to documents and are ignored. Returns a
   value above 32 when the viewer started, SE_ERR_NOASSOC for another action or when the viewer
   could not be started. */
ORLRT_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile,
                                         LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd);

#ifdef __cplusplus
}
#endif
