// What start-up installs into the toolkit: its Chinese texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include "app_support.h"
#include "core/startup/startup.h"
#include "core/ui/scaling.h"

namespace {

TEST(Startup, ToolkitDialogsSpeakChinese) {
  testsupport::EnsureApp("core_tests");
  ASSERT_TRUE(LoadToolkitTranslations(*QCoreApplication::instance()))
      << "qtbase_zh_CN.qm is missing: the package qt6-translations-l10n is not installed";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().left(1), QStringLiteral("是"));
}

// The seeded list columns were laid out for the Windows face: at the default text size
// a full date and a full bill number fit their columns, Chinese captions included.
TEST(Startup, SubstitutedFaceFitsTheSeededColumnWidths) {
  testsupport::EnsureApp("core_tests");
  InstallFontSubstitutions();
  const int padding = 8;  // the grid's cell margins
  for (const char* family : {"Segoe UI", "微软雅黑"}) {
    SCOPED_TRACE(family);
    QFont f(QString::fromUtf8(family));
    SetFontHeight(f, 28);
    const QFontMetrics m(f);
    EXPECT_LE(m.horizontalAdvance(QStringLiteral("2026-12-31")) + padding, 120);
    EXPECT_LE(m.horizontalAdvance(QStringLiteral("CK20261231003")) + padding, 160);
    EXPECT_LE(m.horizontalAdvance(QStringLiteral("客户名称")) + padding, 200);
  }
}

}  // namespace
