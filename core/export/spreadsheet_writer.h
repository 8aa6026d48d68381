#pragma once
// Writes one table of texts to a spreadsheet file. Every cell is written as text,
// never as a number, date or formula, so "00123" or "=A1" arrive as typed, and every
// text reads back exactly as it was given: where a format cannot hold a character it
// is written the way that format spells it. Empty texts leave their cell empty.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class WorkProgress;

// A table to write: the header row, then rows handed out one at a time, so a long
// list is never copied into texts before it is written.
struct SheetTable {
  QStringList headers;
  qsizetype rows = 0;     // data rows, the header row not counted
  qsizetype columns = 0;  // the widest row, the header row included
  // Fills cells with the texts of data row r (0 is the first row after the header).
  std::function<void(qsizetype r, QStringList& cells)> row;
};

// A table over texts already held.
SheetTable TableOf(const QStringList& headers, const std::vector<QStringList>& rows);

enum class SheetWrite { Written, Cancelled, Failed };

struct SheetWriteOptions {
  // false: an existing file makes the write fail, and stays as it was.
  bool replace = true;
  // Given: the file is written in a child process while the window keeps running, and
  // "取消" there ends it at once. Null: written here, to the end.
  WorkProgress* progress = nullptr;
};

// Why a table of that many data rows and columns does not fit the format of path; empty
// when it fits. Cheap: callers ask before they collect anything.
QString CheckSheetSize(const QString& path, qsizetype dataRows, qsizetype columns);

// The format follows the extension: ".xls" (any case) is the Excel 97 binary workbook,
// anything else Office Open XML (.xlsx). The sheet name is made legal first
// (LegalSheetName). The file is written under a temporary name in the target's folder
// and renamed to path only when complete, so a failed or cancelled write leaves no
// file and no half a file, and an existing file stays as it was. Failed comes with a
// message in error: the table does not fit the format, or the file cannot be written.
SheetWrite WriteSheet(const QString& path, const QString& sheetName, const SheetTable& table,
                      const SheetWriteOptions& options, QString* error);

// The same for texts already held, written here, replacing an existing file.
bool WriteSpreadsheet(const QString& path, const QString& sheetName, const QStringList& headers,
                      const std::vector<QStringList>& rows, QString* error);

// What the user is told when the system refuses a write with err (an errno value): the
// cause, in words the user can act on.
QString WriteFaultText(int err);

// A sheet name spreadsheet programs accept: the characters : \ / ? * [ ] and control
// characters become "_", apostrophes at either end go, at most 31 characters; an
// empty result is "Sheet1", and "History" (reserved by Excel) becomes "History1".
QString LegalSheetName(const QString& name);

// A text as an .xlsx cell must carry it: NUL, U+FFFE, U+FFFF and lone surrogates
// (which XML cannot hold) as _xHHHH_, and the underscore of a literal "_xHHHH_" as
// _x005F_, so readers that decode escapes give the text back. The other control
// characters are left to the writing library, which escapes them the same way.
QString EscapeForXlsx(const QString& text);
