// Page counts and which data rows each item shows in each label cell.
#include <gtest/gtest.h>

#include "render_support.h"

using namespace rendertest;

namespace {

// Data rows of the table's data bands, "-" for a filler, "S" a subtotal, "T" the total.
QStringList Bands(const TptGrid& g, const PrintDocument& doc, int cell) {
  QStringList out;
  for (const TGridBand& b : TableBandsInCell(g, doc.Items.back(), cell, nullptr)) {
    switch (b.kind) {
      case TGridBand::Kind::Header: out << QStringLiteral("H"); break;
      case TGridBand::Kind::Data: out << b.texts[1]; break;
      case TGridBand::Kind::Filler: out << QStringLiteral("-"); break;
      case TGridBand::Kind::Subtotal: out << QStringLiteral("S"); break;
      case TGridBand::Kind::Total: out << QStringLiteral("T"); break;
    }
  }
  return out;
}

QStringList Range(int from, int to) {
  QStringList out;
  for (int k = from; k <= to; ++k) out << QString::number(k);
  return out;
}

}  // namespace

TEST(Paging, OneRowPerCellTextFillsLabelCellsInOrder) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 10);
  TprintScene s(QStringLiteral("F"), 210, 297);
  s.LbRowCount = s.LbColCount = 2;
  TptText* t = PlaceDataText(s, QRectF(2, 2, 30, 8), QStringLiteral("数量"));
  const PrintDocument doc = BuildPrintDocument(s);
  EXPECT_EQ(doc.PageCount, 3);
  QStringList shown;
  for (int cell = 0; cell < 12; ++cell) shown << ResolveItemText(*t, doc.Items[0], cell, doc);
  EXPECT_EQ(shown, (Range(1, 10) + QStringList{QString(), QString()}));
}

TEST(Paging, PageCountOfTables) {
  struct Case {
    const char* name;
    int dataRows, rowCount;
    bool showTotal, showSum;
    int cellRows, cellCols;
    int pages;
  } cases[] = {
      {"nine rows fit", 9, 10, false, false, 1, 1, 1},
      {"the total needs a tenth place", 9, 10, true, false, 1, 1, 2},
      {"25 rows and total", 25, 10, true, false, 1, 1, 3},
      {"subtotal takes a row", 9, 10, false, true, 1, 1, 2},
      {"no data rows, no total", 0, 10, false, false, 1, 1, 1},
      {"continued over 2 x 2 cells", 10, 4, true, false, 2, 2, 1},
      {"12 places over 2 x 2 cells", 12, 4, false, false, 2, 2, 1},
      {"13 places over 2 x 2 cells", 13, 4, false, false, 2, 2, 2},
      {"only the header has room", 5, 1, true, false, 1, 1, 1},
      {"zero rows", 5, 0, true, true, 1, 1, 1},
      {"no label rows counts as one", 9, 10, true, false, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataTables data;
    data.Numbered(QStringLiteral("子表"), c.dataRows);
    TprintScene s(QStringLiteral("F"), 210, 297);
    s.LbRowCount = c.cellRows;
    s.LbColCount = c.cellCols;
    TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 60), c.rowCount);
    g->ShowTotal = c.showTotal;
    g->ShowSum = c.showSum;
    EXPECT_EQ(BuildPrintDocument(s).PageCount, c.pages);
  }
}

TEST(Paging, LargestCountWinsAndConstantsAddNoPages) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 25);
  TprintScene s(QStringLiteral("F"), 210, 297);
  Place<TptText>(s, QRectF(1, 1, 10, 5))->SetCaption(QStringLiteral("常量"));
  EXPECT_EQ(BuildPrintDocument(s).PageCount, 1);
  PlaceTable(s, QRectF(5, 10, 80, 60), 10);              // 3 pages
  PlaceDataText(s, QRectF(5, 80, 30, 8), QStringLiteral("品名"));  // 25 pages
  TptText* missing = PlaceDataText(s, QRectF(5, 90, 30, 8), QStringLiteral("品名"));
  missing->Grid = QStringLiteral("无此表");
  EXPECT_EQ(BuildPrintDocument(s).PageCount, 25);
}

TEST(Paging, TableRowsPerPageSubtotalAndTotal) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 25);
  TprintScene s(QStringLiteral("F"), 210, 297);
  TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 60), 10);
  g->ShowTotal = true;
  const PrintDocument doc = BuildPrintDocument(s);
  ASSERT_EQ(doc.PageCount, 3);
  EXPECT_EQ(Bands(*g, doc, 0), QStringList{"H"} + Range(1, 9));
  EXPECT_EQ(Bands(*g, doc, 1), QStringList{"H"} + Range(10, 18));
  EXPECT_EQ(Bands(*g, doc, 2), (QStringList{"H"} + Range(19, 25) + QStringList{"T"}));

  // Filled to the last row, the total in it.
  g->Fullnull = true;
  EXPECT_EQ(Bands(*g, BuildPrintDocument(s), 2), (QStringList{"H"} + Range(19, 25) + QStringList{"-", "T"}));
  g->ShowSum = true;  // 8 places a page now
  const PrintDocument withSum = BuildPrintDocument(s);
  EXPECT_EQ(withSum.PageCount, 4);
  EXPECT_EQ(Bands(*g, withSum, 0), (QStringList{"H"} + Range(1, 8) + QStringList{"S"}));
  EXPECT_EQ(Bands(*g, withSum, 3), (QStringList{"H", "25", "-", "-", "-", "-", "-", "-", "S", "T"}));
}

TEST(Paging, APageOfOnlyTheTotalHasNoRowsAboveIt) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 9);
  TprintScene s(QStringLiteral("F"), 210, 297);
  TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 60), 10);
  g->ShowTotal = true;
  g->ShowSum = true;  // 8 places: rows 1-8, then row 9 and the total
  PrintDocument doc = BuildPrintDocument(s);
  EXPECT_EQ(Bands(*g, doc, 1), (QStringList{"H", "9", "S", "T"}));
  g->ShowSum = false;  // 9 places: all rows on page 1, the total alone on page 2
  doc = BuildPrintDocument(s);
  EXPECT_EQ(Bands(*g, doc, 0), QStringList{"H"} + Range(1, 9));
  EXPECT_EQ(Bands(*g, doc, 1), (QStringList{"H", "T"}));
}

TEST(Paging, LabelSheetTableLosesNoRowAndTotalsOnce) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 10);
  TprintScene s(QStringLiteral("F"), 210, 297);
  s.LbRowCount = s.LbColCount = 2;
  TptGrid* g = PlaceTable(s, QRectF(2, 2, 60, 40), 4);  // 3 data places a cell
  g->ShowTotal = true;
  const PrintDocument doc = BuildPrintDocument(s);
  QStringList all;
  int totals = 0;
  for (int cell = 0; cell < doc.PageCount * doc.CellsPerPage(); ++cell)
    for (const QString& b : Bands(*g, doc, cell)) {
      if (b == QLatin1String("T")) ++totals;
      else if (b != QLatin1String("H")) all << b;
    }
  EXPECT_EQ(all, Range(1, 10));
  EXPECT_EQ(totals, 1);
  EXPECT_EQ(Bands(*g, doc, 3), (QStringList{"H", "10", "T"}));
}

// A table whose rows all go to its header and subtotal would print the header and
// lose every line: the document is refused and its pages draw nothing.
TEST(Paging, TableWithoutRoomForDataRefusesTheDocument) {
  struct Case {
    const char* name;
    int rowCount;
    bool showHead, showSum;
    int dataRows;
    bool refused;
  };
  const Case cases[] = {
      {"the header takes the only row", 1, true, false, 5, true},
      {"no rows at all", 0, false, false, 5, true},
      {"the subtotal takes the only row", 1, false, true, 5, true},
      {"no lines to lose", 1, true, false, 0, false},
      {"one row left for the lines", 2, true, false, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataTables data;
    data.Numbered(QStringLiteral("子表"), c.dataRows);
    TprintScene s(QStringLiteral("F"), 210, 297);
    TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 60), c.rowCount);
    g->ShowHead = c.showHead;
    g->ShowSum = c.showSum;
    g->ShowTotal = true;
    const PrintDocument doc = BuildPrintDocument(s);
    EXPECT_EQ(doc.Refusal, c.refused ? kTableTooShortMessage : QString());
    const QImage page = DrawPage(s, doc, 0, 96, 1);
    bool blank = true;
    for (int y = 0; y < page.height() && blank; ++y)
      for (int x = 0; x < page.width() && blank; ++x) blank = page.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_EQ(blank, c.refused);
  }
}

// The cells are written back as printed, so every sum over them adds the printed figures.
TEST(Paging, PrecisionWritesThePrintedTextBack) {
  DataTables data;
  StringGrid& d = data.Add(QStringLiteral("子表"), {QStringLiteral("品名"), QStringLiteral("数量")},
                           {{QStringLiteral("a"), QStringLiteral("3")}, {QStringLiteral("b"), QStringLiteral("x")},
                            {QStringLiteral("c"), QStringLiteral("1.25")}});
  TprintScene s(QStringLiteral("F"), 210, 297);
  TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 60), 10);
  g->Columns(1).Precision = 2;
  g->ShowTotal = true;
  TptText* sum = Place<TptText>(s, QRectF(5, 80, 40, 8));
  sum->TextSource = TTextSource::tsSum;
  sum->Grid = QStringLiteral("子表");
  sum->Field = QStringLiteral("数量");
  sum->SumType = 1;
  for (int pass = 0; pass < 2; ++pass) {
    const PrintDocument doc = BuildPrintDocument(s);
    const std::vector<TGridBand> bands = TableBandsInCell(*g, doc.Items[0], 0, nullptr);
    ASSERT_EQ(bands.size(), 5u);
    EXPECT_EQ(bands[1].texts[1], QStringLiteral("3.00"));
    EXPECT_EQ(bands[2].texts[1], QStringLiteral("x"));  // not a number: as stored
    EXPECT_EQ(bands[4].texts[1], QStringLiteral("4.25"));
    EXPECT_EQ(d.Cell(1, 1), QStringLiteral("3.00"));
    EXPECT_EQ(d.Cell(1, 2), QStringLiteral("x"));
    EXPECT_EQ(ResolveItemText(*sum, doc.Items[1], 0, doc), MoneyToChineseUpper(4.25));
  }
}

TEST(Paging, TextsOfEachSource) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 3);
  TprintScene s(QStringLiteral("F"), 210, 297);
  TptText* first = PlaceDataText(s, QRectF(1, 1, 20, 5), QStringLiteral("品名"));
  first->DisplayMode = 0;
  TptText* sum = PlaceDataText(s, QRectF(1, 10, 20, 5), QStringLiteral("数量"));
  sum->TextSource = TTextSource::tsSum;
  sum->DisplayMode = 0;
  TptText* date = Place<TptText>(s, QRectF(1, 20, 20, 5));
  date->TextSource = TTextSource::tsDateTime;
  date->DateFormat = QStringLiteral("YYYY年MM月DD日 hh:mm:ss");
  const PrintDocument doc = BuildPrintDocument(s, nullptr, QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)));
  EXPECT_EQ(doc.PageCount, 1);
  EXPECT_EQ(ResolveItemText(*first, doc.Items[0], 5, doc), QStringLiteral("品名1"));
  EXPECT_EQ(ResolveItemText(*sum, doc.Items[1], 0, doc), QStringLiteral("6"));
  EXPECT_EQ(ResolveItemText(*date, doc.Items[2], 0, doc), QStringLiteral("2026年03月07日 08:05:09"));
  EXPECT_EQ(ExpandPageNumbers(QStringLiteral("第%p页/共%P页"), 2, 3), QStringLiteral("第2页/共3页"));
  EXPECT_EQ(ShortNumberText(1234.5), QStringLiteral("1234.5"));
  EXPECT_EQ(ShortNumberText(1e20), QStringLiteral("100000000000000000000"));
}

namespace {

// A bill of amounts through a table with page subtotals, the total and its capitals.
struct PrintedBill {
  QStringList cells;        // data cells of the amount column, in order
  QStringList subtotals;    // one per page
  QStringList pageSums;     // the exact sum of each page's printed cells, "#0.00"
  QString total, capitals;
};

PrintedBill PrintBill(const QStringList& amounts, int rowCount) {
  DataTables data;
  std::vector<QStringList> rows;
  for (const QString& a : amounts) rows.push_back({QStringLiteral("货"), a});
  data.Add(QStringLiteral("子表"), {QStringLiteral("品名"), QStringLiteral("金额")}, rows);
  TprintScene s(QStringLiteral("F"), 210, 297);
  TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 200), rowCount);
  g->Columns(1).Field = g->Columns(1).Caption = QStringLiteral("金额");
  g->Columns(1).Precision = 2;
  g->ShowSum = g->ShowTotal = g->ShowDaxie = true;
  g->DaxieText = QStringLiteral("金额");
  PrintedBill out;
  // Built twice, as a refreshed preview builds it again over the same tables.
  for (int pass = 0; pass < 2; ++pass) {
    const PrintDocument doc = BuildPrintDocument(s);
    PrintedBill bill;
    for (int page = 0; page < doc.PageCount; ++page) {
      QString upper;
      common::DecimalSum pageSum;
      bool rows = false;
      for (const TGridBand& b : TableBandsInCell(*g, doc.Items[0], page, &upper)) {
        if (b.kind == TGridBand::Kind::Data) {
          bill.cells << b.texts[1];
          pageSum.Add(b.texts[1].toStdString());
          rows = true;
        }
        if (b.kind == TGridBand::Kind::Subtotal) bill.subtotals << b.texts[1];
        if (b.kind == TGridBand::Kind::Total) bill.total = b.texts[1];
      }
      if (rows) bill.pageSums << QString::fromStdString(pageSum.Money());
      if (!upper.isEmpty()) bill.capitals = upper;
    }
    if (pass == 1) {
      EXPECT_EQ(bill.total, out.total);
      EXPECT_EQ(bill.capitals, out.capitals);
      EXPECT_EQ(bill.subtotals, out.subtotals);
    }
    out = bill;
  }
  return out;
}

QString MoneyOf(const QStringList& texts) {
  common::DecimalSum s;
  for (const QString& t : texts) s.Add(t.toStdString());
  return QString::fromStdString(s.Money());
}

}  // namespace

// The total, its capitals and a sum text name the exact sum of the figures handed over,
// rounded once: the total the program keeps for the bill. Page subtotals add the
// figures printed on their page. Amounts to the fen (as the program makes them) make
// every figure agree; amounts of more decimals print each rounded, and then the
// printed lines may add up to a fen or so more or less than the total.
TEST(Paging, PrintedTotalsAreTheExactSumRoundedOnce) {
  QStringList sixty, sixtyToTheFen;
  for (int k = 1; k <= 60; ++k) {
    sixty << QStringLiteral("%1.%2").arg(k).arg(k % 4 == 0 ? "005" : k % 4 == 1 ? "715" : k % 4 == 2 ? "075" : "3");
    sixtyToTheFen << FixedDecimalsText(sixty.back(), 2);
  }
  struct Case {
    const char* name;
    QStringList amounts;
    QStringList cells;  // empty: not checked
    QString total;      // empty: the exact sum of the amounts, rounded once
    QString capitals;   // empty: not checked
  } cases[] = {
      {"1.005 twice", {QStringLiteral("1.005"), QStringLiteral("1.005")}, {"1.01", "1.01"}, QStringLiteral("2.01"),
       QStringLiteral("合计大写:贰元零壹分")},
      {"to the fen", {QStringLiteral("1.01"), QStringLiteral("1.01")}, {"1.01", "1.01"}, QStringLiteral("2.02"),
       QStringLiteral("合计大写:贰元零贰分")},
      {"ties", {QStringLiteral("23.075"), QStringLiteral("28.725"), QStringLiteral("-0.125")}, {"23.08", "28.73", "-0.13"},
       QStringLiteral("51.68"), {}},
      {"60 lines of more decimals", sixty, {}, {}, {}},
      {"60 lines to the fen", sixtyToTheFen, sixtyToTheFen, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintedBill bill = PrintBill(c.amounts, 10);
    if (!c.cells.isEmpty()) {
      EXPECT_EQ(bill.cells, c.cells);
    }
    ASSERT_EQ(bill.cells.size(), c.amounts.size());
    EXPECT_EQ(bill.total, c.total.isEmpty() ? MoneyOf(c.amounts) : c.total);
    EXPECT_EQ(bill.capitals, c.capitals.isEmpty() ? QStringLiteral("合计大写:") + MoneyToChineseUpper(bill.total.toDouble())
                                                 : c.capitals);
    EXPECT_EQ(bill.subtotals, bill.pageSums);  // each adds the figures printed above it
  }
  // To the fen, the page subtotals and the printed lines add up to the total.
  const PrintedBill fen = PrintBill(sixtyToTheFen, 10);
  EXPECT_EQ(fen.subtotals.size(), 8);
  EXPECT_EQ(MoneyOf(fen.subtotals), fen.total);
  EXPECT_EQ(MoneyOf(fen.cells), fen.total);
  // Of more decimals, the total stays the one of what was handed over.
  EXPECT_EQ(PrintBill(sixty, 10).total, MoneyOf(sixty));
}

// A sum text adds what was handed over, also when a table prints the column rounded.
TEST(Paging, SumTextsAddTheFiguresHandedOver) {
  DataTables data;
  data.Add(QStringLiteral("子表"), {QStringLiteral("品名"), QStringLiteral("金额")},
           {{QStringLiteral("a"), QStringLiteral("1.005")}, {QStringLiteral("b"), QStringLiteral("1.005")},
            {QStringLiteral("c"), QStringLiteral(" 3kg")}});
  TprintScene s(QStringLiteral("F"), 210, 297);
  TptGrid* g = PlaceTable(s, QRectF(5, 5, 80, 60), 10);
  g->Columns(1).Field = g->Columns(1).Caption = QStringLiteral("金额");
  g->Columns(1).Precision = 2;
  TptText* figures = Place<TptText>(s, QRectF(5, 80, 40, 8));
  TptText* capitals = Place<TptText>(s, QRectF(5, 90, 40, 8));
  for (TptText* t : {figures, capitals}) {
    t->TextSource = TTextSource::tsSum;
    t->Grid = QStringLiteral("子表");
    t->Field = QStringLiteral("金额");
  }
  capitals->SumType = 1;
  for (int pass = 0; pass < 2; ++pass) {
    const PrintDocument doc = BuildPrintDocument(s);
    // A text that starts with a number counts by it, as the program's own sums count it.
    EXPECT_EQ(ResolveItemText(*figures, doc.Items[1], 0, doc), QStringLiteral("5.01"));
    EXPECT_EQ(ResolveItemText(*capitals, doc.Items[2], 0, doc), QStringLiteral("伍元零壹分"));
  }
}

TEST(Paging, FixedDecimalsRoundHalvesAwayFromZeroOnTheText) {
  const struct {
    const char* text;
    int decimals;
    const char* shown;
  } cases[] = {
      {"1.005", 2, "1.01"},   {"2.675", 2, "2.68"},   {"-1.005", 2, "-1.01"}, {"3", 2, "3.00"},
      {"0.5", 0, "1"},        {"-0.5", 0, "-1"},      {"9.9995", 3, "10.000"}, {"-0.0004", 3, "0.000"},
      {"1e2", 1, "100.0"},    {" 7.25 ", 1, "7.3"},   {"abc", 2, "abc"},       {"nan", 2, "nan"},
      {"1.005", -1, "1.005"}, {"", 2, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FixedDecimalsText(QString::fromUtf8(c.text), c.decimals), QString::fromUtf8(c.shown)) << c.text;
}
