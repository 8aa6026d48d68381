// Cells longer than two records of an .xls shared-string table: a file LibreOffice
// wrote and our own writer's longest cell read back whole, with the cells after them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/export/sheet_limits.h"
#include "core/export/spreadsheet_writer.h"
#include "core/import/sheet_reader.h"

namespace {

QString Repeat(const QString& unit, int chars) {
  QString s;
  while (s.size() < chars) s += unit;
  return s.left(chars);
}

TEST(XlsLongText, LibreOfficeCellOfTwentyThousandCharactersReadsWhole) {
  // Written by LibreOffice from a CSV: header, one cell of 20,000 Chinese characters
  // (over four records of the table), and a short row after it.
  const QString path = qEnvironmentVariable("TARVEX_SOURCE_DIR") + "/tests/import/data/long_cell_libreoffice.xls";
  SheetData out;
  QString error;
  ASSERT_TRUE(ReadFirstSheet(path, out, &error)) << error.toStdString();
  ASSERT_EQ(out.rows.size(), 3u);
  EXPECT_EQ(out.rows[0], (QStringList{QStringLiteral("商品名称"), QStringLiteral("规格")}));
  EXPECT_EQ(out.rows[1][0], QStringLiteral("长文本"));
  EXPECT_EQ(out.rows[1][1], Repeat(QStringLiteral("甲乙丙丁戊己庚辛壬癸"), 20000));
  EXPECT_EQ(out.rows[2], (QStringList{QStringLiteral("短"), QStringLiteral("乙")}));
}

TEST(XlsLongText, LongestCellsOfOurOwnFileReadBackWhole) {
  // Two-byte and one-byte characters split at different places; short texts around.
  const QString wide = Repeat(QStringLiteral("商品规格说明"), sheetlimits::kMaxCellText);
  const QString narrow = Repeat(QStringLiteral("abc-123 "), sheetlimits::kMaxCellText - 1);
  const std::vector<QStringList> rows = {{QStringLiteral("甲"), wide},
                                         {QStringLiteral("乙"), narrow},
                                         {QStringLiteral("丙"), QStringLiteral("短")}};
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.xls"));
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(path, QStringLiteral("商品"), {QStringLiteral("名称"), QStringLiteral("规格")}, rows,
                               &error))
      << error.toStdString();
  SheetData out;
  ASSERT_TRUE(ReadFirstSheet(path, out, &error)) << error.toStdString();
  ASSERT_EQ(out.rows.size(), 4u);
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(out.rows[r + 1], rows[r]) << "row " << r + 1;
}

}  // namespace
