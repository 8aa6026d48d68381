#pragma once
// Writes one table of texts to a spreadsheet file. Every cell is written as text (a
// shared string), never as a number, date or formula, so "00123" or "=A1" arrive as
// typed. Empty texts leave their cell empty.
#include <QString>
#include <QStringList>
#include <vector>

// The format follows the extension: ".xls" (any case) is the Excel 97 binary
// workbook, anything else Office Open XML (.xlsx). Row 0 holds headers, row i holds
// rows[i-1]. The sheet name is made legal first (LegalSheetName). The file is
// written to a temporary file beside it and renamed over it, so a failed write
// leaves an existing file as it was and never half a file. False with a message
// when the data does not fit the format or the file cannot be written.
bool WriteSpreadsheet(const QString& path, const QString& sheetName, const QStringList& headers,
                      const std::vector<QStringList>& rows, QString* error);

// A sheet name spreadsheet programs accept: the characters : \ / ? * [ ] and control
// characters become "_", apostrophes at either end go, at most 31 characters; an
// empty result is "Sheet1", and "History" (reserved by Excel) becomes "History1".
QString LegalSheetName(const QString& name);
