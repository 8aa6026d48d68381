#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The first worksheet of a spreadsheet file as text: .xlsx (zip + XML) or .xls
// (Excel 97), chosen by the file's extension. Numbers read with up to 15 significant
// digits, date cells as "yyyy-mm-dd", booleans as the reader shows them ("TRUE" /
// "FALSE"); a missing cell is an empty text. Every row has the same number of cells
// (the last used column). Hostile files cannot exhaust memory: entry sizes, rows,
// columns and shared strings are capped.
struct SheetData {
  std::vector<QStringList> rows;  // row 0 is the first row of the sheet
};

// False with a message in error when the file cannot be read or has no worksheet.
bool ReadFirstSheet(const QString& path, SheetData& out, QString* error = nullptr);
