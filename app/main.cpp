#include <QApplication>

#include "app/program_windows.h"
#include "core/startup/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterProgramWindows();
  return RunTarvex(app);
}
