#pragma once
#include "core/data/tf_data.h"
#include "core/ui/scaling.h"
#include "core/ui/window_context.h"

// Scales a window with the settings of its context (not the global settings object)
// and centres it over the main window, as ScaleForm does for the program's windows.
inline void ScaleForm(QWidget* form, const WindowContext& ctx) { ScaleForm(form, ContextScale(ctx), mainform); }
