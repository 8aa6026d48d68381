#pragma once
// A fixture for the print windows: recorded library messages, a made-up list of
// printers and a current directory of its own for "vkr_set.ini".
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "app_support.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/windows/print_dialog.h"

namespace printtest {

struct PrintWindowTest : ::testing::Test {
  // Before any window a derived fixture holds.
  QApplication* app = testsupport::EnsureApp("printlib_print_tests");
  QStringList messages;
  QStringList printers{QStringLiteral("前台打印机"), QStringLiteral("仓库打印机"), QStringLiteral("标签机")};
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();

  void SetUp() override {
    SetLibMessageSink([this](const QString& t) { messages << t; });
    printing::printerList() = {};
    printing::printerList().names = [this] { return printers; };
    printing::printerList().current = [] { return QStringLiteral("仓库打印机"); };
    ASSERT_TRUE(dir.isValid());
    QDir::setCurrent(dir.path());
  }
  void TearDown() override {
    QDir::setCurrent(oldDir);
    printing::ResetPrinterList();
    SetLibMessageSink({});
  }
};

}  // namespace printtest
