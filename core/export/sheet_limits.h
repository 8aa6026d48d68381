#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace sheetlimits {

// Longest text Excel keeps in one cell, in UTF-16 code units (both file formats).
constexpr int kMaxCellText = 32767;

// Empty when every text fits in a cell; otherwise the message naming the first cell
// that does not (row 1 is the header row).
QString CheckTextLengths(const QStringList& headers, const std::vector<QStringList>& rows);

// The message for the text in row, col (0-based; row 0 is the header row) that is
// longer than a cell holds.
QString TooLongText(qsizetype row, qsizetype col);

// The message for a sheet with more rows or columns than the format allows.
QString TooManyRows(qsizetype rows, qsizetype max, const QString& format);
QString TooManyColumns(qsizetype columns, qsizetype max, const QString& format);

}  // namespace sheetlimits
