#pragma once
#include <QApplication>

// Widget tests need one application object for the whole test program.
inline void EnsureApp() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "grid_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
