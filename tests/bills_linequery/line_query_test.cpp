// The line queries: their statement over v_kuall and the pages driven as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>

#include "../app_support.h"
#include "../bills_stock/stock_support.h"
#include "bills/linequery/line_query_page.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "layout_check.h"

using namespace bills;
using namespace stocktest;

namespace {

// Gives each test a temporary directory for the grid layout and ini files, an in-memory database
// with the settings loaded from it, and six lines spread around the page's default date range.
class LineQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("bills_linequery_tests");
    ASSERT_TRUE(dir.isValid());
    // Grid layouts are written into the temporary directory; TearDown points them back at an empty
    // path.
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Tarvexset.ini")));
    db = testsupport::MemoryDb();
    LoadSettings(*db, settings);
    // Today is 2024-06-30: the pages open on 2024-05-31 .. 2024-06-30.
    AddLine(*db, {"C0", "ck", "2024-05-30", "太早", "1", "", "1", "甲公司"});
    AddLine(*db, {"C1", "ck", "2024-05-31", "螺丝", "2", "打折50%", "20", "O'Brien"});
    AddLine(*db, {"C1", "ck", "2024-05-31", "螺母", "3", "", "30", "O'Brien"});
    // The time of day on the last date shows the end date covers the whole day.
    AddLine(*db, {"C2", "ck", "2024-06-30 17:45", "垫片", "4", "打折500", "40.5", "乙公司"});
    AddLine(*db, {"C3", "ck", "2024-07-01", "明天", "5", "", "50", "乙公司"});
    // The only inbound line. It shares product and partner with C1, so each side must filter by
    // its own kind.
    AddLine(*db, {"R1", "rk", "2024-06-10", "螺丝", "6", "打折50%", "60", "O'Brien"});
  }
  void TearDown() override { SetGridLayoutFile(QString()); }

  template <class Page>
  std::unique_ptr<Page> Open() {
    // Today is fixed, so the range the page opens with is the same on every run.
    const WindowContext ctx{*db, settings, ini.get(), &navigator, [] { return QDate(2024, 6, 30); }};
    auto page = std::make_unique<Page>(nullptr, ctx);
    page->FormShow();
    return page;
  }

  // Product names of the grid rows in shown order; the comparisons check order as well as content.
  static QStringList Products(const LineQueryPage& page) {
    QStringList out;
    for (int r = 0; r < page.grid->RowCount(); ++r) out << page.grid->Text(r, QStringLiteral("s_spname"));
    return out;
  }

  // Clicks the search button as a user would, and the grid is replaced by the new result.
  static void Search(LineQueryPage& page, const QString& keyword) {
    page.edt_search->setText(keyword);
    QTest::mouseClick(page.btn_search, Qt::LeftButton);
  }

  // Records the page class and caption asked for instead of opening anything.
  struct RecordingNavigator : Navigator {
    std::vector<std::pair<QString, QString>> opened;
    void OpenPage(const QString& className, const QString& caption) override {
      opened.emplace_back(className, caption);
    }
  };

  QTemporaryDir dir;
  std::unique_ptr<IniFile> ini;
  std::unique_ptr<Db> db;
  Tsysmain settings;
  RecordingNavigator navigator;
  ScriptedPrompt prompts;
};

TEST_F(LineQueryTest, EachSideShowsItsLinesWithinInclusiveDates) {
  auto out = Open<Tf_cklists>();
  // The first day and the last day (with a time of day) are in; the days around not.
  EXPECT_EQ(Products(*out), (QStringList{"螺丝", "螺母", "垫片"}));
  auto in = Open<Tf_rklists>();
  EXPECT_EQ(Products(*in), QStringList{"螺丝"});

  // Moving the end date to 2024-07-01 and searching again brings in 明天.
  out->datee->setDate(QDate(2024, 7, 1));
  QTest::mouseClick(out->btn_search, Qt::LeftButton);
  EXPECT_EQ(Products(*out), (QStringList{"螺丝", "螺母", "垫片", "明天"}));
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(LineQueryTest, KeywordSearchesTheShownColumnsLiterally) {
  // Making s_txt1 visible also makes it searchable, which the "50%" case needs.
  Entry(settings, "s_txt1")["visible"] = true;
  auto out = Open<Tf_cklists>();
  auto in = Open<Tf_rklists>();
  // "N C2" finds nothing while "NC2" finds C2's line, so the keyword is matched as one string and
  // not split at blanks.
  const struct {
    const char* keyword;
    QStringList outbound, inbound;
  } cases[] = {
      {"O'Brien", {"螺丝", "螺母"}, {"螺丝"}},           // partner, with a quote
      {"50%", {"螺丝"}, {"螺丝"}},                       // "%" is no wildcard
      {"N C2", {}, {}},                                  // no column holds it
      {"NC2", {"垫片"}, {}},                             // bill number
      {"螺母", {"螺母"}, {}},                            // product
      {"40.5", {"垫片"}, {}},                            // amount
      {"06-10", {}, {}},                                 // date text on the outbound side only
      {"05-31", {"螺丝", "螺母"}, {}},
      {"2024-06-10", {}, {}},
      {"   ", {"螺丝", "螺母", "垫片"}, {"螺丝"}},         // blanks: no keyword
  };
  // Each keyword goes to both pages, and every search replaces the previous result.
  for (const auto& c : cases) {
    Search(*out, QString::fromUtf8(c.keyword));
    Search(*in, QString::fromUtf8(c.keyword));
    EXPECT_EQ(Products(*out), c.outbound) << c.keyword;
    EXPECT_EQ(Products(*in), c.inbound) << c.keyword;
  }
  // Matches the start of C2's stored "2024-06-30 17:45", so the date is matched as a substring.
  Search(*out, QStringLiteral("2024-06-30"));
  EXPECT_EQ(Products(*out), QStringList{"垫片"});
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(LineQueryTest, ReadsOnlyTheShownColumnsAndTheKeys) {
  auto out = Open<Tf_cklists>();
  std::vector<std::string> fields = out->grid->Model().Fields();
  // Sorted because only the set of fields is asserted, not their order.
  std::sort(fields.begin(), fields.end());
  // The delivered configuration shows name, quantity, price and amount.
  EXPECT_EQ(fields, (std::vector<std::string>{"f_com", "f_date", "f_no", "f_number", "s_id", "s_money", "s_number",
                                              "s_price", "s_spname"}));
  // A shown quantity or amount is summed with two decimals.
  EXPECT_EQ(out->grid->FooterText(out->grid->ColumnOfField(QStringLiteral("s_money"))), "90.50");
  // The quantity's sum keeps the plain number format; the date column names the row.
  const QString quantity = out->grid->FooterText(out->grid->ColumnOfField(QStringLiteral("s_number")));
  // The quantity total, 2 + 3 + 4 over the same lines, is checked only for its format.
  EXPECT_FALSE(quantity.isEmpty());
  EXPECT_FALSE(quantity.endsWith(QStringLiteral(".00"))) << quantity.toStdString();
  EXPECT_EQ(out->grid->FooterText(out->grid->ColumnOfField(QStringLiteral("f_date"))), QString::fromUtf8("合计"));

  // Showing a field after a configuration change reads it too.
  Entry(settings, "s_txt1")["visible"] = true;
  // Showing the page again rebuilds its columns and fields from the current settings.
  out->FormShow();
  EXPECT_NE(std::find(out->grid->Model().Fields().begin(), out->grid->Model().Fields().end(), "s_txt1"),
            out->grid->Model().Fields().end());
}

TEST_F(LineQueryTest, ConfiguredColumnTheViewLacksIsRefused) {
  Entry(settings, "s_txt1")["visible"] = true;
  // A configured name with a quote and trailing SQL that v_kuall lacks is refused before any rows
  // are read: one prompt and an empty grid.
  Entry(settings, "s_txt1")["name"] = "s_txt1\" FROM jy_sys; --";
  auto out = Open<Tf_cklists>();
  ASSERT_EQ(prompts.Messages().size(), 1);
  EXPECT_TRUE(prompts.Messages()[0].startsWith(QString::fromUtf8("搜索数据失败：无效的查询字段：")));
  EXPECT_EQ(out->grid->RowCount(), 0);
}

TEST_F(LineQueryTest, DateTitleTogglesTheSharedSortAndMenuLeadsBack) {
  auto out = Open<Tf_cklists>();
  ASSERT_EQ(Products(*out).first(), "螺丝");
  // The date header flips xsort from asc to desc. The value is kept in settings and in the ini's
  // myset/xsort, and the rows are queried again in the new order.
  out->gridTitleBtnClick(QStringLiteral("f_date"));
  EXPECT_EQ(settings.xsort, "desc");
  EXPECT_EQ(ini->ReadString(QStringLiteral("myset"), QStringLiteral("xsort"), QString()), "desc");
  EXPECT_EQ(Products(*out), (QStringList{"垫片", "螺母", "螺丝"}));
  out->gridTitleBtnClick(QStringLiteral("f_com"));  // only the date sorts
  EXPECT_EQ(settings.xsort, "desc");
  out->gridTitleBtnClick(QStringLiteral("f_date"));
  EXPECT_EQ(settings.xsort, "asc");

  // Each side's menu item asks the navigator for its own bill query page and caption; nothing
  // opens here.
  out->MenuItem3->trigger();
  auto in = Open<Tf_rklists>();
  in->MenuItem3->trigger();
  ASSERT_EQ(navigator.opened.size(), 2u);
  EXPECT_EQ(navigator.opened[0], std::make_pair(QStringLiteral("Tf_cklistf"), QString::fromUtf8("出库单查询")));
  EXPECT_EQ(navigator.opened[1], std::make_pair(QStringLiteral("Tf_rklistf"), QString::fromUtf8("入库单查询")));
}

TEST_F(LineQueryTest, AtTheLargestTextColumnsTakeTheFactorAndDatesAndNumbersShowWhole) {
  // A long bill number, so the f_number column must fit the widest text.
  AddLine(*db, {"CK20240620-000123", "ck", "2024-06-20", "长单号", "1", "", "1", "丙公司"});
  // Base widths 150 for f_com and 120 for s_money are expected to come out as ScaleRound of those
  // widths times bei 1.2.
  settings.bei = 1.2;
  settings.fontsize = 28;
  auto page = Open<Tf_cklists>();
  // Built when the page is shown, after it was scaled: still at the factor.
  const ListGrid& g = *page->grid;
  EXPECT_EQ(g.ColumnWidth(g.ColumnOfField(QStringLiteral("f_com"))), ScaleRound(150 * 1.2));
  EXPECT_EQ(g.ColumnWidth(g.ColumnOfField(QStringLiteral("s_money"))), ScaleRound(120 * 1.2));
  ASSERT_GT(g.RowCount(), 0);
  QStringList faults;
  // Every cell of f_date and f_number must fit its column when measured in the view's own font.
  for (const char* field : {"f_date", "f_number"}) {
    const int col = g.ColumnOfField(QString::fromLatin1(field));
    const QFontMetrics fm(g.View()->font());
    for (int r = 0; r < g.RowCount(); ++r)
      if (fm.horizontalAdvance(g.CellText(r, col)) > g.ColumnWidth(col))
        faults << g.CellText(r, col);
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
  // The layout check of the grid view must also report no faults.
  const QStringList titles = layoutcheck::GridFaults(g.View());
  EXPECT_TRUE(titles.isEmpty()) << titles.join(QStringLiteral("; ")).toStdString();
}

TEST(LineColumns, TwinsDifferAsTheirSidesSay) {
  const TFieldConfigArray stitles{{"商品", "s_spname", false, 80, false, "商品", false},
                                  {"数量", "s_number", true, 50, false, "数量", false},
                                  {"金额", "s_money", false, 50, true, "金额", false}};
  const auto out = LineColumns(OutboundLineSide(), stitles);
  const auto in = LineColumns(InboundLineSide(), stitles);
  // The same three settings give seven outbound columns and six inbound. The outbound side adds a
  // hidden s_id at index 1.
  ASSERT_EQ(out.size(), 7u);
  ASSERT_EQ(in.size(), 6u);
  EXPECT_EQ(out[1].field, "s_id");
  EXPECT_FALSE(out[1].visible);
  EXPECT_EQ(out[2].caption, QString::fromUtf8("客户"));
  EXPECT_EQ(in[1].caption, QString::fromUtf8("供应商"));
  EXPECT_TRUE(in[3].visible);   // the product name always shows
  // The shown quantity takes width 120 instead of its configured 50.
  EXPECT_EQ(in[4].width, 120);  // a shown quantity is wider and summed
  EXPECT_TRUE(in[4].sum);
  EXPECT_FALSE(in[5].sum);      // a hidden amount is not
}

}  // namespace
