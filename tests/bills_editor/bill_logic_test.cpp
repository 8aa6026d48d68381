// The bill editor's logic: header layout, amounts and total, checks, saving, loading.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "core/test_support.h"
#include "editor_fixture.h"
#include "size_limit.h"

using namespace bills;
using editortest::Column;
using editortest::Count;
using editortest::EditorDbTest;
using editortest::MakeLines;
using editortest::Text;

namespace {

// Builds one field entry for the configs below; the name is read as Latin-1 and the title as
// UTF-8, so Chinese titles come through intact.
TFieldConfig Entry(const char* name, bool visible, const char* title = "标题") {
  TFieldConfig f;
  f.name = QString::fromLatin1(name);
  f.title = QString::fromUtf8(title);
  f.visible = visible;
  return f;
}

// Finds a layout cell by name with a linear scan. It returns a pointer into l.cells, which stays
// valid only while that layout lives. It returns nullptr when no cell was made for the name, which
// is the case the test expects for f_nothing.
const HeaderCell* Cell(const HeaderLayout& l, const char* name) {
  for (const auto& c : l.cells)
    if (c.name == QLatin1String(name)) return &c;
  return nullptr;
}

// ---- Header layout --------------------------------------------------------------

TEST(HeaderLayoutTest, CellsFollowVisibleEntriesThreeToARow) {
  // Panel 1240 wide: W = 403. f_date is hidden in the settings but always shown;
  // "f_nothing" has no control and leaves its cell empty; hidden f_txt1 takes none.
  const TFieldConfigArray titles = {Entry("f_number", true, "单号"), Entry("f_com", true),
                                    Entry("f_date", false),         Entry("f_txt1", false),
                                    Entry("f_nothing", true),       Entry("f_money", true),
                                    Entry("f_txt2", true)};
  // Each row pairs a side with a field and the expected top-left corners of its label and edit.
  // Columns start at 20, 423 and 826, which is 20 plus k times 403. Rows sit at y 20 and 70, and
  // each edit is 5 above its label. The label-to-edit gap depends on side and field: outbound
  // f_money has its edit at 508, inbound at 503, while f_number is at 105 on both.
  const struct {
    const BillSide* side;
    const char* name;
    int labelX, labelY, editX, editY;
  } cases[] = {
      {&OutboundSide(), "f_number", 20, 20, 105, 15},  {&OutboundSide(), "f_com", 423, 20, 508, 15},
      {&OutboundSide(), "f_date", 826, 20, 911, 15},   {&OutboundSide(), "f_money", 423, 70, 508, 65},
      {&OutboundSide(), "f_txt2", 826, 70, 911, 65},   {&InboundSide(), "f_number", 20, 20, 105, 15},
      {&InboundSide(), "f_money", 423, 70, 503, 65},   {&InboundSide(), "f_txt2", 826, 70, 906, 65},
  };
  // The layout is rebuilt for each case because the side changes. The edit width of 303 is 100
  // less than the 403 column in every case. placed counts six slots, the empty f_nothing slot
  // among them, and the 120 height is the two-row height, so neither depends on the side.
  for (const auto& c : cases) {
    const HeaderLayout l = LayoutHeader(titles, 1240, *c.side);
    const HeaderCell* cell = Cell(l, c.name);
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_TRUE(cell->shown) << c.name;
    EXPECT_EQ(cell->label, QPoint(c.labelX, c.labelY)) << c.side->code.toStdString() << " " << c.name;
    EXPECT_EQ(cell->edit, QPoint(c.editX, c.editY)) << c.side->code.toStdString() << " " << c.name;
    EXPECT_EQ(cell->editWidth, 303);
    EXPECT_EQ(l.placed, 6);
    EXPECT_EQ(l.panelHeight, 120);
  }
  // A hidden entry still gets a cell, marked not shown. An entry with no control gets no cell at
  // all, even though it used up a slot above.
  const HeaderLayout l = LayoutHeader(titles, 1240, OutboundSide());
  ASSERT_NE(Cell(l, "f_txt1"), nullptr);
  EXPECT_FALSE(Cell(l, "f_txt1")->shown);
  EXPECT_EQ(Cell(l, "f_nothing"), nullptr);
}

// The expected heights follow 20 plus 50 per row, with three cells to a row. For example, 7
// visible entries make 3 rows, so 20 + 150 = 170, and 14 make 5 rows, so 270. With nothing visible
// the height is -1 rather than 20.
TEST(HeaderLayoutTest, PanelHeightFromRowsPlaced) {
  const struct {
    int visible;
    int height;
  } cases[] = {{0, -1}, {1, 70}, {3, 70}, {4, 120}, {6, 120}, {7, 170}, {14, 270}};
  for (const auto& c : cases) {
    TFieldConfigArray titles;
    // Fourteen f_txt entries, of which only the first c.visible are visible. The temporary
    // QByteArray from toLatin1() lives until the end of the full expression, and Entry copies it
    // into a QString before then.
    for (int i = 1; i <= 14; ++i)
      titles.push_back(Entry(QStringLiteral("f_txt%1").arg(i).toLatin1().constData(), i <= c.visible));
    // f_date is not among these entries, so its always-shown rule adds no row here.
    EXPECT_EQ(LayoutHeader(titles, 1240, OutboundSide()).panelHeight, c.height) << c.visible;
  }
}

// ---- Amounts and total ------------------------------------------------------------

// A line amount is money: worked out in decimal and held to the fen, halves away from
// zero, where a binary product of 1.005 or 3 x 2.335 lies just below the half.
TEST(AmountTest, QuantityTimesPriceToTheFen) {
  // The accepted forms include blanks around the number, exponents and negatives. A comma decimal,
  // hex, inf, nan and overflow are refused. The amount must stay below 1e13: 9999999999999.995
  // rounds up to 10000000000000.00 and is refused. A quantity of 1e13 is refused even against a
  // zero price, so the factor itself is limited as well as the product. Worked halves: 3 x 2.335 =
  // 7.005 gives 7.01, and 0.3 x 3.335 = 1.0005 gives 1.00.
  const struct {
    const char* number;
    const char* price;
    const char* amount;  // nullptr: no number
  } cases[] = {
      {"2", "3.5", "7.00"},   {"0.1", "3", "0.30"},      {" 4 ", "2.25", "9.00"},
      {"-2", "1.5", "-3.00"}, {"1e3", "2", "2000.00"},   {"123456789012", "10", "1234567890120.00"},
      {"1", "1.005", "1.01"}, {"1", "2.675", "2.68"},    {"1", "0.125", "0.13"},
      {"1", "1.115", "1.12"}, {"1", "8.345", "8.35"},    {"3", "2.335", "7.01"},
      {"-3", "2.335", "-7.01"}, {"0.3", "3.335", "1.00"}, {"1", "0.004", "0.00"},
      {"1", "9999999999999.99", "9999999999999.99"},     {"1", "9999999999999.995", nullptr},
      {"abc", "3", nullptr},  {"2", "3,5", nullptr},     {"2", "", nullptr},
      {"inf", "1", nullptr},  {"0x10", "1", nullptr},    {"1e400", "1", nullptr},
      {"nan", "1", nullptr},  {"1e13", "0", nullptr},    {"1e7", "1e6", nullptr},
  };
  // The sentinel text shows whether LineAmount wrote anything. Only a successful call has its
  // output checked; on failure the contents are not asserted.
  for (const auto& c : cases) {
    QString amount = QStringLiteral("unchanged");
    const bool ok = LineAmount(QString::fromLatin1(c.number), QString::fromLatin1(c.price), &amount);
    EXPECT_EQ(ok, c.amount != nullptr) << c.number << " x " << c.price;
    if (c.amount) {
      EXPECT_EQ(amount, QString::fromLatin1(c.amount)) << c.number << " x " << c.price;
    }
  }
}

TEST_F(EditorDbTest, LineAmountNeedsProductQuantityAndPriceAndNeverOutlivesThem) {
  BillLines lines = MakeLines(Stitles(), {{"螺丝", "2", "3.5"}, {"", "2", "3.5"}, {"螺母", "", "3"}});
  EXPECT_EQ(lines.Value(0, QStringLiteral("s_money")), QStringLiteral("7.00"));
  EXPECT_EQ(lines.Value(1, QStringLiteral("s_money")), QString());  // no product
  lines.SetValue(2, QStringLiteral("s_money"), QStringLiteral("5"));
  EXPECT_FALSE(lines.UpdateAmount(2));  // no quantity: a typed amount stays
  EXPECT_EQ(lines.Value(2, QStringLiteral("s_money")), QStringLiteral("5.00"));
  // A quantity older data holds that the grammar cannot read gives no amount: the
  // amount of the figures before does not stay beside it.
  ASSERT_TRUE(lines.SetStoredValue(2, lines.FieldIndex(QStringLiteral("s_number")), QStringLiteral("1,234.5")));
  EXPECT_TRUE(lines.UpdateAmount(2));
  EXPECT_EQ(lines.Value(2, QStringLiteral("s_money")), QString());
}

// A cell posted as it was leaves its line alone; the amount is worked out again only
// when one of its factors changed, or for a line that has none yet.
TEST_F(EditorDbTest, APostChangesTheAmountOnlyWhenQuantityOrPriceChanged) {
  // Every case starts from a fresh line whose stored amount, 1.004, has more decimals than the
  // fen. Worked examples: quantity 2 x 1.004 = 2.008 gives 2.01, and full-width 3 x 1.004 = 3.012
  // gives 3.01. Name and s_txt1 posts are Changed but leave 1.004, because they are not factors.
  // 9999999999999 x 1.004 passes the limit, so it is Refused.
  const struct {
    const char* field;
    const char* text;
    BillLines::Posted posted;
    const char* amount;
  } cases[] = {
      {"s_spname", "旧货", BillLines::Posted::Unchanged, "1.004"},
      {"s_number", "1", BillLines::Posted::Unchanged, "1.004"},
      {"s_price", "1.004", BillLines::Posted::Unchanged, "1.004"},
      {"s_money", "1.004", BillLines::Posted::Unchanged, "1.004"},
      {"s_spname", "新货", BillLines::Posted::Changed, "1.004"},
      {"s_txt1", "备注", BillLines::Posted::Changed, "1.004"},
      {"s_number", "2", BillLines::Posted::Changed, "2.01"},
      {"s_price", "1.005", BillLines::Posted::Changed, "1.01"},
      {"s_number", "３", BillLines::Posted::Changed, "3.01"},
      {"s_price", "－１．５", BillLines::Posted::Changed, "-1.50"},
      // Refused: the grammar cannot read it, or its amount passes the number limit.
      {"s_number", "abc", BillLines::Posted::Refused, "1.004"},
      {"s_number", "1,234.5", BillLines::Posted::Refused, "1.004"},
      {"s_price", "1e400", BillLines::Posted::Refused, "1.004"},
      {"s_number", "9999999999999", BillLines::Posted::Refused, "1.004"},
      {"s_money", "12元", BillLines::Posted::Refused, "1.004"},
      {"s_cbprice", "约5元", BillLines::Posted::Refused, "1.004"},
      // A factor taken away takes the amount made of it.
      {"s_number", "", BillLines::Posted::Changed, ""},
      {"s_price", " ", BillLines::Posted::Changed, ""},
  };
  // Each failure is tagged with the field and text posted, because the table rows are otherwise
  // unnamed in output.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " := " + c.text);
    // A line as stored by older data: its amount has more decimals than the fen.
    BillLines lines;
    lines.Define(Stitles());
    const int r = lines.AppendBlank();
    // Stored without the grammar, so the starting amount keeps its fourth decimal.
    for (const auto& [f, v] : {std::pair{"s_spname", "旧货"}, {"s_number", "1"}, {"s_price", "1.004"}, {"s_money", "1.004"}})
      ASSERT_TRUE(lines.SetStoredValue(r, lines.FieldIndex(QString::fromLatin1(f)), QString::fromUtf8(v)));
    // Post reports whether the text was the same as before, taken, or refused. A refused post
    // leaves the amount as stored.
    EXPECT_EQ(lines.Post(r, lines.FieldIndex(QString::fromLatin1(c.field)), QString::fromUtf8(c.text)), c.posted);
    EXPECT_EQ(lines.Value(r, QStringLiteral("s_money")), QString::fromLatin1(c.amount));
  }
  // Quantity and price typed before the product name: the name brings the amount.
  BillLines typed;
  typed.Define(Stitles());
  const int r = typed.AppendBlank();
  typed.Post(r, typed.FieldIndex(QStringLiteral("s_number")), QStringLiteral("2"));
  typed.Post(r, typed.FieldIndex(QStringLiteral("s_price")), QStringLiteral("3.5"));
  EXPECT_EQ(typed.Value(r, QStringLiteral("s_money")), QString());
  typed.Post(r, typed.FieldIndex(QStringLiteral("s_spname")), QStringLiteral("螺丝"));
  EXPECT_EQ(typed.Value(r, QStringLiteral("s_money")), QStringLiteral("7.00"));
  // The name gone, the price changed, the name back: the amount is the new price's.
  typed.Post(r, typed.FieldIndex(QStringLiteral("s_spname")), QString());
  typed.Post(r, typed.FieldIndex(QStringLiteral("s_price")), QStringLiteral("3"));
  typed.Post(r, typed.FieldIndex(QStringLiteral("s_spname")), QStringLiteral("螺母"));
  // The amount is worked out again from the current factors, 2 x 3 = 6.00, rather than the 7.00
  // from before the name was cleared.
  EXPECT_EQ(typed.Value(r, QStringLiteral("s_money")), QStringLiteral("6.00"));
  // A stored figure the grammar cannot read: a cell left as it was keeps it (the save
  // names it), the full-width figure typed again is taken plain.
  for (const auto& [stored, retyped, posted, kept] :
       {std::tuple{"1,234.5", "1,234.5", BillLines::Posted::Unchanged, "1,234.5"},
        {"１２", "１２", BillLines::Posted::Changed, "12"}}) {
    // The first pass reposts identical unreadable text and gets Unchanged, so the stored form
    // stays. The second pass reposts identical full-width digits and gets Changed, because the
    // post normalises them to 12.
    ASSERT_TRUE(typed.SetStoredValue(r, typed.FieldIndex(QStringLiteral("s_number")), QString::fromUtf8(stored)));
    EXPECT_EQ(typed.Post(r, typed.FieldIndex(QStringLiteral("s_number")), QString::fromUtf8(retyped)), posted);
    EXPECT_EQ(typed.Value(r, QStringLiteral("s_number")), QString::fromUtf8(kept));
  }
  // After the full-width quantity becomes 12, the amount is 12 x 3 = 36.00.
  EXPECT_EQ(typed.Value(r, QStringLiteral("s_money")), QStringLiteral("36.00"));
}

// An amount typed into the amount cell is held to the fen like a worked-out one; a
// text the grammar cannot read is refused, and a loaded amount stays as stored.
TEST_F(EditorDbTest, ATypedAmountIsHeldToTheFen) {
  // Typed amounts go through SetValue, which rounds to the fen and reports whether the text was
  // kept.
  BillLines lines;
  lines.Define(Stitles());
  // -0.125 becomes -0.13, rounding halves away from zero. An empty text is accepted and stays
  // empty. Full-width digits and point are normalised before rounding. Trailing letters, 1e13, and
  // a value that rounds up to 1e13 are refused.
  const struct {
    const char* typed;
    const char* kept;  // nullptr: refused
  } cases[] = {
      {"12.345", "12.35"}, {"-0.125", "-0.13"}, {" 7 ", "7.00"}, {"1.005", "1.01"}, {"0.004", "0.00"},
      {"", ""},            {"１２．３４５", "12.35"}, {"abc", nullptr}, {"12abc", nullptr}, {"1e13", nullptr},
      {"9999999999999.995", nullptr},
  };
  // Each case uses a fresh line, so a refused text leaves the cell empty and the second check
  // expects "".
  for (const auto& c : cases) {
    const int r = lines.AppendBlank();
    EXPECT_EQ(lines.SetValue(r, QStringLiteral("s_money"), QString::fromUtf8(c.typed)), c.kept != nullptr) << c.typed;
    EXPECT_EQ(lines.Value(r, QStringLiteral("s_money")), QString::fromUtf8(c.kept ? c.kept : "")) << c.typed;
  }
  // A stored amount is not rounded: only typed or worked-out amounts are held to the fen.
  const int r = lines.AppendBlank();
  ASSERT_TRUE(lines.SetStoredValue(r, lines.FieldIndex(QStringLiteral("s_money")), QStringLiteral("1.005")));
  EXPECT_EQ(lines.Value(r, QStringLiteral("s_money")), QStringLiteral("1.005"));
  // Other fields keep their decimals.
  ASSERT_TRUE(lines.SetValue(r, QStringLiteral("s_price"), QStringLiteral("1.005")));
  EXPECT_EQ(lines.Value(r, QStringLiteral("s_price")), QStringLiteral("1.005"));
}

TEST_F(EditorDbTest, TotalSumsAmountsAndCountsNoNumberAsZero) {
  // Lines a save keeps: a product name and a quantity.
  auto saved = [](BillLines& lines, const QString& money, bool stored = false) {
    const int r = lines.AppendBlank();
    lines.SetValue(r, QStringLiteral("s_spname"), QStringLiteral("A"));
    lines.SetValue(r, QStringLiteral("s_number"), QStringLiteral("1"));
    if (stored)
      lines.SetStoredValue(r, lines.FieldIndex(QStringLiteral("s_money")), money);
    else
      lines.SetValue(r, QStringLiteral("s_money"), money);
  };
  BillLines lines;
  lines.Define(Stitles());
  // A typed "abc" is refused and leaves the cell empty, so the total is 10 + 2.5 = 12.50.
  for (const char* m : {"10", "2.5", "", "abc"}) saved(lines, QString::fromLatin1(m));
  EXPECT_EQ(lines.Total(), QStringLiteral("12.50"));
  // Stored amounts count with their own decimals: 4669.735 - 3705.3 is 964.435,
  // 964.434999999999 in binary. Each counts by the number it starts with, as every
  // statistic counts it; one past the number limit adds nothing.
  BillLines exact;
  exact.Define(Stitles());
  // nan and 1e308 add nothing to the total, and the two readable amounts sum in decimal to
  // 964.435, which rounds to 964.44.
  for (const char* m : {"4669.735", "-3705.3", "nan", "1e308"}) saved(exact, QString::fromLatin1(m), true);
  EXPECT_EQ(exact.Total(), QStringLiteral("964.44"));
  // The leading blank is skipped and 12 is read from " 12abc", so 964.44 + 12 = 976.44.
  saved(exact, QStringLiteral(" 12abc"), true);
  EXPECT_EQ(exact.Total(), QStringLiteral("976.44"));
  // A line the save drops (no product name, no quantity, or blanks only) adds nothing.
  for (const auto& [name, number] : {std::pair{"", "1"}, {"B", ""}, {"  ", "1"}, {"B", " "}}) {
    const int r = exact.AppendBlank();
    exact.SetValue(r, QStringLiteral("s_spname"), QString::fromLatin1(name));
    exact.SetValue(r, QStringLiteral("s_number"), QString::fromLatin1(number));
    exact.SetValue(r, QStringLiteral("s_money"), QStringLiteral("100"));
  }
  EXPECT_EQ(exact.Total(), QStringLiteral("976.44"));

  // A config with no s_money field still gives a two-decimal total of 0.00.
  BillLines noMoney;
  noMoney.Define({Entry("s_spname", true)});
  noMoney.AppendBlanks(3);
  EXPECT_EQ(noMoney.Total(), QStringLiteral("0.00"));
}

// The first three fields are checked in order, with s_id leading. s_txt1 takes at most 100
// characters: a 101-character text is refused and the old value stays. s_cbprice refuses text that
// is not a number and drops trailing zeros, so 12.50 is kept as 12.5. An unknown field name is
// refused.
TEST_F(EditorDbTest, LineFieldsRefuseWhatDoesNotFit) {
  BillLines lines;
  lines.Define(Stitles());
  EXPECT_EQ(lines.Fields().mid(0, 3), (QStringList{"s_id", "s_cbprice", "s_spname"}));
  const int r = lines.AppendBlank();
  EXPECT_TRUE(lines.SetValue(r, QStringLiteral("s_txt1"), QString(100, QLatin1Char('x'))));
  EXPECT_FALSE(lines.SetValue(r, QStringLiteral("s_txt1"), QString(101, QLatin1Char('y'))));
  EXPECT_EQ(lines.Value(r, QStringLiteral("s_txt1")).size(), 100);
  EXPECT_FALSE(lines.SetValue(r, QStringLiteral("s_cbprice"), QStringLiteral("约5元")));
  EXPECT_TRUE(lines.SetValue(r, QStringLiteral("s_cbprice"), QStringLiteral("12.50")));
  EXPECT_EQ(lines.Value(r, QStringLiteral("s_cbprice")), QStringLiteral("12.5"));
  EXPECT_FALSE(lines.SetValue(r, QStringLiteral("no_such_field"), QStringLiteral("1")));
}

// ---- Checks -----------------------------------------------------------------------

TEST_F(EditorDbTest, ValidationMessagesInOrder) {
  using F = BillCheck::Focus;
  // The checks run in order: bill number, partner, a quantity without a product, then at least one
  // line. A blank-only text counts as empty. row is 0-based: in the fourth case the third line has
  // a quantity but no name, so the row is 2.
  const struct {
    const char* number;
    const char* com;
    std::vector<std::tuple<const char*, const char*, const char*>> rows;
    const char* message;  // nullptr: passes
    F focus;
    int row;
  } cases[] = {
      {"", "", {{"螺丝", "1", "2"}}, "请输入单号", F::Number, -1},
      {"  ", "甲公司", {{"螺丝", "1", "2"}}, "请输入单号", F::Number, -1},
      {"N1", " ", {{"螺丝", "1", "2"}}, "请输入客户名称", F::Partner, -1},
      {"N1", "甲公司", {{"螺丝", "1", ""}, {"", "", ""}, {"", "2", ""}}, "当前行填写了数量，【商品名称】必须填写",
       F::ProductColumn, 2},
      {"N1", "甲公司", {{"   ", "2", ""}}, "当前行填写了数量，【商品名称】必须填写", F::ProductColumn, 0},
      {"N1", "甲公司", {{"螺丝", "", "2"}}, "请添加至少一行明细", F::Grid, -1},
      {"N1", "甲公司", {{"", "", ""}}, "请添加至少一行明细", F::Grid, -1},
      {"N1", "甲公司", {}, "请添加至少一行明细", F::Grid, -1},
      {"N1", "甲公司", {{"螺丝", "0", ""}}, nullptr, F::None, -1},
  };
  // The last cases show that a named line with no quantity does not count as a line, while
  // quantity "0" with a name does count and passes.
  for (const auto& c : cases) {
    BillLines lines;
    lines.Define(Stitles());
    for (const auto& [name, number, price] : c.rows) {
      const int r = lines.AppendBlank();
      lines.SetValue(r, QStringLiteral("s_spname"), QString::fromUtf8(name));
      lines.SetValue(r, QStringLiteral("s_number"), QString::fromUtf8(number));
      lines.SetValue(r, QStringLiteral("s_price"), QString::fromUtf8(price));
    }
    // The three captions passed in are the ones the expected messages quote.
    const BillCheck r = ValidateBill(Header(c.number, c.com), lines, QStringLiteral("单号"),
                                     QStringLiteral("客户名称"), QStringLiteral("商品名称"));
    const std::string what = c.message ? c.message : "passes";
    EXPECT_EQ(r.ok, c.message == nullptr) << what;
    // A passing check carries an empty message, focus None and row -1.
    EXPECT_EQ(r.message, c.message ? QString::fromUtf8(c.message) : QString()) << what;
    EXPECT_EQ(r.focus, c.focus) << what;
    EXPECT_EQ(r.row, c.row) << what;
  }
}

// Figures the grammar cannot read, as older data holds them, stop the save at the
// first line that has one, naming line, column and text; so does a header total the
// grammar cannot read. A line the save drops is named in the question with what it
// lacks; wholly blank lines are not.
TEST_F(EditorDbTest, UnreadableFiguresStopTheSaveAndDroppedLinesAreNamed) {
  using F = BillCheck::Focus;
  // Maps a field to the caption used in messages; any field other than quantity and price falls
  // back to the product caption.
  const auto caption = [](const QString& f) {
    return f == QLatin1String("s_number") ? QStringLiteral("数量")
           : f == QLatin1String("s_price") ? QStringLiteral("单价")
                                            : QStringLiteral("商品名称");
  };
  const struct {
    const char* money;
    std::vector<std::tuple<const char*, const char*, const char*>> rows;  // stored as given
    const char* message;
    F focus;
    int row;
    const char* field;
  } cases[] = {
      {"0.00", {{"螺丝", "1", "2"}, {"甲", "1,234.5", "10"}, {"乙", "1", "1e400"}},
       "第2行“数量”不是有效的数字，输入为“1,234.5”", F::Cell, 1, "s_number"},
      {"0.00", {{"甲", "2", "１２"}}, "第1行“单价”不是有效的数字，输入为“１２”", F::Cell, 0, "s_price"},
      {"1,00", {{"甲", "2", "12"}}, "“金额”不是有效的数字，输入为“1,00”", F::Money, -1, ""},
      {"0.00", {{"甲", " 2 ", "1e3"}}, nullptr, F::None, -1, ""},
  };
  for (const auto& c : cases) {
    BillLines lines;
    lines.Define(Stitles());
    for (const auto& [name, number, price] : c.rows) {
      const int r = lines.AppendBlank();
      for (const auto& [f, v] : {std::pair{"s_spname", name}, {"s_number", number}, {"s_price", price}})
        ASSERT_TRUE(lines.SetStoredValue(r, lines.FieldIndex(QString::fromLatin1(f)), QString::fromUtf8(v)));
    }
    HeaderValues h = Header("N1", "甲公司");
    // The header total is set directly so the check sees the text as given.
    h[QStringLiteral("f_money")] = QString::fromLatin1(c.money);
    const BillCheck r = ValidateBill(h, lines, QStringLiteral("单号"), QStringLiteral("客户名称"),
                                     QStringLiteral("商品名称"), caption);
    const std::string what = c.message ? c.message : "passes";
    EXPECT_EQ(r.message, c.message ? QString::fromUtf8(c.message) : QString()) << what;
    EXPECT_EQ(r.focus, c.focus) << what;
    EXPECT_EQ(r.row, c.row) << what;
    EXPECT_EQ(r.field, QString::fromLatin1(c.field)) << what;
  }

  BillLines lines = MakeLines(Stitles(), {{"螺丝", "", ""}, {"螺母", "2", "3.5"}, {"垫圈", "", "1"}, {"", "", ""}});
  int first = -1;
  EXPECT_EQ(DroppedLinesQuestion(lines, caption, &first),
            QStringLiteral("第1、3行没有数量，保存时不会保存这些行。是否继续保存？"));
  EXPECT_EQ(first, 0);
  lines.SetValue(2, QStringLiteral("s_spname"), QString());
  lines.SetValue(3, QStringLiteral("s_txt1"), QStringLiteral("备注"));
  EXPECT_EQ(DroppedLinesQuestion(lines, caption),
            QStringLiteral("第1行没有数量，第3、4行没有商品名称，保存时不会保存这些行。是否继续保存？"));
  lines.SetValue(0, QStringLiteral("s_number"), QStringLiteral("1"));
  lines.SetValue(2, QStringLiteral("s_price"), QString());
  EXPECT_EQ(DroppedLinesQuestion(lines, caption, &first),
            QStringLiteral("第4行没有商品名称，保存时不会保存该行。是否继续保存？"));
  EXPECT_EQ(first, 3);
  // A note of blanks only leaves the line blank, so no line is named and the question is empty.
  lines.SetValue(3, QStringLiteral("s_txt1"), QStringLiteral("  "));  // blanks only: a blank line
  EXPECT_EQ(DroppedLinesQuestion(lines, caption), QString());
}

// ---- Saving -----------------------------------------------------------------------

QString Key(const char* k) { return QString::fromLatin1(k); }

// The save arguments are the side, mode 0 (new), no edit key, header, lines, and a key generator.
// The generated key D1 becomes f_no and every line's s_fno, and the side gives f_type ck.
TEST_F(EditorDbTest, NewBillStoresOneHeaderAndItsLinesInOrder) {
  BillLines lines = MakeLines(Stitles(), {{"螺丝", "2", "3.5"}, {"", "", ""}, {"垫片", "1", "0.1"}, {"螺母", "3", ""}});
  // The trailing blank lines and the blank second line must not be stored.
  lines.AppendBlanks(kBlankLines);
  HeaderValues h = Header("CK-001", "甲公司");
  h[QStringLiteral("f_txt1")] = QStringLiteral("备注");
  h[QStringLiteral("f_txt12")] = QStringLiteral("never stored");
  // The header holds f_txt12, yet the stored header is expected to have it empty.
  const SaveResult r = SaveBill(*db, OutboundSide(), 0, {}, h, lines, [] { return Key("D1"); });
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.key, Key("D1"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 1);
  EXPECT_EQ(Column(*db, "SELECT f_no||','||f_type||','||f_number||','||f_com||','||f_date||','||f_txt1 FROM jy_kuf"),
            QStringLiteral("D1,ck,CK-001,甲公司,2026-03-01,备注"));
  EXPECT_EQ(Text(*db, "SELECT f_txt12 FROM jy_kuf"), QString());
  // f_txt12 is stored as an empty string, not NULL.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_txt12 = ''"), 1);
  // Stored lines keep their order. The amount 1 x 0.1 is written as 0.10. The line with no price
  // keeps an empty amount.
  EXPECT_EQ(Column(*db, "SELECT s_spname||'/'||s_number||'/'||s_money||'/'||s_fno||'/'||s_ftype FROM jy_kus "
                        "ORDER BY s_id"),
            QStringLiteral("螺丝/2/7.00/D1/ck|垫片/1/0.10/D1/ck|螺母/3//D1/ck"));
}

// A configured s_fno with a typed value still ends up holding the generated key D2. The inbound
// side gives s_ftype rk.
TEST_F(EditorDbTest, EveryLineFieldThatIsAColumnIsWrittenHiddenOrShown) {
  // Delivered settings hide s_cbprice and s_txt1..12; the key column is never taken
  // from the line set.
  setjson["stitles"].push_back({{"title", "键"}, {"name", "s_fno"}, {"visible", true}});
  // s_txt1 and s_cbprice are filled although the settings hide them, and both values are expected
  // in the stored line.
  BillLines lines = MakeLines(Stitles(), {{"螺丝", "2", "3"}});
  lines.SetValue(0, QStringLiteral("s_txt1"), QStringLiteral("红色"));
  lines.SetValue(0, QStringLiteral("s_cbprice"), QStringLiteral("1.25"));
  lines.SetValue(0, QStringLiteral("s_fno"), QStringLiteral("forged"));
  const SaveResult r = SaveBill(*db, InboundSide(), 0, {}, Header("R1", "乙"), lines, [] { return Key("D2"); });
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(Column(*db, "SELECT s_txt1||'/'||s_cbprice||'/'||s_fno||'/'||s_ftype FROM jy_kus"),
            QStringLiteral("红色/1.25/D2/rk"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 1);
}

// A configured line field that is no column of jy_kus would lose what is typed into
// it: the save refuses it by name and neither a new bill nor an edit stores anything.
TEST_F(EditorDbTest, LineFieldThatIsNoColumnIsRefusedAndNothingIsSaved) {
  // A first bill D9 is stored so that both the edit mode and the new mode have something to leave
  // untouched.
  BillDocument first(OutboundSide());
  first.header = Header("N1", "甲");
  first.lines = MakeLines(Stitles(), {{"A", "1", "1"}});
  ASSERT_TRUE(first.Save(*db, [] { return Key("D9"); }).ok);
  // Concatenates identity columns of both tables so one string comparison shows any change.
  const std::string state = "SELECT (SELECT group_concat(f_no||f_number||f_com, ',') FROM jy_kuf)||'#'||"
                            "(SELECT group_concat(s_id||s_fno||s_spname, ',') FROM jy_kus)";
  const QString before = Text(*db, state);

  const struct {
    const char* name;
    bool visible;
  } fields[] = {{"s_color", true}, {"s_x\"); DROP TABLE jy_kuf; --", true}, {"s_guige", false}};
  for (const auto& f : fields) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(std::string(f.name) + (mode ? " edit" : " new"));
      // A copy of the settings, so the extra field does not leak into later iterations.
      ojson config = setjson;
      config["stitles"].push_back({{"title", "颜色"}, {"name", f.name}, {"visible", f.visible}});
      BillDocument doc(OutboundSide());
      doc.EditMode = mode;
      doc.EditKey = mode ? Key("D9") : QString();
      doc.header = Header("N2", "乙");
      doc.lines = MakeLines(ReadFieldConfig(config, "stitles"), {{"B", "2", "1"}});
      doc.lines.SetValue(0, QString::fromUtf8(f.name), QStringLiteral("红"));
      int keysTaken = 0;
      // The generator counts its calls. The refusal comes before a key is taken, so keysTaken
      // stays 0.
      const SaveResult r = doc.Save(*db, [&keysTaken] {
        ++keysTaken;
        return Key("D10");
      });
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, QStringLiteral("保存明细数据失败: 无效的字段：") + QString::fromUtf8(f.name));
      EXPECT_EQ(keysTaken, 0);
      EXPECT_EQ(doc.EditMode, mode);
      EXPECT_EQ(Text(*db, state), before);
      // sqlite3_get_autocommit returns nonzero only when no transaction is open, so a failed save
      // must not leave one behind.
      EXPECT_NE(sqlite3_get_autocommit(db->raw().getHandle()), 0) << "transaction left open";
    }
  }
}

TEST_F(EditorDbTest, EditingThreeLinesDownToTwoKeepsTheKey) {
  BillDocument doc(OutboundSide());
  doc.header = Header("N1", "甲");
  doc.lines = MakeLines(Stitles(), {{"A", "1", "1"}, {"B", "2", "1"}, {"C", "3", "1"}});
  ASSERT_TRUE(doc.Save(*db, [] { return Key("D3"); }).ok);

  BillDocument edit(OutboundSide());
  edit.lines.Define(Stitles());
  edit.EditMode = 1;
  edit.EditKey = Key("D3");
  // Load appends kBlankLines blank lines after the three stored ones.
  ASSERT_TRUE(edit.Load(*db));
  EXPECT_EQ(edit.lines.Count(), 3 + kBlankLines);
  // Removing index 1 drops B. The edit save reuses D3 with no generator, so the stored lines
  // become A then C.
  edit.lines.Remove(1);
  const SaveResult r = edit.Save(*db);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 1);
  EXPECT_EQ(Column(*db, "SELECT s_spname FROM jy_kus WHERE s_fno = 'D3' ORDER BY s_id"), QStringLiteral("A|C"));
}

TEST_F(EditorDbTest, SecondSaveOfTheSameEditorUpdatesTheSameBill) {
  BillDocument doc(OutboundSide());
  doc.header = Header("N1", "甲");
  doc.lines = MakeLines(Stitles(), {{"A", "1", "1"}});
  int keys = 0;
  auto gen = [&keys] { return QStringLiteral("K%1").arg(++keys); };
  // A successful new save switches the document to edit mode with the generated key, so the second
  // save updates K1 and calls the generator no more.
  ASSERT_TRUE(doc.Save(*db, gen).ok);
  EXPECT_EQ(doc.EditMode, 1);
  EXPECT_EQ(doc.EditKey, Key("K1"));
  doc.header[QStringLiteral("f_com")] = QStringLiteral("乙");
  // AppendBlank returns the new row index, and Count() - 1 points at that same row for the
  // quantity.
  doc.lines.SetValue(doc.lines.AppendBlank(), QStringLiteral("s_spname"), QStringLiteral("B"));
  doc.lines.SetValue(doc.lines.Count() - 1, QStringLiteral("s_number"), QStringLiteral("2"));
  ASSERT_TRUE(doc.Save(*db, gen).ok);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(Column(*db, "SELECT f_no||':'||f_com FROM jy_kuf"), QStringLiteral("K1:乙"));
  EXPECT_EQ(Column(*db, "SELECT s_spname FROM jy_kus ORDER BY s_id"), QStringLiteral("A|B"));
}

// Saved as it was loaded, a stored bill is not written again; a change writes it.
TEST_F(EditorDbTest, AStoredBillSavedUntouchedIsNotRewritten) {
  // StoredRows snapshots each table so an untouched save can be compared row for row.
  editortest::StoreOldBill(*db, "OLD", "2025-01-02", 2, "2.01");
  const QStringList header = editortest::StoredRows(*db, "jy_kuf"), lines = editortest::StoredRows(*db, "jy_kus");
  BillDocument doc(OutboundSide());
  doc.lines.Define(Stitles());
  doc.EditMode = 1;
  doc.EditKey = Key("OLD");
  ASSERT_TRUE(doc.Load(*db));
  EXPECT_EQ(doc.lines.Total(), QStringLiteral("2.01"));
  // Appending a blank line and saving leaves both tables as they were.
  doc.lines.AppendBlank();  // a blank line holds nothing to store
  ASSERT_TRUE(doc.Save(*db).ok);
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kuf"), header);
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kus"), lines);

  doc.lines.Post(1, doc.lines.FieldIndex(QStringLiteral("s_number")), QStringLiteral("2"));
  ASSERT_TRUE(doc.Save(*db).ok);
  EXPECT_EQ(Column(*db, "SELECT s_money FROM jy_kus ORDER BY s_id"), QStringLiteral("1.004|2.00"));
  EXPECT_EQ(Text(*db, "SELECT f_txt12 FROM jy_kuf"), QString());

  // Untouched again after that save; a bill deleted meanwhile is not reported saved.
  db->Exec("DELETE FROM jy_kuf");
  const SaveResult gone = doc.Save(*db);
  EXPECT_FALSE(gone.ok);
  EXPECT_EQ(gone.message, QStringLiteral("保存数据失败: 单据不存在或已被删除"));
}

TEST_F(EditorDbTest, HiddenColumnKeepsItsStoredValueThroughAnEdit) {
  // s_txt1 is shown for the first save, so 批次7 is stored on line A.
  editortest::SetVisible(setjson, "stitles", "s_txt1", true);
  BillDocument doc(OutboundSide());
  doc.header = Header("N1", "甲");
  doc.lines = MakeLines(Stitles(), {{"A", "1", "1"}, {"B", "1", "1"}});
  doc.lines.SetValue(0, QStringLiteral("s_txt1"), QStringLiteral("批次7"));
  ASSERT_TRUE(doc.Save(*db, [] { return Key("D4"); }).ok);

  // For the edit, s_txt1 and s_number are hidden. Line A keeps its stored note and both lines keep
  // their quantity through the rewrite; line B had no note, so IFNULL gives ''.
  editortest::SetVisible(setjson, "stitles", "s_txt1", false);
  editortest::SetVisible(setjson, "stitles", "s_number", false);
  BillDocument edit(OutboundSide());
  edit.lines.Define(Stitles());
  edit.EditMode = 1;
  edit.EditKey = Key("D4");
  ASSERT_TRUE(edit.Load(*db));
  edit.lines.SetValue(1, QStringLiteral("s_price"), QStringLiteral("9"));
  ASSERT_TRUE(edit.Save(*db).ok);
  EXPECT_EQ(Column(*db, "SELECT s_spname||'/'||s_number||'/'||s_price||'/'||IFNULL(s_txt1,'') FROM jy_kus "
                        "ORDER BY s_id"),
            QStringLiteral("A/1/1/批次7|B/1/9/"));
}

TEST_F(EditorDbTest, FailingLineInsertLeavesTheDatabaseAsItWas) {
  BillDocument first(OutboundSide());
  first.header = Header("N1", "甲");
  first.lines = MakeLines(Stitles(), {{"A", "1", "1"}, {"B", "2", "1"}});
  ASSERT_TRUE(first.Save(*db, [] { return Key("D5"); }).ok);
  // The trigger aborts any line insert whose product is 'bad', so the save fails after the header
  // and the earlier lines are written.
  db->Exec("CREATE TRIGGER fail_line BEFORE INSERT ON jy_kus WHEN NEW.s_spname = 'bad' "
           "BEGIN SELECT RAISE(ABORT, 'line refused'); END");
  const QString before = Column(*db, "SELECT f_no||f_com||f_money FROM jy_kuf") + "#" +
                         Column(*db, "SELECT s_id||s_spname FROM jy_kus ORDER BY s_id");

  // An edit of the stored bill and a new bill, each with a line the trigger refuses.
  for (int mode : {1, 0}) {
    BillDocument doc(OutboundSide());
    doc.EditMode = mode;
    doc.EditKey = mode ? Key("D5") : QString();
    doc.header = Header("N2", "乙");
    doc.lines = MakeLines(Stitles(), {{"C", "1", "1"}, {"bad", "1", "1"}});
    const SaveResult r = doc.Save(*db, [] { return Key("D6"); });
    EXPECT_FALSE(r.ok);
    // A line failure carries the line-data prefix plus the trigger's own text.
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("保存明细数据失败: "))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("line refused")));
    EXPECT_EQ(doc.EditMode, mode);  // a failed save changes nothing in the editor
    EXPECT_EQ(Column(*db, "SELECT f_no||f_com||f_money FROM jy_kuf") + "#" +
                  Column(*db, "SELECT s_id||s_spname FROM jy_kus ORDER BY s_id"),
              before);
    EXPECT_NE(sqlite3_get_autocommit(db->raw().getHandle()), 0) << "transaction left open";
  }
}

TEST_F(EditorDbTest, UpdateOfAMissingHeaderRollsBackAndSaysSo) {
  BillLines lines = MakeLines(Stitles(), {{"A", "1", "1"}});
  // Mode 1 with a key no header has: the header update finds no row, the data-failure prefix is
  // used, and no lines are inserted.
  const SaveResult r = SaveBill(*db, OutboundSide(), 1, Key("gone"), Header("N", "甲"), lines);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.startsWith(QStringLiteral("保存数据失败: "))) << r.message.toStdString();
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kus"), 0);
  EXPECT_NE(sqlite3_get_autocommit(db->raw().getHandle()), 0);
}

TEST_F(EditorDbTest, BillWithoutLinesToSaveStillEndsItsTransaction) {
  BillLines empty;
  empty.Define(Stitles());
  // Only blank-line-free, empty lines: the header is still stored under D7 and the transaction is
  // closed.
  const SaveResult r = SaveBill(*db, OutboundSide(), 0, {}, Header("N", "甲"), empty, [] { return Key("D7"); });
  EXPECT_TRUE(r.ok);
  EXPECT_NE(sqlite3_get_autocommit(db->raw().getHandle()), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_no = 'D7'"), 1);
}

// ---- Loading ----------------------------------------------------------------------

TEST_F(EditorDbTest, LoadReadsHeaderAndLinesInRowKeyOrderThenBlankLines) {
  // Raw rows: D8 has lines with s_id 9 and 4, and another bill has s_id 5. The load must keep to
  // D8 and order by s_id, so early comes first.
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money, f_txt3) "
           "VALUES ('D8', 'N8', 'rk', '乙', '2025-12-31', '12.00', 't3')");
  db->Exec("INSERT INTO jy_kus (s_id, s_fno, s_spname, s_number, s_price, s_cbprice) VALUES "
           "(9, 'D8', 'late', '1', NULL, 'x'), (4, 'D8', 'early', '2', '6', '2.50'), (5, 'other', 'no', '1', '1', '')");
  HeaderValues h;
  BillLines lines;
  lines.Define(Stitles());
  ASSERT_TRUE(LoadBill(*db, Key("D8"), &h, &lines));
  EXPECT_EQ(h[QStringLiteral("f_number")], QStringLiteral("N8"));
  EXPECT_EQ(h[QStringLiteral("f_date")], QStringLiteral("2025-12-31"));
  EXPECT_EQ(h[QStringLiteral("f_txt3")], QStringLiteral("t3"));
  EXPECT_EQ(h.count(QStringLiteral("f_no")), 0u);
  ASSERT_EQ(lines.Count(), 2 + kBlankLines);
  EXPECT_EQ(lines.Value(0, QStringLiteral("s_spname")), QStringLiteral("early"));
  // The stored '2.50' cost is read as 2.5, a NULL price as "0", and 'x' in s_cbprice as empty.
  EXPECT_EQ(lines.Value(0, QStringLiteral("s_cbprice")), QStringLiteral("2.5"));
  EXPECT_EQ(lines.Value(1, QStringLiteral("s_spname")), QStringLiteral("late"));
  EXPECT_EQ(lines.Value(1, QStringLiteral("s_price")), QStringLiteral("0"));  // NULL price
  EXPECT_EQ(lines.Value(1, QStringLiteral("s_cbprice")), QString());          // did not fit
  // Lines after the loaded ones are blanks, not saved lines; the expectations pin s_id to 0 on the
  // first blank and 30 on the last.
  EXPECT_FALSE(lines.IsSavedLine(2));
  EXPECT_EQ(lines.Value(2, QStringLiteral("s_id")), QStringLiteral("0"));
  EXPECT_EQ(lines.Value(lines.Count() - 1, QStringLiteral("s_id")), QStringLiteral("30"));

  HeaderValues none;
  BillLines blank;
  blank.Define(Stitles());
  // A missing key returns false, leaves the header map empty and gives only the blank lines.
  EXPECT_FALSE(LoadBill(*db, Key("nope"), &none, &blank));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(blank.Count(), kBlankLines);
}

// ---- Picks ------------------------------------------------------------------------

TEST_F(EditorDbTest, ProductFillsShownFieldsQuantityOneAndTheSidesPrice) {
  // Product 7 has an inbound price of 2.5, an outbound price of 4 and a cost of 1.75.
  db->Exec("INSERT INTO jy_spbase (s_id, s_spname, s_txt1, s_rkprice, s_ckprice, s_cbprice) "
           "VALUES (7, '螺丝', '红', '2.5', '4', '1.75')");
  editortest::SetVisible(setjson, "stitles", "s_txt1", true);
  const struct {
    const BillSide* side;
    bool priceShown;
    const char* price;
    const char* money;
    const char* cost;
  } cases[] = {
      {&OutboundSide(), true, "4", "4.00", "1.75"},
      {&InboundSide(), true, "2.5", "2.50", "1.75"},
      {&OutboundSide(), false, "", "", ""},
  };
  for (const auto& c : cases) {
    editortest::SetVisible(setjson, "stitles", "s_price", c.priceShown);
    BillLines lines;
    lines.Define(Stitles());
    lines.AppendBlanks(2);
    ASSERT_TRUE(FillProductLine(*db, *c.side, Stitles(), lines, 1, QStringLiteral("7")));
    EXPECT_EQ(lines.Value(1, QStringLiteral("s_spname")), QStringLiteral("螺丝"));
    EXPECT_EQ(lines.Value(1, QStringLiteral("s_txt1")), QStringLiteral("红"));
    EXPECT_EQ(lines.Value(1, QStringLiteral("s_number")), QStringLiteral("1"));
    EXPECT_EQ(lines.Value(1, QStringLiteral("s_price")), QString::fromLatin1(c.price));
    EXPECT_EQ(lines.Value(1, QStringLiteral("s_money")), QString::fromLatin1(c.money));
    EXPECT_EQ(lines.Value(1, QStringLiteral("s_cbprice")), QString::fromLatin1(c.cost));
    EXPECT_EQ(lines.Value(0, QStringLiteral("s_spname")), QString());
  }
  BillLines lines;
  lines.Define(Stitles());
  lines.AppendBlanks(1);
  // An unknown id, a blank id or an empty config fills nothing and returns false.
  EXPECT_FALSE(FillProductLine(*db, OutboundSide(), Stitles(), lines, 0, QStringLiteral("8")));
  EXPECT_FALSE(FillProductLine(*db, OutboundSide(), Stitles(), lines, 0, QStringLiteral("  ")));
  EXPECT_FALSE(FillProductLine(*db, OutboundSide(), {}, lines, 0, QStringLiteral("7")));
}

TEST(PartnerRowTest, CopiedOnlyIntoShownHeaderEdits) {
  TFieldConfigArray titles = {Entry("f_number", true), Entry("f_com", true), Entry("f_txt1", true),
                              Entry("f_txt2", false), Entry("f_type", true)};
  const std::map<QString, QString> row = {{"f_com", "甲公司"}, {"f_txt1", "电话"}, {"f_txt2", "地址"},
                                          {"f_type", "ck"},    {"f_number", "x"}};
  HeaderValues h;
  // Only f_com and f_txt1 land. f_txt2 is hidden and refused by the predicate. f_number and f_type
  // are shown and pass the predicate, yet the test expects neither to be copied.
  ApplyPartnerRow(row, titles, [](const QString& n) { return n != QLatin1String("f_txt2"); }, h);
  EXPECT_EQ(h, (HeaderValues{{"f_com", "甲公司"}, {"f_txt1", "电话"}}));
}

// Past the file size limit (under "ulimit -f", as the program leaves the signal of the
// limit ignored) the rule cannot store the number it hands out: the bill takes the
// fallback, and the notice says so and names the cause, without calling the file
// damaged. Without the limit the rule's own number comes, and no notice.
TEST(NewBillNumberTest, ARuleThatCannotStoreItsNumberSaysSoAndWhy) {
  // The temporary directory and its files are removed when dir goes out of scope.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(path);
  // The limit is 1024 bytes. With SIGXFSZ ignored, a write past the limit fails with an error
  // instead of ending the process, so the lambda can return the number and notice joined by '|'.
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(1024, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    Db db;
    if (!db.Open(path.toStdString())) return QStringLiteral("not opened");
    QString notice;
    const QString number = NewBillNumber(db, QStringLiteral("ck"), &notice);
    return number + QLatin1Char('|') + notice;
  });
  // ended is false when the run was stopped by a signal, which is then reported.
  ASSERT_TRUE(run.ended) << "ended by signal " << run.signal;
  const QString number = run.result.section(QLatin1Char('|'), 0, 0);
  const QString notice = run.result.section(QLatin1Char('|'), 1);
  // The fallback number is D followed by 14 digits, and the notice opens with that same number and
  // a newline.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^D\\d{14}$")).match(number).hasMatch()) << run.result.toStdString();
  EXPECT_TRUE(notice.startsWith(QStringLiteral("未能按单号规则生成新单号，本单暂用单号 ") + number + QStringLiteral("。\n")))
      << notice.toStdString();
  EXPECT_TRUE(notice.contains(QString::fromUtf8(kMsgDbFileTooLarge))) << notice.toStdString();
  EXPECT_FALSE(notice.contains(QStringLiteral("还原"))) << notice.toStdString();

  Db db;
  ASSERT_TRUE(db.Open(path.toStdString()));
  // The notice starts as "stale" to show that a successful rule-based number clears it.
  QString notice2 = QStringLiteral("stale");
  const QString ruled = NewBillNumber(db, QStringLiteral("ck"), &notice2);
  EXPECT_FALSE(ruled.startsWith(QLatin1Char('D'))) << ruled.toStdString();
  EXPECT_TRUE(notice2.isEmpty()) << notice2.toStdString();
  // A module without a rule takes the fallback in silence, as it always has.
  db.Exec("DELETE FROM order_number_rules WHERE module_code = 'ck'");
  EXPECT_TRUE(NewBillNumber(db, QStringLiteral("ck"), &notice2).startsWith(QLatin1Char('D')));
  EXPECT_TRUE(notice2.isEmpty());
}

TEST(FallbackNumberTest, DAndFourteenDigitsOfNow) {
  // The first eight of the 14 digits are today's date in yyyyMMdd.
  const QString n = FallbackBillNumber();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^D\\d{14}$")).match(n).hasMatch()) << n.toStdString();
  EXPECT_TRUE(n.startsWith(QStringLiteral("D") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

}  // namespace
