// The rule editor window driven like a user would.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app_support.h"
#include "bills/numbers/tf_order_edit.h"
#include "prompt/prompt.h"
#include "core/data/tf_data.h"
#include "core/ui/window_context.h"
#include "numbers_support.h"

using namespace numtest;

namespace {

// The application is only ensured, not created again, so every test here shares one instance under
// this name.
void EnsureApp() { testsupport::EnsureApp("bills_numbers_tests"); }

struct OrderEditWindow : ::testing::Test {
  std::unique_ptr<Db> db = RulelessDb();
  TestClock clock;
  // The scripted prompt records each message the window shows, and the tests read them back by
  // index in the order they appeared.
  ScriptedPrompt prompt;
  void SetUp() override { EnsureApp(); }

  // Clears the edit and then types key by key, so the new text replaces the old one the way a
  // user's typing would.
  static void Type(QLineEdit* e, const QString& text) {
    e->clear();
    QTest::keyClicks(e, text);
  }
};

TEST_F(OrderEditWindow, NewRuleFromDefaultsThroughTestAndSave) {
  TF_order_edit w(*db, QStringLiteral("ck"), clock.fn());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), U("单号管理"));
  EXPECT_EQ(w.title(), U("自定义单号设置"));
  // The sequence-type combo has four entries, and a new rule starts on index 0, which is shown as
  // the daily reset.
  ASSERT_EQ(w.cmbSequenceType->count(), 4);
  EXPECT_EQ(w.cmbSequenceType->currentText(), U("按日期每天重置"));
  EXPECT_EQ(w.edtDateFormat->text(), QStringLiteral("yyyyMMdd"));
  EXPECT_EQ(w.edtSequenceLength->text(), QStringLiteral("3"));
  EXPECT_TRUE(w.edtModuleName->isHidden());

  // The first check that fails is shown; nothing is written.
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  // The module name already has its default, so with an empty prefix the first failing check is
  // the prefix.
  EXPECT_EQ(prompt.Messages().value(0), U("请输入前缀"));
  Type(w.edtPrefix, QStringLiteral("CK"));
  // The length gets letters so that the test button stops at the numeric check.
  Type(w.edtSequenceLength, QStringLiteral("4x"));
  QTest::mouseClick(w.btnTest, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().value(1), U("序号长度必须为数字"));
  // A failed check moves the focus to the field it names.
  EXPECT_TRUE(w.edtSequenceLength->hasFocus());
  EXPECT_EQ(RuleCount(*db), 0);

  Type(w.edtSequenceLength, QStringLiteral("4"));
  QTest::mouseClick(w.btnTest, Qt::LeftButton);
  // The sample is built from the edited fields: prefix CK, today's date, and a sequence of 1
  // padded to length 4.
  EXPECT_EQ(prompt.Messages().value(2),
            U("生成的测试单号: CK202612130001\r\n前缀: CK\r\n日期: 20261213\r\n序号: 0001"));
  // Neither the failed test nor the sample has written a rule row.
  EXPECT_EQ(RuleCount(*db), 0);

  // Type 3 is picked before the save; the first real number below still starts at 1, because a new
  // rule is stored with sequence 0.
  w.cmbSequenceType->setCurrentIndex(3);
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().value(3), U("保存成功"));
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(OrderNumberEngine(*db, clock.fn()).GetOrderNumber(QStringLiteral("ck")),
            QStringLiteral("CK202612130001"));
}

TEST_F(OrderEditWindow, FailedSaveStaysOpenAndCloseCancels) {
  InsertRule(*db, "rk", "RK", "yyMMdd", 3, 1, 57, "2026-12-13", 1, "入库单");
  // The trigger aborts every update of a rule, so saving the existing "rk" rule fails inside the
  // database.
  db->Exec("CREATE TRIGGER t BEFORE UPDATE ON order_number_rules BEGIN SELECT RAISE(ABORT, 'locked'); END");
  TF_order_edit w(*db, QStringLiteral("rk"), clock.fn());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.cmbSequenceType->currentIndex(), 1);
  EXPECT_EQ(w.edtPrefix->text(), QStringLiteral("RK"));
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  // RAISE(ABORT) reports SQLITE_CONSTRAINT, so the message is the fixed prefix, the cause text for
  // that code, and the trigger's own text on a new line.
  EXPECT_EQ(prompt.Messages().value(0), U("保存失败: ") + DbErrorCause(SQLITE_CONSTRAINT) + U("\nlocked"));
  // A failed save leaves the dialog open so the user can try again.
  EXPECT_TRUE(w.isVisible());
  QTest::mouseClick(w.closeButton(), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Rejected);
  // The aborted update left the stored sequence at 57.
  EXPECT_EQ(ReadRule(*db, "rk").seq, 57);
}

TEST_F(OrderEditWindow, UnreadableRuleShowsTheLoadError) {
  // The editor is built on a default-constructed Db, and the single load-error message shows that
  // reading the rule failed during construction.
  Db closed;
  TF_order_edit w(closed, QStringLiteral("ck"), clock.fn());
  ASSERT_EQ(prompt.Messages().size(), 1);
  EXPECT_TRUE(prompt.Messages()[0].startsWith(U("加载数据失败: "))) << prompt.Messages()[0].toStdString();
  // After the failed load, the fields still show their defaults.
  EXPECT_EQ(w.edtDateFormat->text(), QStringLiteral("yyyyMMdd"));
}

// Opened the way the editors open it: on the program's context for the module it is
// handed, whatever the current module code.
TEST_F(OrderEditWindow, HandedModuleOnTheProgramContext) {
  QTemporaryDir dir;
  // The program's database file is created under the test's temporary folder, and the data module
  // is opened on it, which sets the global f_data.
  testsupport::DatabaseFile(dir.filePath(QStringLiteral("mysys.dll")));
  CreateDataModule(dir.filePath(QStringLiteral("mysys.dll")), dir.path());
  ASSERT_TRUE(f_data && f_data->checkOk);
  // Emptying the rule table leaves "ck" without a rule, so the last TryGenerateNumber call has
  // nothing to number.
  f_data->SQLconn.Exec("DELETE FROM order_number_rules");  // a file made before rules were delivered
  InsertRule(f_data->SQLconn, "jzb", "JZ", "yyyy", 2, 3, 41, "2026-01-01", 1, "记账本");
  // The current module is set to a different code, so the window can only show "jzb" if it uses
  // the code it was handed.
  xmodule = QStringLiteral("ck");
  {
    TF_order_edit w(ProgramContext(), QStringLiteral("jzb"));
    EXPECT_EQ(w.moduleCode(), QStringLiteral("jzb"));
    EXPECT_EQ(w.edtPrefix->text(), QStringLiteral("JZ"));
    EXPECT_EQ(w.edtModuleCode->text(), QStringLiteral("jzb"));
  }
  // The stored sequence is 41 at length 2, so the first number ends in 42; the next call ends in
  // 43, which shows that each call advances the stored sequence.
  const QString n = TF_order_edit::NewOrderNumber(f_data->SQLconn, QStringLiteral("jzb"));
  EXPECT_TRUE(n.startsWith(QStringLiteral("JZ")) && n.endsWith(QStringLiteral("42"))) << n.toStdString();
  QString m;
  EXPECT_TRUE(TF_order_number_selector::TryGenerateNumber(f_data->SQLconn, QStringLiteral("jzb"), m));
  EXPECT_TRUE(m.endsWith(QStringLiteral("43"))) << m.toStdString();
  // "ck" has no rule after the delete above, so generation fails and the output string is emptied
  // even though it held the previous number.
  EXPECT_FALSE(TF_order_number_selector::TryGenerateNumber(f_data->SQLconn, QStringLiteral("ck"), m));
  EXPECT_EQ(m, QString());
  // The global module code and data module are reset, so later tests do not see this database.
  xmodule.clear();
  DestroyDataModule();
}

}  // namespace
