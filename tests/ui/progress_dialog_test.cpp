// The progress dialog of long imports: the program's events run at its steps, its
// "取消" is what the work hears, and it is gone once the work is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "prompt/prompt.h"

namespace {

QProgressDialog* TheDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w)) return d;
  return nullptr;
}

TEST(ProgressDialog, StepsRunTheEventsAndCancelIsHeard) {
  WidgetPrompt real;
  std::unique_ptr<WorkProgress> progress = real.Progress(QStringLiteral("导入数据"));
  progress->Begin(WorkProgress::Stage::Inserting, 100);
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  for (int row = 0; row < 100 && !fired; ++row) {
    progress->Step(row);
    if (!fired) QTest::qSleep(20);  // steps closer together than a repaint skip the events
  }
  EXPECT_TRUE(fired) << "a step lets the window paint";

  QProgressDialog* dialog = TheDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->show();  // as after half a second
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
  EXPECT_FALSE(progress->Cancelled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(progress->Cancelled());
  progress->Finish();
  EXPECT_FALSE(dialog->isVisible());
  progress.reset();
  EXPECT_EQ(TheDialog(), nullptr);
}

}  // namespace
