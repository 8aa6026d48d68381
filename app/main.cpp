#include <QApplication>
#include <csignal>
#include <cstdio>

#include "app/program_windows.h"
#include "core/startup/startup.h"
#include "platform/graphical_session.h"

int main(int argc, char** argv) {
  // The program owns its process, so a write past the file size limit (ulimit -f) may
  // fail with EFBIG here instead of ending it: the database then rolls the statement
  // back and says so like any other write fault, as every file writer already does.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!platform::HasGraphicalSession(argc, argv)) {
    std::fputs(platform::kNoGraphicalSessionLine, stderr);
    return 1;
  }
  QApplication app(argc, argv);
  RegisterProgramWindows();
  return RunTarvex(app);
}
