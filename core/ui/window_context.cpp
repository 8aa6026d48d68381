/*
 * Builds the program's WindowContext from the data module's globals, throwing while the connection
 * or settings object is missing, and keeps the navigator pointer the main window registers.
 */
#include "core/ui/window_context.h"

#include <stdexcept>

#include "core/data/tf_data.h"
#include "core/ui/scaling.h"

namespace {
Navigator* g_navigator = nullptr;
}

WindowContext ProgramContext() {
  if (!f_data || !sysmain) throw std::runtime_error("数据库未打开");
  return WindowContext{f_data->SQLconn, *sysmain, setini, g_navigator, {}, &zhangtao_list};
}

ScaleSettings ContextScale(const WindowContext& ctx) {
  return ScaleSettings{ctx.settings.bei, ctx.settings.fontsize, ctx.settings.font};
}

// Before sysmain exists, the struct's own defaults (factor 1.0, height 28) are returned.
ScaleSettings CurrentScaleSettings() {
  ScaleSettings s;
  if (sysmain) {
    s.bei = sysmain->bei;
    s.fontsize = sysmain->fontsize;
    s.font = sysmain->font;
  }
  return s;
}

void SetProgramNavigator(Navigator* nav) { g_navigator = nav; }
Navigator* ProgramNavigator() { return g_navigator; }
