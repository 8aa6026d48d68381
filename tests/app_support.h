#pragma once
// The one application object a test program needs for widgets, fonts and painting.
#include <QApplication>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// Creates the application, named after the test program, unless there is one; it is
// never destroyed (tearing it down after the test framework's statics is not safe).
inline QApplication* EnsureApp(const char* name) {
  if (!QApplication::instance()) {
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
    if (!App::instance()) app_ = new App(argc_, argv_);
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
