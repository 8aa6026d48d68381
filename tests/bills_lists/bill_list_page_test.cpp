// The list pages driven as a user would: dates, search, sorting by the date title,
// add, edit with refresh of one row, delete with confirmation, layout and settings.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app_support.h"
#include "bills/lists/bill_list_page.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "prompt/prompt.h"
#include "lists_support.h"
#include "layout_check.h"

using namespace liststest;

namespace {

// Returns the application the widget tests need, created under this name; SetUp calls it before
// any page, QTest click or date edit is built.
QApplication* App() { return testsupport::EnsureApp("bills_lists_tests"); }

class BillListPageTest : public ::testing::Test {
 protected:
  // Each step must happen before a test opens a page, since Open passes the ini file and settings
  // to the page and the grid reads the layout file. The database is built in memory, so each test
  // starts from the same seven bills.
  void SetUp() override {
    App();
    ASSERT_TRUE(dir.isValid());
    // Column layouts saved with MenuItem1 and read back by later pages go to gridset.ini in this
    // test's temporary dir.
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Tarvexset.ini")));
    db = testsupport::MemoryDb();
    // Fills settings.setjson from the jy_sys row and sets xsort to "asc", so pages open in
    // ascending date order unless a test changes xsort first.
    LoadSettings(*db, settings);
    // Today is 2024-06-30: the lists open on 2024-05-31 .. 2024-06-30.
    AddBill(*db, {"K0", "ck", "太早商贸", "2024-05-30", "1"});
    // K1 falls on the first day of the range and is listed, so the start date is inclusive. K1 and
    // R1 share an f_txt1 text whose column is hidden at first.
    AddBill(*db, {"K1", "ck", "O'Brien 商贸", "2024-05-31", "10.5", "备注甲"});
    // K2 and K3 differ only in "50%" against "500", so a search for "50%" shows whether the
    // percent sign is matched literally or as a wildcard.
    AddBill(*db, {"K2", "ck", "打折50%公司", "2024-06-15", "20"});
    AddBill(*db, {"K3", "ck", "打折500公司", "2024-06-30", "30.25"});
    AddBill(*db, {"K4", "ck", "明天公司", "2024-07-01", "40"});
    AddBill(*db, {"R1", "rk", "O'Brien 供应", "2024-06-10", "7", "备注甲"});
    AddBill(*db, {"R2", "rk", "打折50%供应", "2024-06-11", "8"});
  }
  // Clears the layout file path set in SetUp; this runs before the temporary dir member is
  // destroyed.
  void TearDown() override { SetGridLayoutFile(QString()); }

  // Builds a page of the given class on the fixture's database, settings, ini file and recording
  // navigator, with today fixed at 2024-06-30. It then calls FormShow, which fills the grid the
  // tests read at once.
  template <class Page>
  std::unique_ptr<Page> Open() {
    const WindowContext ctx{*db, settings, ini.get(), &navigator, [] { return Today(); }};
    auto page = std::make_unique<Page>(nullptr, ctx);
    page->FormShow();
    return page;
  }

  // Returns the f_no of each grid row in display order, so expectations check both which bills are
  // listed and their order.
  static QStringList Keys(const bills::BillListPage& page) {
    QStringList keys;
    for (int r = 0; r < page.grid->RowCount(); ++r) keys << page.grid->Text(r, QStringLiteral("f_no"));
    return keys;
  }

  static void Select(bills::BillListPage& page, const char* key) {
    // A fatal assertion inside this helper returns only from the helper, not from the calling
    // test; the streamed key names the bill missing from the list.
    ASSERT_TRUE(page.grid->SelectKey(QString::fromLatin1(key))) << key;
  }

  // Records the pages a list asks to open.
  struct RecordingNavigator : Navigator {
    // One class name and caption pair per OpenPage call, in call order; the line details test
    // compares the whole vector.
    std::vector<std::pair<QString, QString>> opened;
    void OpenPage(const QString& className, const QString& caption) override {
      opened.emplace_back(className, caption);
    }
  };

  QTemporaryDir dir;
  RecordingNavigator navigator;
  std::unique_ptr<IniFile> ini;
  std::unique_ptr<Db> db;
  Tsysmain settings;
  // Tests read what the pages showed through shown, Messages() and Count(), and queue replies to
  // confirmation questions in answers.
  ScriptedPrompt prompts;
};

TEST_F(BillListPageTest, OpensOnTheLastThirtyDaysOfItsOwnSide) {
  auto ck = Open<Tf_cklistf>();
  EXPECT_EQ(ck->objectName(), QStringLiteral("Tf_cklistf"));
  EXPECT_EQ(ck->grid->objectName(), QStringLiteral("grid_cklistf"));
  EXPECT_EQ(ck->dates->date(), QDate(2024, 5, 31));
  EXPECT_EQ(ck->datee->date(), QDate(2024, 6, 30));
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K3"}));
  // On the outbound list fid carries the same value as f_id; the inbound list has no fid field at
  // all, as checked below.
  EXPECT_EQ(ck->grid->Text(0, QStringLiteral("fid")), ck->grid->Text(0, QStringLiteral("f_id")));
  EXPECT_EQ(ck->grid->CurrentRow(), 0);

  // Moving the end date lists the bill of the next day.
  ck->datee->setDate(QDate(2024, 7, 1));
  // Reloads with the new end date, so K4 of 2024-07-01 joins the list.
  ck->btn_searchClick();
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K3", "K4"}));

  auto rk = Open<Tf_rklistf>();
  EXPECT_EQ(Keys(*rk), (QStringList{"R1", "R2"}));
  EXPECT_EQ(rk->grid->Model().FieldIndex(QStringLiteral("fid")), -1);

  // The amount column sums the rows shown.
  const int money = ck->grid->ColumnOfField(QStringLiteral("f_money"));
  // With K4 included the footer sums 10.5 + 20 + 30.25 + 40 = 100.75, covering all four rows
  // shown.
  EXPECT_TRUE(ck->grid->FooterShown());
  EXPECT_EQ(ck->grid->FooterText(money), QStringLiteral("100.75"));
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BillListPageTest, KeywordSearchIsLiteralAndSideBound) {
  auto ck = Open<Tf_cklistf>();
  auto rk = Open<Tf_rklistf>();
  // Each keyword runs on both sides, and each list may hold only its own side's bills. "50%" finds
  // K2 and R2 but not K3, so % is literal. The apostrophe keyword must not break the query. Two
  // spaces act as no keyword and keep the full date range.
  struct Case {
    QString keyword;
    QStringList ck, rk;
  } cases[] = {
      {QStringLiteral("50%"), {"K2"}, {"R2"}},
      {QStringLiteral("O'Brien"), {"K1"}, {"R1"}},
      {QStringLiteral("  "), {"K1", "K2", "K3"}, {"R1", "R2"}},
      // f_txt1 is hidden: the outbound list searches every configured field, the
      // inbound list only its shown columns.
      {QStringLiteral("备注甲"), {"K1"}, {}},
  };
  // The outbound search goes through a real mouse click on btn_search, the inbound one through
  // btn_searchClick, so both ways are covered.
  for (const auto& c : cases) {
    ck->edt_search->setText(c.keyword);
    QTest::mouseClick(ck->btn_search, Qt::LeftButton);
    EXPECT_EQ(Keys(*ck), c.ck) << c.keyword.toStdString();
    rk->edt_search->setText(c.keyword);
    rk->btn_searchClick();
    EXPECT_EQ(Keys(*rk), c.rk) << c.keyword.toStdString();
  }
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BillListPageTest, DateTitleTogglesTheDirectionAndStoresIt) {
  auto ck = Open<Tf_cklistf>();
  // LoadSettings set xsort to "asc", so the page opens ascending.
  ASSERT_EQ(ck->grid->SortOrder(), Qt::AscendingOrder);
  // The keyword is typed but not searched; the result after the header click shows that it is
  // applied on that reload.
  ck->edt_search->setText(QStringLiteral("打折"));
  // Click the title of the date column.
  QHeaderView* header = ck->grid->View()->horizontalHeader();
  // The page must be shown with a real size so the header has section positions for the click to
  // land on.
  ck->resize(1200, 600);
  ck->show();
  const int col = ck->grid->ColumnOfField(QStringLiteral("f_date"));
  // x is the middle of the date section in viewport coordinates; the click's y is the header's
  // vertical middle.
  const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  // One click flips asc to desc in three places: settings.xsort, the myset/xsort entry of the ini
  // file and the grid's sort order.
  EXPECT_EQ(settings.xsort, QStringLiteral("desc"));
  EXPECT_EQ(ini->ReadString(QStringLiteral("myset"), QStringLiteral("xsort")), QStringLiteral("desc"));
  EXPECT_EQ(ck->grid->SortOrder(), Qt::DescendingOrder);
  // K3 of 2024-06-30 comes before K2 of 2024-06-15; K1 lacks the keyword.
  EXPECT_EQ(Keys(*ck), (QStringList{"K3", "K2"}));  // with the keyword of the edit

  ck->gridTitleBtnClick(QStringLiteral("f_date"));
  EXPECT_EQ(settings.xsort, QStringLiteral("asc"));
  // A second IniFile on the same path reads the value back from the file, not from the page's
  // IniFile object.
  EXPECT_EQ(IniFile(ini->Path()).ReadString(QStringLiteral("myset"), QStringLiteral("xsort")),
            QStringLiteral("asc"));
  EXPECT_EQ(Keys(*ck), (QStringList{"K2", "K3"}));

  // Other titles do not sort.
  ck->gridTitleBtnClick(QStringLiteral("f_com"));
  EXPECT_EQ(settings.xsort, QStringLiteral("asc"));

  // A page opened with "desc" starts newest first with the descending marker.
  settings.xsort = QStringLiteral("desc");
  auto again = Open<Tf_cklistf>();
  EXPECT_EQ(again->grid->SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(Keys(*again), (QStringList{"K3", "K2", "K1"}));
}

TEST_F(BillListPageTest, EditRefreshesOnlyTheEditedRow) {
  auto ck = Open<Tf_cklistf>();
  QString seenKey;
  int seenMode = -1;
  QWidget* seenOwner = nullptr;
  // The editor records its arguments and changes three bills behind the list: K2, K1 and a new K9.
  // The checks below show that only the edited row, K2, is read again.
  ck->runEditor = [&](int mode, const QString& key, QWidget* owner) {
    seenMode = mode;
    seenKey = key;
    seenOwner = owner;
    db->Exec("UPDATE jy_kuf SET f_com = '改过的客户', f_money = '99' WHERE f_no = 'K2'");
    db->Exec("UPDATE jy_kuf SET f_com = '别的改动' WHERE f_no = 'K1'");
    AddBill(*db, {"K9", "ck", "新单", "2024-06-20", "1"});
    return true;
  };
  Select(*ck, "K2");
  // Return on the grid opens the selected bill in mode 1 with its key and the page as owner.
  QTest::keyClick(ck->grid->View(), Qt::Key_Return);
  EXPECT_EQ(seenMode, 1);
  EXPECT_EQ(seenKey, QStringLiteral("K2"));
  EXPECT_EQ(seenOwner, ck.get());
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K3"}));
  // The K2 row shows the new company, while K1 keeps its old text and K9 is absent, so only one
  // row was refreshed.
  EXPECT_EQ(ck->grid->Text(1, QStringLiteral("f_com")), QStringLiteral("改过的客户"));
  EXPECT_EQ(ck->grid->Text(0, QStringLiteral("f_com")), QStringLiteral("O'Brien 商贸"));
  EXPECT_EQ(ck->grid->Text(1, QStringLiteral("fid")), ck->grid->Text(1, QStringLiteral("f_id")));
  // The footer is summed again with K2's new amount: 10.5 + 99 + 30.25 = 139.75.
  EXPECT_EQ(ck->grid->FooterText(ck->grid->ColumnOfField(QStringLiteral("f_money"))), QStringLiteral("139.75"));

  // Cancelled editor: nothing is read again.
  db->Exec("UPDATE jy_kuf SET f_com = '不应出现' WHERE f_no = 'K2'");
  ck->runEditor = [](int, const QString&, QWidget*) { return false; };
  // The editor returns false, so the row keeps the text read after the previous edit.
  ck->btn_editClick();
  EXPECT_EQ(ck->grid->Text(1, QStringLiteral("f_com")), QStringLiteral("改过的客户"));

  // An editor that fails is reported; the list stays.
  ck->runEditor = [](int, const QString&, QWidget*) -> bool { throw std::runtime_error("坏了"); };
  ck->btn_editClick();
  EXPECT_EQ(prompts.Messages().value(0), QStringLiteral("编辑记录失败: 坏了"));
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K3"}));
}

TEST_F(BillListPageTest, AddReloadsWithTheSidesKeyword) {
  auto ck = Open<Tf_cklistf>();
  auto rk = Open<Tf_rklistf>();
  std::vector<std::pair<int, QWidget*>> calls;
  // Builds an editor for each side. It checks that add mode passes an empty key, records mode and
  // owner, and inserts one new bill of that side dated 2024-06-29.
  auto editor = [&](const char* no, const char* type) {
    return [&, no, type](int mode, const QString& key, QWidget* owner) {
      EXPECT_TRUE(key.isEmpty());
      calls.push_back({mode, owner});
      AddBill(*db, {no, type, "新增", "2024-06-29", "1"});
      return true;
    };
  };
  ck->runEditor = editor("K8", "ck");
  rk->runEditor = editor("R8", "rk");
  // Both sides first search "50%", so before the add each list shows only K2 or R2.
  ck->edt_search->setText(QStringLiteral("50%"));
  rk->edt_search->setText(QStringLiteral("50%"));
  ck->btn_searchClick();
  rk->btn_searchClick();

  QTest::mouseClick(ck->btn_add, Qt::LeftButton);
  rk->btn_addClick();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(0, static_cast<QWidget*>(ck.get())));
  // Both calls use mode 0; the outbound page passes itself as owner, the inbound one passes
  // nullptr.
  EXPECT_EQ(calls[1], std::make_pair(0, static_cast<QWidget*>(nullptr)));
  // The outbound list reloads without its keyword (which stays in the edit).
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K8", "K3"}));
  EXPECT_EQ(ck->edt_search->text(), QStringLiteral("50%"));
  // The inbound list reloads with its keyword: R8's company "新增" lacks "50%", so only R2 stays.
  EXPECT_EQ(Keys(*rk), QStringList{"R2"});
}

TEST_F(BillListPageTest, DeleteAsksAndRemovesTheBillWithItsLines) {
  auto ck = Open<Tf_cklistf>();
  // The keyword narrows the list to K2 and K3.
  ck->edt_search->setText(QStringLiteral("打折"));
  ck->btn_searchClick();
  Select(*ck, "K2");

  // The first reply is "no", so the Delete key must ask once and delete nothing.
  prompts.answers = {false};
  QTest::keyClick(ck->grid->View(), Qt::Key_Delete);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("question"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("确定要删除选中的记录吗?"));
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("确认"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_no = 'K2'"), 1);

  const int money = ck->grid->ColumnOfField(QStringLiteral("f_money"));
  // Before the delete the footer is 20 + 30.25 = 50.25; afterwards only K3's 30.25 remains.
  EXPECT_EQ(ck->grid->FooterText(money), QStringLiteral("50.25"));
  prompts.answers = {true};
  ck->btn_deleteClick();
  EXPECT_EQ(ck->grid->FooterText(money), QStringLiteral("30.25"));
  // The selection moves to the row after the deleted one.
  EXPECT_EQ(ck->grid->CurrentKey(), QStringLiteral("K3"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_no = 'K2'"), 0);
  // AddBill gave K2 two lines in jy_kus; both go with the bill.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kus WHERE s_fno = 'K2'"), 0);
  // Only the deleted bill leaves the list; the search shown stays as it was.
  EXPECT_EQ(Keys(*ck), (QStringList{"K3"}));
  EXPECT_EQ(ck->edt_search->text(), QStringLiteral("打折"));

  // A failing delete changes nothing and says why; the list stays as it was.
  db->Exec("CREATE TRIGGER keep BEFORE DELETE ON jy_kus BEGIN SELECT RAISE(ABORT, 'locked'); END");
  Select(*ck, "K3");
  prompts.answers = {true};
  ck->btn_deleteClick();
  // RAISE(ABORT) reports as SQLITE_CONSTRAINT, so the text is the prefix, the cause text for that
  // code, a newline and the trigger's message, shown exactly once.
  EXPECT_EQ(prompts.Count(QStringLiteral("删除记录失败: ") + DbErrorCause(SQLITE_CONSTRAINT) + QStringLiteral("\nlocked")), 1);
  // K3's bill row and both its lines remain, so the failed line delete leaves the whole bill in
  // the database.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_no = 'K3'"), 1);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kus WHERE s_fno = 'K3'"), 2);
  EXPECT_EQ(Keys(*ck), (QStringList{"K3"}));
}

TEST_F(BillListPageTest, EmptyListAsksForARecord) {
  auto rk = Open<Tf_rklistf>();
  // No inbound bill falls in these two days of January 2020, so the grid is empty.
  rk->dates->setDate(QDate(2020, 1, 1));
  rk->datee->setDate(QDate(2020, 1, 2));
  rk->btn_searchClick();
  ASSERT_EQ(rk->grid->RowCount(), 0);
  bool opened = false;
  // The editor would set opened; with no row to act on it must never be called.
  rk->runEditor = [&](int, const QString&, QWidget*) { return opened = true; };
  rk->btn_editClick();
  rk->btn_deleteClick();
  EXPECT_FALSE(opened);
  // Edit and delete each show their own message, in that order.
  EXPECT_EQ(prompts.Messages(), (QStringList{"请先选择要编辑的记录", "请先选择要删除的记录"}));
}

// Appends a hidden outbound title whose name is not a plain column name. The first load still
// lists K1 to K3. The keyword search, which on this side covers every configured field, fails with
// one message under the side's error prefix, and the rows stay.
TEST_F(BillListPageTest, BadSearchColumnShowsTheSidesErrorAndKeepsTheList) {
  (*settings.setjson)["cktitles"].push_back(
      {{"title", "坏"}, {"name", "f_com\" OR 1=1 --"}, {"visible", false}, {"width", 80}, {"isheji", false}});
  auto ck = Open<Tf_cklistf>();
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K3"}));
  ck->edt_search->setText(QStringLiteral("O'Brien"));
  ck->btn_searchClick();
  ASSERT_EQ(prompts.Messages().size(), 1);
  EXPECT_TRUE(prompts.Messages()[0].startsWith(QStringLiteral("搜索数据时发生错误: "))) << prompts.Messages()[0].toStdString();
  EXPECT_EQ(Keys(*ck), (QStringList{"K1", "K2", "K3"}));
}

TEST_F(BillListPageTest, CaptionDialogRebuildsColumnsAndLayoutIsSaved) {
  auto rk = Open<Tf_rklistf>();
  // The dialog edits setjson directly: it makes f_txt1 visible under a new title and returns true
  // to report a change.
  rk->runFieldConfig = [&] {
    for (auto& e : (*settings.setjson)["rktitles"])
      if (e["name"] == "f_txt1") e["visible"] = true, e["title"] = "备注";
    return true;
  };
  // Triggering MenuItem4 runs the dialog, rebuilds the columns from setjson and confirms with one
  // message.
  rk->MenuItem4->trigger();
  EXPECT_EQ(prompts.Messages(), QStringList{"字段配置已更新，界面已刷新！"});
  const int txt1 = rk->grid->ColumnOfField(QStringLiteral("f_txt1"));
  EXPECT_TRUE(rk->grid->IsColumnVisible(txt1));
  EXPECT_EQ(rk->grid->Caption(txt1), QStringLiteral("备注"));
  // The newly shown column is searched now.
  rk->edt_search->setText(QStringLiteral("备注甲"));
  rk->btn_searchClick();
  // R1's f_txt1 holds the keyword; before the column was shown, the inbound search found nothing
  // for it.
  EXPECT_EQ(Keys(*rk), QStringList{"R1"});

  // A cancelled dialog changes nothing and says nothing.
  prompts.shown.clear();
  // A false return leaves the columns unchanged and shows no message.
  rk->runFieldConfig = [] { return false; };
  rk->MenuItem4Click();
  EXPECT_TRUE(prompts.shown.empty());

  // The layout is saved in "gridset" and restored by the other side's page too.
  const int com = rk->grid->ColumnOfField(QStringLiteral("f_com"));
  // The width is set on the inbound grid and saved with MenuItem1, which shows a help text first
  // and then the success message.
  rk->grid->SetColumnWidth(com, 333);
  rk->MenuItem1->trigger();
  ASSERT_EQ(prompts.Messages().size(), 2);
  EXPECT_TRUE(prompts.Messages()[0].startsWith(QStringLiteral("1、表格上的标题栏可以拉宽和拉窄调")));
  EXPECT_EQ(prompts.Messages()[1], QStringLiteral("表格布局保存成功"));
  auto ck = Open<Tf_cklistf>();
  // The outbound page opened afterwards reads the f_com width from the same gridset file.
  EXPECT_EQ(ck->grid->ColumnWidth(ck->grid->ColumnOfField(QStringLiteral("f_com"))), 333);

  // The hidden button only says it is not there yet.
  prompts.shown.clear();
  ck->btn_field_configClick();
  EXPECT_EQ(prompts.Messages(), QStringList{"字段配置功能待实现"});
  // The handler can be called, but the button itself stays hidden.
  EXPECT_FALSE(ck->btn_field_config->isVisible());
}

TEST_F(BillListPageTest, LongBillNumbersShowWholeAtEveryTextSizeUnlessTheUserSavedAWidth) {
  // These numbers are longer than the seeded ones; AddBill stores each in f_number as "N" plus the
  // key.
  AddBill(*db, {"CK20240620-000123", "ck", "长单号", "2024-06-20", "1"});
  AddBill(*db, {"RK20240620-000123", "rk", "长单号", "2024-06-20", "1"});
  // Each of the three bei values is tried on both sides, and GridFaults must report nothing for
  // the rows loaded.
  for (double bei : {0.8, 1.0, 1.2}) {
    settings.bei = bei;
    for (const bool outbound : {true, false}) {
      SCOPED_TRACE(testing::Message() << bei << (outbound ? " ck" : " rk"));
      std::unique_ptr<bills::BillListPage> page;
      if (outbound)
        page = Open<Tf_cklistf>();
      else
        page = Open<Tf_rklistf>();
      const ListGrid& g = *page->grid;
      ASSERT_GT(g.RowCount(), 0);
      const QStringList faults = layoutcheck::GridFaults(g.View(), g.RowCount());
      EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    }
  }

  // A width the user saved stays, even when it cuts the number.
  settings.bei = 1.0;
  // A saved f_number entry with width 60 wins over fitting the longest number, both on open and
  // after a reload by search.
  IniFile(dir.filePath(QStringLiteral("gridset.ini")))
      .WriteString(QStringLiteral("gridset"), QStringLiteral("f_number"), QStringLiteral("2,60"));
  auto ck = Open<Tf_cklistf>();
  EXPECT_EQ(ck->grid->ColumnWidth(ck->grid->ColumnOfField(QStringLiteral("f_number"))), 60);
  ck->btn_searchClick();
  EXPECT_EQ(ck->grid->ColumnWidth(ck->grid->ColumnOfField(QStringLiteral("f_number"))), 60);
}

TEST_F(BillListPageTest, LineDetailsOpenThroughTheNavigatorForTheSide) {
  auto ck = Open<Tf_cklistf>();
  auto rk = Open<Tf_rklistf>();
  EXPECT_EQ(ck->MenuItem3->text(), QStringLiteral("查询出库明细"));
  // The two sides label the menu item differently; the captions sent to the navigator are checked
  // below.
  EXPECT_EQ(rk->MenuItem3->text(), QStringLiteral("入库明细查询"));
  ck->MenuItem3->trigger();
  rk->MenuItem3->trigger();
  using Opened = std::vector<std::pair<QString, QString>>;
  // The ck page opens Tf_cklists and the rk page Tf_rklists, each with its own caption, in trigger
  // order.
  EXPECT_EQ(navigator.opened, (Opened{{QStringLiteral("Tf_cklists"), QStringLiteral("出库明细查询")},
                                      {QStringLiteral("Tf_rklists"), QStringLiteral("入库明细查询")}}));

  // Without a navigator the link does nothing.
  Tf_cklistf alone(nullptr, WindowContext{*db, settings, nullptr, nullptr, {}});
  alone.MenuItem3Click();
  // The count stays 2: nothing reached the fixture's navigator, and no message was shown.
  EXPECT_EQ(navigator.opened.size(), 2u);
  EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
