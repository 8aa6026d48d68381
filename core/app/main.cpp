/*
 * Creates the Qt application and returns the exit code RunTarvex gives.
 */
#include <QApplication>

#include "core/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunTarvex(app);
}
