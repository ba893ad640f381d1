// The resolver calls of the portable sources over Windows Sockets 1.1 (ws2_32).
#pragma once

#include <winsock2.h>

#include <errno.h>

#ifdef __cplusplus
extern "C" {
#endif

// gethostname once Windows Sockets has started for the process.
int orlekin_gethostname(char* name, int namelen);
#define gethostname orlekin_gethostname

// gethostbyname_r over gethostbyname, whose result is per thread on Windows: the entry is
// copied into the caller's buffer.
int gethostbyname_r(const char* name, struct hostent* ret, char* buf, size_t buflen,
                    struct hostent** result, int* h_errnop);
const char* hstrerror(int err);

#ifdef __cplusplus
}
#endif
