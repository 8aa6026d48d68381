#pragma once
// The one entry point of the print library, shared by the library and the program
// that loads it. Plain C types only: both sides may be built apart.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called by the designer on every save with the whole template as one compact JSON
// object (zero-terminated UTF-8). The text lives only during the call.
typedef void (*TSaveTemplateProc)(const char* templateJson);

// Every argument is pointer-sized. Texts are zero-terminated; null or "" is the empty
// text. All texts are UTF-8 except aMode, which is in the locale's encoding and
// compared without regard to case: "ShowDesign", "ShowDialog", anything else the
// preview; a null mode shows nothing. Returns 1 when the call ran to its end, 0 when
// an error ended it (the library has then shown its message).
typedef bool (*TSetInitProc)(uintptr_t aHandle, const char* aTemplateJson, const char* aMasterJson,
                             const char* aDetailJson, TSaveTemplateProc aSaveProc, const char* aMode,
                             const char* aHelpLink);

// The export itself; the library defines it, the program reaches it only through
// the loader (never by linking), so that a missing library is a message, not a crash.
__attribute__((visibility("default"))) bool SetInit(uintptr_t aHandle, const char* aTemplateJson,
                                                   const char* aMasterJson, const char* aDetailJson,
                                                   TSaveTemplateProc aSaveProc, const char* aMode,
                                                   const char* aHelpLink);

#define BREVALD_SETINIT_NAME "SetInit"
#define BREVALD_LIBRARY_FILE "libBrevald.so"

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(bool) == 1, "SetInit answers with a one-byte Boolean");
static_assert(sizeof(uintptr_t) == sizeof(void*), "SetInit takes pointer-sized arguments");
#endif
