// The library's one exported symbol; everything else is hidden.
#include "common/brevald_api.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/windows/design_main.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_job.h"
#include "printlib/windows/tool_property.h"

namespace {
// The windows of the modes, in place before the first call.
const bool kWindowsRegistered = (SetPrintWindows({&ShowDesignWindow, &ShowPreviewWindow, &ShowPrintWindow}),
                                  TFrmPreview::SetPrintAction(&PrintFromPreview),
                                  TFrmDesignMain::SetPropertyEditor([](QWidget* parent, TCustomTool& item, const QSizeF& surfaceMm) {
                                    // The editor gets the item's own horizontal and vertical
                                    // pixels per millimetre as well as the surface size in
                                    // millimetres, so it converts between pixels and millimetres
                                    // at the item's scale.
                                    return ShowToolProperty(parent, item, item.SurfacePxPerMmX(),
                                                            item.SurfacePxPerMmY(), surfaceMm);
                                  }),
                                  true);
}  // namespace

// Exported with C linkage and default visibility so a host can look it up by this plain name; the
// registrations in kWindowsRegistered belong to this same translation unit.
extern "C" __attribute__((visibility("default"))) bool SetInit(uintptr_t aHandle, const char* aTemplateJson,
                                                              const char* aMasterJson, const char* aDetailJson,
                                                              TSaveTemplateProc aSaveProc, const char* aMode,
                                                              const char* aHelpLink) {
  // All seven arguments go unchanged to RunSetInit, whose result is returned as is.
  return RunSetInit(aHandle, aTemplateJson, aMasterJson, aDetailJson, aSaveProc, aMode, aHelpLink);
}
