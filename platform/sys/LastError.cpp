#include "orlekin/WinTypes.h"

namespace {
thread_local DWORD lastError = 0;
}

extern "C" {
DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD code) { lastError = code; }
}
