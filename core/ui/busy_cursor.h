#pragma once
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

// The wait cursor while long work runs on the GUI thread (a statistic, a file copy,
// an export); gone again however the scope is left. Without a window system (a tool,
// a test without an application object) it does nothing.
class BusyCursor {
 public:
  BusyCursor() : set_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (set_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~BusyCursor() {
    if (set_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool set_;
};
