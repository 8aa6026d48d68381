// The online windows: rights, checks and the lists they prepare.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "../app_support.h"
#include "../core/test_support.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "ledger/online/online_requests.h"
#include "ledger/online/tf_fenlei_sel.h"
#include "ledger/online/tf_people.h"
#include "ledger/online/tf_peopleadd.h"

namespace {

// The current user is u1 and the current month is 2024-06. Without right "2" every change is
// refused first. With "2", a row of another user is refused unless "99" is also held. A row dated
// before the month is refused unless "7" is held. An empty refusal means the change is allowed.
TEST(OnlineChecks, ChangeRefusalTable) {
  const QString noRight2 = "你没有【收支记账修改、删除权限】，请联系您的账本管理员分配权限。";
  const QString others = "子账号用户只能修改、删除自己录入的记账，只有管理员才能修改、删除他人记账";
  const QString history = "你没有【增加、修改、删除本人历史记账权限】，请联系您的账本管理员分配权限。";
  const struct {
    QStringList rights;
    const char* rowFuser;
    const char* rowDate;
    QString refusal;
  } cases[] = {
      {{}, "u1", "2024-06-03", noRight2},
      {{"2"}, "u2", "2024-06-03", others},
      {{"2", "99"}, "u2", "2024-06-03", ""},
      {{"2"}, "u1", "2024-05-31", history},
      {{"2", "7"}, "u1", "2024-05-31", ""},
      {{"2"}, "u1", "2024-06-30", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(online::ChangeRefusal(c.rights, c.rowFuser, "u1", c.rowDate, "2024-06"), c.refusal) << c.rowDate;
}

TEST(OnlineChecks, EntryInputTable) {
  const struct {
    QStringList rights;
    const char *date, *subject, *bank, *money, *message, *field;
  } cases[] = {
      {{}, "2024-05-01", "房租", "现金", "1", "你没有【增加、修改、删除历史记账权限】，只能选择【本月】日期记账。", "jdate"},
      {{"7"}, "", "房租", "现金", "1", "请选择日期", "jdate"},
      {{}, "2024-06-01", " ", "现金", "1", "请输入或选择【科目】名", "jleixing"},
      {{}, "2024-06-01", "房租", "", "1", "请输入或选择【账户】名", "jbank"},
      {{}, "2024-06-01", "房租", "现金", "", "请输入金额", "jmoney"},
      {{}, "2024-06-01", "房租", "现金", "100000000", "金额不能超过99999999.99", "jmoney"},
      {{}, "2024-06-01", "房租", "现金", "99,999,999.99", "", ""},
      {{}, "2024-06-01", "房租", "现金", "nan", "请输入金额", "jmoney"},
      {{}, "2024-06-01", "房租", "现金", "-inf", "请输入金额", "jmoney"},
  };
  for (const auto& c : cases) {
    // Each case trips only the first failing check and reports its message and the field to focus.
    // A date outside the current month is refused before anything else, unless "7" is held. A
    // blank subject counts as missing. "100000000" is over the limit, while "99,999,999.99" with
    // its commas passes. "nan" and "-inf" are treated as no amount at all.
    const auto r = online::CheckEntryInput(c.rights, "2024-06", c.date, c.subject, c.bank, c.money);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.money;
    EXPECT_EQ(r.field, QString::fromUtf8(c.field)) << c.money;
  }
}

class OnlineWindows : public ::testing::Test {
 protected:
  // Each window reads perpage, token, username and current month from these settings. Ctx fixes
  // today at 2024-06-15, so the default dates are predictable. Messages the windows show are read
  // back through ask.Messages().
  void SetUp() override {
    testsupport::EnsureApp("ledger_online_tests");
    settings.perpage = "30";
    settings.token = "tk";
    settings.username = "张三";
    settings.curmonth = "2024-06";
  }
  WindowContext Ctx() { return WindowContext{*db, settings, nullptr, nullptr, [] { return QDate(2024, 6, 15); }}; }
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  ScriptedPrompt ask;
};

// With dateset 3 the range runs from the first of the month to today, 2024-06-01 to 2024-06-15.
// The keyword is trimmed, and fjzb is sent as sys.
TEST_F(OnlineWindows, ListPreparesSearchesAndRefusesWithoutRights) {
  settings.dateset = 3;  // from the first of the month
  TF_people page(nullptr, Ctx(), "zc");
  page.show();
  page.KeywordEdit()->setText(" 房租 ");
  page.SearchClick();
  EXPECT_EQ(page.LastRequest(),
            (QStringList{"s=Wjzblist.getListpage", "page=1", "perpage=30", "fs2z=zc", "sdate=2024-06-01",
                         "edate=2024-06-15", "fjzb=sys", "xlike=房租", "xkey1=", "xkey2=", "xsort=0", "token=tk"}));

  page.PageClick(1);  // page 1 has no previous page
  EXPECT_TRUE(page.LastRequest().contains("page=1"));
  // After SetPaging(2, 4), button 3 asks for page 4.
  page.SetPaging(2, 4);
  page.PageClick(3);
  EXPECT_TRUE(page.LastRequest().contains("page=4"));

  // "金额" becomes the column jmoney. A condition with an empty value leaves xkey2 empty.
  page.SetCondition(0, "金额", ">", "100");
  page.SetCondition(1, "账户", "=", "");
  page.AdvancedSearchClick();
  EXPECT_TRUE(page.LastRequest().contains("xkey1=jmoney>!*100"));
  EXPECT_TRUE(page.LastRequest().contains("xkey2="));
  EXPECT_FALSE(page.LastRequest().join('\n').contains("xlike="));

  // While the advanced panel is open, the plain search is refused with a hint to use the panel's
  // buttons.
  page.AdvancedPanel()->show();
  page.SearchClick();
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("高级综合查询，请点下面按钮"));

  // The fixture gives no rights, so adding an entry is refused.
  page.AddClick();
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("你没有【收支记账增加权限】，请联系您的账本管理员分配权限。"));
}

TEST_F(OnlineWindows, EditorChecksThenPreparesTheSave) {
  // Right "1" lets the dialog open for a new expense. On opening it asks for the files of an empty
  // picture list.
  settings.rights = QStringList{"1"};
  Tf_peopleadd dlg(nullptr, Ctx(), "zc");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("支出记账"));
  EXPECT_EQ(dlg.SubjectLabel()->text(), QStringLiteral("支出科目"));
  EXPECT_EQ(dlg.LastRequest(), (QStringList{"s=Wcos.getfiles", "filesname=[]", "token=tk"}));

  // With only the subject filled in, the account is the first thing reported missing. After that
  // the saved amount is negated for the expense, the date defaults to today and fname comes from
  // the username.
  dlg.SetField("jleixing", "房租");
  dlg.SaveClick();
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("请输入或选择【账户】名"));
  dlg.SetField("jbank", "现金");
  dlg.SetField("jmoney", "12.5");
  dlg.SaveClick();
  const QStringList save = dlg.LastRequest();
  EXPECT_TRUE(save.contains("jmoney=-12.50"));
  EXPECT_TRUE(save.contains("jdate=2024-06-15"));
  EXPECT_TRUE(save.contains("fname=张三"));
  EXPECT_EQ(save.mid(save.size() - 3), (QStringList{"s=wjzblist.jzbinsert", "id=0", "jxmoney=0"}));
  EXPECT_TRUE(dlg.isVisible());  // nothing was stored: the dialog stays

  // Picture 0 has not been uploaded, so there is nothing to preview.
  dlg.PreviewClick(0);
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("请【上传】图片后再预览"));
}

TEST_F(OnlineWindows, PickerFiltersSelectsAndPreparesSaves) {
  // The caption "账户" becomes the list header, and "jbank" becomes the ftype of the category list
  // request.
  TF_fenlei_sel picker(nullptr, Ctx(), "账户", "jbank");
  picker.show();
  EXPECT_EQ(picker.LastRequest(), (QStringList{"s=Wfenlei.getlist", "ftype=jbank", "jzb=sys", "token=tk"}));
  EXPECT_EQ(picker.list()->horizontalHeaderItem(0)->text(), QStringLiteral("账户"));
  picker.SetNames({"1", "2", "3"}, {"现金", "银行卡", "现金袋"});
  // The keyword hides each row whose name does not contain it, so "银行卡" is hidden. Clearing the
  // keyword shows every row again.
  picker.keywordEdit()->setText("现金");
  EXPECT_FALSE(picker.list()->isRowHidden(0));
  EXPECT_TRUE(picker.list()->isRowHidden(1));
  picker.keywordEdit()->clear();
  EXPECT_FALSE(picker.list()->isRowHidden(1));

  // Saving a new name while it is empty is refused. Once typed, it is sent as an insert.
  picker.AddClick();
  picker.SaveClick();
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("请填写完整再保存"));
  picker.nameEdit()->setText("支付宝");
  picker.SaveClick();
  EXPECT_EQ(picker.LastRequest(), (QStringList{"s=Wfenlei.insert", "ftype=jbank", "jzb=sys", "fname=支付宝", "token=tk"}));
  // Editing row 1 fills in its name. The update is sent with the id given to that row by SetNames,
  // which is "2".
  picker.list()->setCurrentCell(1, 0);
  picker.EditClick();
  picker.SaveClick();
  EXPECT_EQ(picker.LastRequest(), (QStringList{"s=Wfenlei.update", "id=2", "jzb=sys", "fname=银行卡", "token=tk"}));

  // Selecting returns the current row's name and accepts the dialog.
  picker.SelectClick();
  EXPECT_EQ(picker.Result(), QStringLiteral("银行卡"));
  EXPECT_EQ(picker.result(), QDialog::Accepted);
}

}  // namespace
