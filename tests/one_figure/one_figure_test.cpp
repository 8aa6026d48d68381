// One amount, one figure: a bill's lines made through the editor's logic, saved, and
// read back by the editor, the bill list, the line query, the grouped statistics, the
// stock statistics and the print library's paging all name the same figures.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "../core/test_support.h"
#include "../printlib_render/render_support.h"
#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "bills/editor/bill_logic.h"
#include "bills/editor/editor_windows.h"
#include "bills/linequery/line_query_page.h"
#include "bills/lists/bill_list_page.h"
#include "bills/stats/tf_tongji.h"
#include "bills/stock/tf_kucun.h"
#include "common/decimal_sum.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "printlib/helpers/qor_print.h"
#include "prompt/prompt.h"

using namespace bills;

namespace {

struct Priced {
  QString number, price;
};

// A printed bill: the amount column's cells, the page subtotals, the total, the capitals.
struct Printed {
  QStringList cells, subtotals;
  QString total, capitals;
  int pages = 0;
};

class OneFigure : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("one_figure_tests");
    ASSERT_TRUE(dir.isValid());
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Tarvexset.ini")));
    Reset();
  }
  void TearDown() override {
    SetGridLayoutFile(QString());
    ResetBillEditorWindows();
  }

  void Reset() {
    db = testsupport::MemoryDb();
    settings.setjson =
        ojson::parse(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
    settings.xsort = QStringLiteral("asc");
  }

  // Lines as the editor's grid takes them (product, quantity, price, then the amount
  // worked out), the header total as the editor writes it, saved as the editor saves.
  QString SaveThroughEditor(const std::vector<Priced>& lines, QString* editorTotal) {
    BillDocument doc(OutboundSide());
    doc.lines.Define(ReadFieldConfig(settings.setjson, "stitles"));
    for (size_t i = 0; i < lines.size(); ++i) {
      const int r = doc.lines.AppendBlank();
      doc.lines.SetValue(r, QStringLiteral("s_spname"), U("货品") + QString::number(i % 7));
      doc.lines.SetValue(r, QStringLiteral("s_number"), lines[i].number);
      doc.lines.SetValue(r, QStringLiteral("s_price"), lines[i].price);
      doc.lines.UpdateAmount(r);
    }
    *editorTotal = doc.lines.Total();
    doc.header = {{QStringLiteral("f_number"), QStringLiteral("CK001")},
                  {QStringLiteral("f_com"), U("甲公司")},
                  {QStringLiteral("f_date"), QStringLiteral("2024-06-15")},
                  {QStringLiteral("f_money"), *editorTotal}};
    const SaveResult r = doc.Save(*db);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return r.key;
  }

  WindowContext Context() { return WindowContext{*db, settings, ini.get(), nullptr, [] { return QDate(2024, 6, 30); }}; }

  QString ReloadedEditorTotal(const QString& key) {
    BillDocument doc(OutboundSide());
    doc.lines.Define(ReadFieldConfig(settings.setjson, "stitles"));
    doc.EditMode = 1;
    doc.EditKey = key;
    EXPECT_TRUE(doc.Load(*db));
    return doc.lines.Total();
  }

  QString BillListFooter() {
    Tf_cklistf page(nullptr, Context());
    page.FormShow();
    return page.grid->FooterText(page.grid->ColumnOfField(QStringLiteral("f_money")));
  }

  QString LineQueryFooter(const char* field) {
    Tf_cklists page(nullptr, Context());
    page.FormShow();
    return page.grid->FooterText(page.grid->ColumnOfField(QString::fromLatin1(field)));
  }

  // The grouped statistics' footer of field under each grouping.
  QStringList StatisticFooters(const char* field) {
    Tf_cktongji page(nullptr, Context());
    page.show();
    QStringList out;
    for (const QStringList& items :
         {QStringList{U("f_com - 客户名称")}, QStringList{QStringLiteral("s_spname - ") + U("商品名称")},
          QStringList{QStringLiteral("strftime('%Y-%m', f_date) - ") + U("按月分组"), U("f_com - 客户名称")}}) {
      page.ApplyGroupQuery(items, QString());
      const ListGrid& grid = *page.Grid();
      EXPECT_GT(grid.RowCount(), 0) << items.join(',').toStdString();
      out << grid.FooterText(grid.ColumnOfField(QString::fromLatin1(field)));
    }
    return out;
  }

  QString StoredTotal(const QString& key) {
    SQLite::Statement q(db->raw(), "SELECT f_money FROM jy_kuf WHERE f_no = ?");
    q.bind(1, key.toStdString());
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
  }

  // The saved bill's print data through a table of rowsPerPage rows (header, lines,
  // page subtotal) with the total and its capitals, as the preview pages it. Built
  // twice: a refreshed preview prints the same.
  Printed Print(const QString& key, int rowsPerPage) {
    const BillPrintData data = BuildBillPrintData(*db, settings, OutboundSide(), key);
    TqorPrint print(QStringLiteral("出库单"), QString());
    EXPECT_TRUE(LoadJsonArrayToGrid(print, QString::fromStdString(data.detail), QStringLiteral("子表")));
    TprintScene s(QStringLiteral("出库单"), 210, 297);
    TptGrid* g = rendertest::PlaceTable(s, QRectF(5, 5, 100, 250), rowsPerPage);
    g->Columns(0).Field = g->Columns(0).Caption = U("商品名称");
    g->Columns(1).Field = g->Columns(1).Caption = U("金额");
    g->Columns(1).Precision = 2;
    g->ShowSum = g->ShowTotal = g->ShowDaxie = true;
    g->DaxieText = U("金额");
    Printed out;
    for (int pass = 0; pass < 2; ++pass) {
      const PrintDocument doc = BuildPrintDocument(s);
      Printed p;
      p.pages = doc.PageCount;
      for (int page = 0; page < doc.PageCount; ++page) {
        QString upper;
        for (const TGridBand& b : TableBandsInCell(*g, doc.Items[0], page, &upper)) {
          if (b.kind == TGridBand::Kind::Data) p.cells << b.texts[1];
          if (b.kind == TGridBand::Kind::Subtotal) p.subtotals << b.texts[1];
          if (b.kind == TGridBand::Kind::Total) p.total = b.texts[1];
        }
        if (!upper.isEmpty()) p.capitals = upper;
      }
      if (pass == 1) {
        EXPECT_EQ(p.total, out.total) << "the second build";
        EXPECT_EQ(p.capitals, out.capitals) << "the second build";
      }
      out = p;
    }
    return out;
  }

  static QString SumOf(const QStringList& texts) {
    common::DecimalSum s;
    for (const QString& t : texts) s.Add(t.toStdString());
    return QString::fromStdString(s.Money());
  }

  static QString Capitals(const QString& total) {
    return QStringLiteral("合计大写:") + MoneyToChineseUpper(total.toDouble());
  }

  QTemporaryDir dir;
  std::unique_ptr<IniFile> ini;
  std::unique_ptr<Db> db;
  Tsysmain settings;
  ScriptedPrompt prompts;
};

// Fen of quantity x price for a whole quantity and a price in thousandths, halves away
// from zero, in integers: the oracle of an 80-line bill.
long long FenOf(long long quantity, long long priceThousandths) {
  const long long tenthsOfFen = quantity * priceThousandths;
  return tenthsOfFen >= 0 ? (tenthsOfFen + 5) / 10 : -((-tenthsOfFen + 5) / 10);
}

QString FenText(long long fen) {
  return QStringLiteral("%1%2.%3")
      .arg(fen < 0 ? "-" : "")
      .arg(std::llabs(fen) / 100)
      .arg(std::llabs(fen) % 100, 2, 10, QLatin1Char('0'));
}

TEST_F(OneFigure, ABillOfHalfWayAmountsHasOneTotalEverywhere) {
  std::vector<Priced> eighty;
  long long eightyFen = 0;
  for (int k = 1; k <= 80; ++k) {
    // Prices in thousandths ending in 5: every odd quantity gives a half fen.
    const long long quantity = k % 5 + 1, price = (k * 7919) % 2000 * 10 + 5;
    eighty.push_back({QString::number(quantity),
                      QStringLiteral("%1.%2").arg(price / 1000).arg(price % 1000, 3, 10, QLatin1Char('0'))});
    eightyFen += FenOf(quantity, price);
  }
  const struct Case {
    const char* name;
    std::vector<Priced> lines;
    QStringList amounts;  // the stored line amounts; empty: not listed
    QString total;
  } cases[] = {
      {"six half-way prices",
       {{"1", "1.005"}, {"1", "1.005"}, {"1", "2.675"}, {"1", "0.125"}, {"1", "1.115"}, {"1", "8.345"}},
       {"1.01", "1.01", "2.68", "0.13", "1.12", "8.35"},
       QStringLiteral("14.30")},
      {"products on the half",
       {{"3", "2.335"}, {"7", "0.145"}, {"0.3", "3.335"}, {"2.5", "4.005"}, {"-1", "1.005"}},
       {"7.01", "1.02", "1.00", "10.01", "-1.01"},
       QStringLiteral("18.03")},
      {"eighty lines over pages", eighty, {}, FenText(eightyFen)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    QString editor;
    const QString key = SaveThroughEditor(c.lines, &editor);
    EXPECT_EQ(editor, c.total);
    EXPECT_EQ(StoredTotal(key), c.total);
    EXPECT_EQ(ReloadedEditorTotal(key), c.total);
    if (!c.amounts.isEmpty()) {
      SQLite::Statement q(db->raw(), "SELECT s_money FROM jy_kus ORDER BY s_id");
      QStringList stored;
      while (q.executeStep()) stored << QString::fromStdString(q.getColumn(0).getString());
      EXPECT_EQ(stored, c.amounts);
    }
    EXPECT_EQ(BillListFooter(), c.total);
    EXPECT_EQ(LineQueryFooter("s_money"), c.total);
    EXPECT_EQ(StatisticFooters("s_money"), QStringList(3, c.total));

    const Printed printed = Print(key, 10);
    EXPECT_EQ(printed.total, c.total);
    EXPECT_EQ(printed.capitals, Capitals(c.total));
    EXPECT_EQ(SumOf(printed.subtotals), c.total);
    if (!c.amounts.isEmpty()) {
      EXPECT_EQ(printed.cells, c.amounts);
    }
    EXPECT_EQ(printed.pages, static_cast<int>(c.lines.size() + 1 + 7) / 8) << "8 lines a page, then the total";
  }
  // The statistics page says once per database that it set up its settings store.
  for (const auto& shown : prompts.shown)
    if (shown.text != U("信息：未找到自定义设置，已创建新的设置存储。")) ADD_FAILURE() << shown.text.toStdString();
}

TEST_F(OneFigure, TheIssuesBillPrintsFourteenYuanThirtyInFiguresAndCapitals) {
  QString editor;
  const QString key = SaveThroughEditor(
      {{"1", "1.005"}, {"1", "1.005"}, {"1", "2.675"}, {"1", "0.125"}, {"1", "1.115"}, {"1", "8.345"}}, &editor);
  const Printed printed = Print(key, 10);
  EXPECT_EQ(printed.total, QStringLiteral("14.30"));
  EXPECT_EQ(printed.capitals, U("合计大写:壹拾肆元叁角整"));
}

// A bill stored with amounts of more decimals than the fen (written before amounts were
// money, or by another program) keeps the total the program shows for it: the print's
// 合计 and capitals are its exact sum rounded once, like the editor's, the list's and
// the statistics'. Its printed lines are rounded each, and a page subtotal adds the
// lines printed above it, so those may differ from the total by the fen lost in rounding.
TEST_F(OneFigure, ABillOfUnroundedStoredAmountsPrintsTheTotalTheProgramShows) {
  db->Exec(
      "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
      "VALUES ('OLD', 'CK009', 'ck', '甲公司', '2024-06-15', '14.27')");
  for (const char* m : {"1.005", "1.005", "2.675", "0.125", "1.115", "8.345"}) {
    SQLite::Statement q(db->raw(),
                        "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) "
                        "VALUES ('OLD', 'ck', '货品', '1', ?, ?)");
    q.bind(1, m);
    q.bind(2, m);
    q.exec();
  }
  const QString total = QStringLiteral("14.27");
  EXPECT_EQ(ReloadedEditorTotal(QStringLiteral("OLD")), total);
  EXPECT_EQ(BillListFooter(), total);
  EXPECT_EQ(LineQueryFooter("s_money"), total);
  EXPECT_EQ(StatisticFooters("s_money"), QStringList(3, total));
  const Printed printed = Print(QStringLiteral("OLD"), 10);
  EXPECT_EQ(printed.total, total);
  EXPECT_EQ(printed.capitals, U("合计大写:壹拾肆元贰角柒分"));
  EXPECT_EQ(printed.cells, (QStringList{"1.01", "1.01", "2.68", "0.13", "1.12", "8.35"}));
  EXPECT_EQ(printed.subtotals, QStringList{"14.30"});
}

// Typed in the editor and saved with 保存并打印: a line with a product and an amount
// but no quantity is not saved, so it is in no total either. The editor's total, the
// stored and printed one, the list, the line query and the statistics all name the sum
// of the saved lines.
TEST_F(OneFigure, ALineTheSaveDropsCountsInNoTotal) {
  const QString total = QStringLiteral("9.13");  // 1 x 2 and a typed 7.125 held to the fen
  common::PrintLibraryCall printed;
  billEditorWindows().printLibrary = [&printed](const common::PrintLibraryCall& call) {
    printed = call;
    return common::PrintLibraryResult{common::PrintLibraryStatus::Ok, {}};
  };
  Tf_ckdan editor(Context());
  editor.FormShow();
  auto type = [&editor](int row, const char* field, const QString& text) {
    const QModelIndex at = editor.model->index(row, editor.model->ColumnOf(QString::fromLatin1(field)));
    editor.model->setData(at, text, Qt::EditRole);
  };
  editor.f_com->setText(U("甲公司"));
  type(0, "s_spname", U("垫圈"));
  type(0, "s_money", QStringLiteral("12.345"));
  type(2, "s_spname", U("螺丝"));
  type(2, "s_number", QStringLiteral("1"));
  type(2, "s_price", QStringLiteral("2"));
  type(3, "s_spname", U("螺母"));
  type(3, "s_number", QStringLiteral("2"));
  type(3, "s_money", QStringLiteral(" 7.125"));
  EXPECT_EQ(editor.Document().lines.Value(0, QStringLiteral("s_money")), QStringLiteral("12.35"));
  EXPECT_EQ(editor.f_money->text(), total);
  prompts.answers = {true};  // 是: save without the line that has no quantity
  editor.btnSavePrintClick();
  ASSERT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(prompts.shown.at(0).text, U("第1行没有数量，保存时不会保存该行。是否继续保存？"));
  const QString key = editor.EditKey;

  EXPECT_EQ(StoredTotal(key), total);
  EXPECT_EQ(ojson::parse(printed.masterJson.toStdString()).at(0).at("金额"), total.toStdString());
  EXPECT_EQ(ReloadedEditorTotal(key), total);
  EXPECT_EQ(BillListFooter(), total);
  EXPECT_EQ(LineQueryFooter("s_money"), total);
  EXPECT_EQ(StatisticFooters("s_money"), QStringList(3, total));
  const Printed paper = Print(key, 10);
  EXPECT_EQ(paper.total, total);
  EXPECT_EQ(paper.capitals, Capitals(total));
}

// A quantity is read as SQLite reads a text: by the number it starts with.
TEST_F(OneFigure, AQuantityStartingWithANumberCountsTheSameOnEveryPage) {
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date) VALUES ('Q', 'CK1', 'ck', '甲公司', '2024-06-15')");
  for (const char* n : {" 12abc", "3", "0.5", "abc", ""}) {
    SQLite::Statement q(db->raw(),
                        "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_money) VALUES ('Q', 'ck', '螺丝', ?, '1')");
    q.bind(1, n);
    q.exec();
  }
  const QString quantity = QStringLiteral("15.5");
  EXPECT_EQ(LineQueryFooter("s_number"), quantity);
  EXPECT_EQ(StatisticFooters("s_number"), QStringList(3, quantity));
  Tf_kucun stock(nullptr, Context());
  stock.FormShow();
  stock.btn_searchClick();
  const int row = stock.grid_kucun->Model().FindRow(QStringLiteral("s_spname"), U("螺丝"));
  ASSERT_GE(row, 0);
  EXPECT_EQ(stock.grid_kucun->Text(row, QStringLiteral("cksum")), quantity);
  EXPECT_EQ(stock.grid_kucun->Text(row, QStringLiteral("kusum")), QStringLiteral("-") + quantity);
}

}  // namespace
