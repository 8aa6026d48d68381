#pragma once

namespace platform {

// Whether the program can open windows at all: a platform named in QT_QPA_PLATFORM or
// by Qt's own "-platform" argument, or an X11 or Wayland session (DISPLAY, WAYLAND_DISPLAY). Without one Qt would end
// the process with its own abort about plugins that cannot be initialized, which
// sends the user looking for a broken installation.
bool HasGraphicalSession(int argc, const char* const* argv);

// What the program says, on one line, when there is none.
inline constexpr const char* kNoGraphicalSessionLine =
    "tarvex: 需要图形界面：请在桌面会话中启动（未设置 DISPLAY 或 WAYLAND_DISPLAY）\n";

}  // namespace platform
