/*
 * Tests the money-in-capitals conversion against its two-decimal figures, font text round trips,
 * the number parsers, lookups in the print facade's named string grids, the ini default-printer
 * setting, how library messages are routed by kind, and device pixel density. The grid tests share
 * global state: a TqorPrint fills PrintDataGrids, PrintTemplateText and PrintModuleName, and
 * destroying it frees its grids. For that reason each GridLookups test builds its own facade. The
 * ini test moves the process into a temporary directory and moves it back afterwards, because the
 * settings file is written in the current directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/money_text.h"
#include "print_test_support.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/helpers/qor_print.h"

namespace {

// 整 closes an amount with no fen. A zero gap inside the amount is read as one 零: 100.05 has no
// jiao, so it gives 零伍分. An amount under one yuan drops 元, so 0.01 is just 壹分.
TEST(MoneyToChineseUpper, Examples) {
  const struct {
    double amount;
    const char* text;
  } cases[] = {
      {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
      {100, "壹佰元整"},
      {100.05, "壹佰元零伍分"},
      {0.5, "伍角整"},
      {10010, "壹万零壹拾元整"},
      {100000001.5, "壹亿零壹元伍角整"},
      {1010101.01, "壹佰零壹万零壹佰零壹元零壹分"},
      // 20000000.07 x 100 is 2000000006.99999... in binary: must still be 7 fen.
      {20000000.07, "贰仟万元零柒分"},
      {0.01, "壹分"},
      {1.1, "壹元壹角整"},
      {100000000, "壹亿元整"},
      {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      // Mended: zero, negatives and amounts past the last unit.
      {0, "零元整"},
      {0.004, "零元整"},
      {-0.004, "零元整"},
      {-1234.56, "负壹仟贰佰叁拾肆元伍角陆分"},
      {10000000000000.0, "10000000000000.00"},
      {-12345678901234.5, "负12345678901234.50"},
  };
  // From 10^13 on, the text falls back to plain figures with two decimals. Negatives are prefixed
  // with 负.
  for (const auto& c : cases) EXPECT_EQ(MoneyToChineseUpper(c.amount), QString::fromUtf8(c.text)) << c.amount;
  // NaN gives an empty string. 1e308 lies far past the last unit, so its figures start with
  // "1000".
  EXPECT_EQ(MoneyToChineseUpper(std::nan("")), QString());
  EXPECT_EQ(MoneyToChineseUpper(1e308).left(4), QStringLiteral("1000"));
}

// The capitals and the "#0.00" figures beside them round the same way: halves of a
// fen away from zero, on the number as its 15-digit text shows it.
TEST(MoneyToChineseUpper, RoundsLikeTheFiguresBesideIt) {
  const struct {
    double amount;
    const char* figures;
    const char* capitals;
  } cases[] = {
      {0, "0.00", "零元整"},
      {0.005, "0.01", "壹分"},
      {0.125, "0.13", "壹角叁分"},
      {1.005, "1.01", "壹元零壹分"},  // stored as 1.00499999...
      {2.625, "2.63", "贰元陆角叁分"},
      {2.63, "2.63", "贰元陆角叁分"},
      {10.00, "10.00", "壹拾元整"},
      {100000.01, "100000.01", "壹拾万元零壹分"},
      {-2.625, "-2.63", "负贰元陆角叁分"},
      {-0.004, "0.00", "零元整"},
      {0.0049999, "0.00", "零元整"},
      {9.995, "10.00", "壹拾元整"},
      {99999999999.995, "100000000000.00", "壹仟亿元整"},
      {9999999999999.99, "9999999999999.99", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      {12345678901234.56, "12345678901234.56", "12345678901234.56"},
      {10000000000000.125, "10000000000000.13", "10000000000000.13"},  // exactly .125 in binary
  };
  // Both helpers round the 15-digit text of the number, not its binary value. 1.005 is stored as
  // 1.00499…, yet reads "1.005" and rounds to 1.01. 9.995 becomes 10.00 and so 壹拾元整.
  for (const auto& c : cases) {
    EXPECT_EQ(common::FixedTwoDecimals(c.amount), c.figures) << c.amount;
    EXPECT_EQ(MoneyToChineseUpper(c.amount), QString::fromUtf8(c.capitals)) << c.amount;
  }
  // For NaN the figures read "0.00", while the capitals above are empty.
  EXPECT_EQ(common::FixedTwoDecimals(std::nan("")), "0.00");
}

TEST(FontText, RoundTripAndForgivingRead) {
  TToolFont f;
  f.Name = QStringLiteral("宋体");
  f.Size = 9;
  f.Color = 255;
  f.Charset = 134;
  f.Bold = true;
  f.Underline = true;
  // The order is name, size, colour, charset, then four flags as 1/0 and a trailing comma. Bold
  // and Underline set give 1,0,1,0.
  EXPECT_EQ(FontToText(f), QStringLiteral("宋体,9,255,134,1,0,1,0,"));
  EXPECT_EQ(TextToFont(FontToText(f)), f);
  f.StrikeOut = true;
  f.Italic = true;
  EXPECT_EQ(TextToFont(FontToText(f)), f);

  const TToolFont fresh;
  // Size, colour and charset that cannot be read fall back to 8, 0 and 134, while the readable
  // Bold flag is still taken.
  EXPECT_EQ(TextToFont(QStringLiteral("黑体,x,y,z,1,")).Size, 8);
  EXPECT_EQ(TextToFont(QStringLiteral("黑体,x,y,z,1,")).Color, 0);
  EXPECT_EQ(TextToFont(QStringLiteral("黑体,x,y,z,1,")).Charset, 134);
  EXPECT_TRUE(TextToFont(QStringLiteral("黑体,x,y,z,1,")).Bold);

  // Fields the text does not hold keep a new font's values; no comma: a new font.
  const TToolFont partial = TextToFont(QStringLiteral("黑体,12"));
  EXPECT_EQ(partial.Name, QStringLiteral("黑体"));
  EXPECT_EQ(partial.Size, fresh.Size);
  EXPECT_EQ(TextToFont(QStringLiteral("宋体")), fresh);
  EXPECT_EQ(TextToFont(QString()), fresh);
}

TEST(NumberText, SafeParsers) {
  const struct {
    const char* text;
    double f;
    int i;
  } cases[] = {
      {"12.5", 12.5, 0},       {" -3 ", -3, -3},   {"", 0, 0},        {"abc", 0, 0},
      {"1,5", 0, 0},           {"1e3", 1000, 0},   {"inf", 0, 0},     {"nan", 0, 0},
      {"1e999", 0, 0},         {"42", 42, 42},     {"$1F", 0, 31},    {"99999999999", 99999999999.0, 0},
      {"$-1", 0, 0},           {"12abc", 0, 0},
  };
  // Both parsers return 0 unless the whole trimmed text is a number: a decimal comma, trailing
  // letters, inf, nan and overflow all give 0. Only the int parser reads "$1F" as hex 31, and it
  // turns "12.5" and "99999999999", which is past int range, into 0.
  for (const auto& c : cases) {
    EXPECT_EQ(StrToFloatSafe(QString::fromUtf8(c.text)), c.f) << c.text;
    EXPECT_EQ(StrToIntSafe(QString::fromUtf8(c.text)), c.i) << c.text;
  }
}

class GridLookups : public ::testing::Test {
 protected:
  // The fixture's facade lives for the whole test, and every grid it adds is registered in
  // PrintDataGrids.
  TqorPrint print{QStringLiteral("F"), QString()};
};

TEST_F(GridLookups, FindByNameAndCaption) {
  print.AddGrid(QStringLiteral("主表"), 2, 2);
  // Same name, added second. FindGrid returns the first one added, the 2×2 grid.
  print.AddGrid(QStringLiteral("主表"), 5, 1);
  EXPECT_EQ(FindGrid(QStringLiteral("子表")), nullptr);
  StringGrid* first = FindGrid(QStringLiteral("主表"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RowCount(), 2);  // the first of two with that name

  // The arguments are name, column, row. Row 0 holds the captions, so "金额" heads column 1 and 12.5
  // sits beneath it in row 1.
  print.SetGridCells(QStringLiteral("主表"), 0, 0, QStringLiteral("Name"));
  print.SetGridCells(QStringLiteral("主表"), 1, 0, QStringLiteral("金额"));
  print.SetGridCells(QStringLiteral("主表"), 1, 1, QStringLiteral("12.5"));
  print.SetGridCells(QStringLiteral("没有"), 0, 1, QStringLiteral("x"));  // no such table: nothing
  print.SetGridCells(9, 9, QStringLiteral("outside"));                     // outside: nothing
  // Caption lookup ignores case. A missing caption gives -1.
  EXPECT_EQ(GridColumnIndex(first, QStringLiteral("name")), 0);
  EXPECT_EQ(GridColumnIndex(first, QStringLiteral("NAME")), 0);
  EXPECT_EQ(GridColumnIndex(first, QStringLiteral("数量")), -1);
  EXPECT_EQ(GridCellByCaption(first, QStringLiteral("金额"), 1), QStringLiteral("12.5"));
  EXPECT_EQ(GridCellByCaption(first, QStringLiteral("数量"), 1), QString());
  // A row past the grid's end gives an empty string, as does a null grid.
  EXPECT_EQ(GridCellByCaption(first, QStringLiteral("金额"), 7), QString());
  EXPECT_EQ(GridColumnIndex(nullptr, QStringLiteral("金额")), -1);
  EXPECT_EQ(GridCellByCaption(nullptr, QStringLiteral("金额"), 1), QString());

  // An empty name throws, and the failed adds leave the count at two.
  EXPECT_THROW(print.AddGrid(QString(), 1, 1), PrintError);
  try {
    print.AddGrid(QString(), 1, 1);
  } catch (const PrintError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("数据表名称不能为空！"));
  }
  EXPECT_EQ(PrintDataGrids.size(), 2u);
}

TEST_F(GridLookups, FacadeFreesItsTables) {
  // LiveCount counts the StringGrid objects still alive.
  const long before = StringGrid::LiveCount();
  {
    TqorPrint other(QStringLiteral("F"), QStringLiteral("{}"));
    other.AddGrid(QStringLiteral("主表"), 3, 3);
    // Negative sizes give an empty table with zero rows.
    other.AddGrid(QStringLiteral("子表"), -1, -4);  // negative sizes are empty tables
    EXPECT_EQ(FindGrid(QStringLiteral("子表"))->RowCount(), 0);
    EXPECT_EQ(StringGrid::LiveCount(), before + 2);
    EXPECT_EQ(PrintTemplateText, QStringLiteral("{}"));
    EXPECT_EQ(PrintModuleName, QStringLiteral("F"));
  }
  // Destroying the facade frees both of its grids and empties the registry.
  EXPECT_EQ(StringGrid::LiveCount(), before);
  EXPECT_TRUE(PrintDataGrids.empty());
}

TEST(VkrSetIni, DefaultPrinterReadAndWrite) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString old = QDir::currentPath();
  // vkr_set.ini is created in the current directory, so the test works in a temporary one.
  QDir::setCurrent(dir.path());
  EXPECT_EQ(ReadIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QString()), QString());
  EXPECT_EQ(ReadIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("d")),
            QStringLiteral("d"));
  ASSERT_TRUE(WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("办公室 HP")));
  ASSERT_TRUE(WriteIniSetting(QStringLiteral("other"), QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("vkr_set.ini"))));
  // Other sections do not disturb the print section, and a missing key returns the given default.
  EXPECT_EQ(ReadIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QString()),
            QStringLiteral("办公室 HP"));
  EXPECT_EQ(ReadIniSetting(QStringLiteral("print"), QStringLiteral("missing"), QStringLiteral("d")),
            QStringLiteral("d"));
  // An empty printer name is a stored value, not a missing one.
  ASSERT_TRUE(WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QString()));
  // Once an empty value has been written it is returned instead of the default "d".
  EXPECT_EQ(ReadIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("d")), QString());
  QDir::setCurrent(old);
}

// What failed is told with the error icon, everything else with the information icon.
TEST(LibMessages, FailuresAreToldAsFailures) {
  // The kind sink receives each message text together with its kind.
  std::vector<std::pair<QString, LibMessageKind>> told;
  SetLibMessageKindSink([&](const QString& t, LibMessageKind k) { told.emplace_back(t, k); });
  ShowLibMessage(U("模板保存成功"));
  // RunGuarded reports an exception's text as a failure. A throw that is not a std::exception is
  // reported as 未知错误.
  RunGuarded([] { throw std::runtime_error("打印机不可用"); });
  RunGuarded([] { throw 1; });
  ShowLibFailure(U("图片保存失败：a.bmp"));
  SetLibMessageSink(nullptr);
  const std::vector<std::pair<QString, LibMessageKind>> expected = {
      {U("模板保存成功"), LibMessageKind::Info},
      {U("打印机不可用"), LibMessageKind::Failure},
      {U("未知错误"), LibMessageKind::Failure},
      {U("图片保存失败：a.bmp"), LibMessageKind::Failure},
  };
  EXPECT_EQ(told, expected);
  // A plain recorder still hears both kinds.
  RecordedMessages plain;
  ShowLibFailure(U("x"));
  EXPECT_EQ(plain.texts, QStringList{U("x")});
}

TEST(DevicePixels, FromTheDevice) {
  QImage img(10, 10, QImage::Format_RGB32);
  // 11811 dots per metre is 11.811 per millimetre. The bool picks the horizontal or the vertical
  // density.
  img.setDotsPerMeterX(11811);  // 300 dpi
  img.setDotsPerMeterY(3937);   // 100 dpi
  EXPECT_NEAR(DevicePixelsPerMm(&img, true), 11.811, 0.01);
  EXPECT_NEAR(DevicePixelsPerMm(&img, false), 3.937, 0.01);
  // A null device still gives a positive density.
  EXPECT_GT(DevicePixelsPerMm(nullptr, true), 0.0);
}

}  // namespace
