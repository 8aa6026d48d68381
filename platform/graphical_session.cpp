/*
 * Checks the command line for a platform argument, then three environment variables, to decide
 * whether windows can be opened.
 */
#include "platform/graphical_session.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
bool SetAndNotEmpty(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return v && *v;
}
}  // namespace

bool HasGraphicalSession(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  return SetAndNotEmpty("QT_QPA_PLATFORM") || SetAndNotEmpty("DISPLAY") || SetAndNotEmpty("WAYLAND_DISPLAY");
}

}  // namespace platform
