// The calling thread's apartment: our layer calls every object directly on the caller's thread,
// so entering and leaving one has nothing to set up; hosts call them as on Windows.
#include "orlekin/ComApi.h"

extern "C" HRESULT CoInitialize(LPVOID) { return S_OK; }
extern "C" void CoUninitialize(void) {}
