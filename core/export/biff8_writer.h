#pragma once
// Our own writer of the Excel 97 binary workbook (.xls): one worksheet, every cell a
// shared string, inside a compound file with one "Workbook" stream.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace biff8 {

// What one .xls worksheet can hold.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

// Builds the whole .xls file: row 0 holds headers, row i holds rows[i-1]. Empty texts
// leave their cell empty. The sheet name is written as given (make it legal first).
// False with a message when the data does not fit the format (too many rows or
// columns, a text longer than sheetlimits::kMaxCellText).
bool BuildXls(const QString& sheetName, const QStringList& headers, const std::vector<QStringList>& rows,
              QByteArray* out, QString* error);

// The workbook stream alone (globals and one worksheet), no container around it.
QByteArray BuildWorkbookStream(const QString& sheetName, const QStringList& headers,
                               const std::vector<QStringList>& rows);

// A version 3 compound file (512-byte sectors) holding one stream named streamName.
// Streams shorter than the 4096-byte mini-stream cutoff are padded with zeros up to
// it, so everything lives in ordinary sectors.
QByteArray BuildCompoundFile(const QByteArray& stream, const QString& streamName = QStringLiteral("Workbook"));

}  // namespace biff8
