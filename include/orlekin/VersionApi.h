/* Version information of Windows PE files (programs and libraries), with the Windows names and
   signatures. The resource is found by a bounds-checked reader of the file's own structures
   (PE32 and PE32+); any other file, or a damaged one, has no version information. A file name
   without '/' is looked for in the directory of the running program, then in the current
   directory. File names are 8-bit ANSI text. */
#pragma once

#include "orlekin/WinTypes.h"

#ifndef _WIN32
#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50L
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

#define VS_FFI_SIGNATURE 0xFEEF04BDu

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#ifdef __cplusplus
extern "C" {
#endif
/* The size of the file's version resource (VS_VERSION_INFO, type RT_VERSION, first language),
   or 0 with the last error ERROR_FILE_NOT_FOUND, ERROR_BAD_EXE_FORMAT (not a PE file) or
   ERROR_RESOURCE_TYPE_NOT_FOUND (no version resource, or a damaged resource directory).
   *lpdwHandle, when given, is set to 0. */
ORLRT_API DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
/* Copies up to dwLen bytes of the version resource into lpData. A cut copy is marked as shorter,
   so that VerQueryValueA never reads past it. */
ORLRT_API BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                   LPVOID lpData);
/* Only the root block "\" is answered (the VS_FIXEDFILEINFO, checked for its signature); other
   sub-blocks give FALSE with ERROR_NOT_SUPPORTED. */
ORLRT_API BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
#ifdef __cplusplus
}
#endif
#endif
