// The library's one exported symbol; everything else is hidden.
#include "common/brevald_api.h"
#include "printlib/helpers/qor_print.h"

extern "C" __attribute__((visibility("default"))) bool SetInit(uintptr_t aHandle, const char* aTemplateJson,
                                                              const char* aMasterJson, const char* aDetailJson,
                                                              TSaveTemplateProc aSaveProc, const char* aMode,
                                                              const char* aHelpLink) {
  return RunSetInit(aHandle, aTemplateJson, aMasterJson, aDetailJson, aSaveProc, aMode, aHelpLink);
}
