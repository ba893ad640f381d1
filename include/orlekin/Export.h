// Export marker of the platform runtime: everything declared with ORLRT_API is visible to the
// library and to hosts; everything else in the runtime stays hidden.
#pragma once

#if defined(ORLRT_BUILDING) && !defined(_WIN32)
#define ORLRT_API __attribute__((visibility("default")))
#else
#define ORLRT_API
#endif

#ifdef __cplusplus
#define ORLRT_EXTERN_C extern "C"
#else
#define ORLRT_EXTERN_C
#endif
