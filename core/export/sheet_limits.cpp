/*
 * Builds the messages shown when a text or a sheet is too large for a spreadsheet format, and
 * finds the first text that is too long. CheckTextLengths checks the headers first, then each row
 * in order, and stops at the first text over kMaxCellText. It reports that cell through
 * TooLongText, where index 0 is the header row.
 */
#include "core/export/sheet_limits.h"

namespace sheetlimits {

QString TooLongText(qsizetype row, qsizetype col) {
  return QStringLiteral("第%1行第%2列的文字超过%3个字符，电子表格无法保存")
      .arg(row + 1)
      .arg(col + 1)
      .arg(kMaxCellText);
}

QString CheckTextLengths(const QStringList& headers, const std::vector<QStringList>& rows) {
  for (qsizetype c = 0; c < headers.size(); ++c)
    if (headers[c].size() > kMaxCellText) return TooLongText(0, c);
  // Data row r is passed as r + 1 because the header takes index 0, and TooLongText then makes
  // both indices 1-based: data row 0, column 2 reads as 第2行第3列.
  for (size_t r = 0; r < rows.size(); ++r)
    for (qsizetype c = 0; c < rows[r].size(); ++c)
      if (rows[r][c].size() > kMaxCellText) return TooLongText(qsizetype(r) + 1, c);
  return {};
}

QString TooManyRows(qsizetype rows, qsizetype max, const QString& format) {
  // Only the .xls message gets the extra hint to save as .xlsx instead.
  return QStringLiteral("表格共%1行（含标题行），%2 文件最多只能保存%3行").arg(rows).arg(format).arg(max) +
         (format == QLatin1String(".xls") ? QStringLiteral("，请改存为 .xlsx 文件") : QString());
}

QString TooManyColumns(qsizetype columns, qsizetype max, const QString& format) {
  return QStringLiteral("表格共%1列，%2 文件最多只能保存%3列").arg(columns).arg(format).arg(max) +
         (format == QLatin1String(".xls") ? QStringLiteral("，请改存为 .xlsx 文件") : QString());
}

}  // namespace sheetlimits
