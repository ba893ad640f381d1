// The few POSIX calls of the portable sources, over the Windows API. Included ahead of every
// source of the Windows build.
#pragma once

// localtime_r and the other reentrant time functions of the C runtime.
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L

#ifdef __cplusplus
#include <cstddef>
#include <ctime>
#else
#include <stddef.h>
#include <time.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A wipe that the compiler may not drop.
static inline void explicit_bzero(void* p, size_t n) {
  volatile unsigned char* bytes = (volatile unsigned char*)p;
  while (n--) *bytes++ = 0;
}

// Read-ahead hints have no counterpart to ask for; the system reads ahead by itself.
#define POSIX_FADV_SEQUENTIAL 2
static inline int posix_fadvise(int fd, long long offset, long long len, int advice) {
  (void)fd, (void)offset, (void)len, (void)advice;
  return 0;
}

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <direct.h>
// The system's directories carry no permission bits: the mode is the ACL's business.
inline int mkdir(const char* path, unsigned mode) {
  (void)mode;
  return _mkdir(path);
}
#endif
