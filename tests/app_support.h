#pragma once
// The one application object a test program needs for widgets, fonts and painting.
#include <QApplication>
#include <QByteArray>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// The offscreen platform's own screen is 800 x 600, smaller than most of the program's
// windows are drawn, and a window larger than its screen shrinks to it: the tests run
// on a desktop's 1920 x 1080 unless they name a screen of their own
// (tests/small_screen runs the fit tests on 1024 x 600).
inline void UseDesktopScreen() {
  const QByteArray source = qgetenv("TARVEX_SOURCE_DIR");
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || source.isEmpty()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + source + "/tests/small_screen/screen-1920x1080.json");
}

// Creates the application, named after the test program, unless there is one; it is
// never destroyed (tearing it down after the test framework's statics is not safe).
inline QApplication* EnsureApp(const char* name) {
  if (!QApplication::instance()) {
    UseDesktopScreen();
    static int argc = 1;
    static std::string arg0(name);
    static char* argv[] = {arg0.data(), nullptr};
    new QApplication(argc, argv);
  }
  return qApp;
}

// Registered once per test program: the application lives from before the first test
// to after the last one.
template <class App = QApplication>
class AppEnvironment : public ::testing::Environment {
 public:
  explicit AppEnvironment(const char* name) : arg0_(name) {}
  void SetUp() override {
    if (!App::instance()) {
      UseDesktopScreen();
      app_ = new App(argc_, argv_);
    }
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  int argc_ = 1;
  std::string arg0_;
  char* argv_[2] = {arg0_.data(), nullptr};
  App* app_ = nullptr;
};

}  // namespace testsupport
