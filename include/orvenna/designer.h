/*
 * Orvenna Designer modelling core: the C interface a host program calls.
 *
 * The library keeps all of its state inside itself; loading it is enough, there is
 * no initialisation call. Call it from one thread at a time. No call ever lets a
 * failure escape: a command that fails sets a sticky error flag, which the host
 * reads (and clears) with TakeErrorFlag.
 *
 * Valid C99 and C++.
 */
#ifndef ORVENNA_DESIGNER_H
#define ORVENNA_DESIGNER_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVENNA_EXTERN_C extern "C"
#else
#define ORVENNA_EXTERN_C extern
#endif

#if defined(_WIN32)
#if defined(ORVENNA_BUILDING)
#define ORVENNA_EXPORT_IMPORT __declspec(dllexport)
#else
#define ORVENNA_EXPORT_IMPORT __declspec(dllimport)
#endif
#if defined(__GNUC__)
#define ORVENNA_CDECL __attribute__((cdecl))
#else
#define ORVENNA_CDECL /* the default calling convention of C on Windows is cdecl */
#endif
#define ORVENNA_API ORVENNA_EXTERN_C ORVENNA_EXPORT_IMPORT ORVENNA_CDECL
#else
#define ORVENNA_API ORVENNA_EXTERN_C __attribute__((visibility("default")))
#endif

/* ---- Errors ------------------------------------------------------------------ */

/* True when a command failed since the previous call; the flag is cleared by the call. */
ORVENNA_API bool TakeErrorFlag(void);

/* ---- Product information ------------------------------------------------------
 * Each returns a NUL-terminated constant string owned by the library for as long as
 * it is loaded; the caller neither changes nor frees it. */

ORVENNA_API const char* GetProductName(void);    /* "Orvenna Designer" */
ORVENNA_API const char* GetCompanyName(void);    /* "Orvenna Company" */
ORVENNA_API const char* GetContactAddress(void); /* the maker's e-mail address */
ORVENNA_API const char* GetWebAddress(void);     /* the maker's web address */

#endif /* ORVENNA_DESIGNER_H */
