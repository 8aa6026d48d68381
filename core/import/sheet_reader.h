#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <vector>

class QIODevice;
class WorkProgress;

// The first worksheet of a spreadsheet file as text: .xlsx (zip + XML) or .xls
// (Excel 97), chosen by the file's first bytes whatever its extension; anything else
// is refused. Numbers read with up to 15 significant digits, date cells as
// "yyyy-mm-dd", time-only cells as "hh:mm:ss", booleans as the reader shows them
// ("TRUE" / "FALSE"); a missing cell is an empty text. Every row has the same number
// of cells (the last used column). Hostile files cannot exhaust memory: entry sizes,
// rows, columns and shared strings are capped.
struct SheetData {
  std::vector<QStringList> rows;  // row 0 is the first row of the sheet
};

// The caps a file must stay within; anything beyond them is refused with a message,
// never allocated for. The defaults are the format's own limits where it has them.
struct SheetLimits {
  qint64 maxEntryBytes = qint64(256) << 20;     // uncompressed size of one zip entry
  int maxRows = 1048576;                        // rows of the sheet (last used row)
  int maxColumns = 16384;                       // columns of the sheet (last used column)
  qint64 maxCells = qint64(1) << 22;            // rows x columns of the padded result
  int maxSharedStrings = 1 << 21;               // entries of the shared-string table
  // Total length (UTF-16 units) of the texts held at once: the shared strings and the
  // sheet's own cell texts (numbers, inline strings); a cell that names a shared
  // string costs nothing more.
  qint64 maxTextChars = qint64(64) << 20;
  int maxStyles = 65536;                        // cell formats in the style sheet
  // Set from another thread when the user gives up; the reader then stops at its next
  // piece of input with kReadCancelledMessage.
  const std::atomic<bool>* stop = nullptr;
};

// The error text when the workbook holds no worksheet; the imports show it as is.
inline const char* const kNoWorksheetMessage = "无法读取Excel工作表！";

// The error text when the user gave the reading up.
inline const char* const kReadCancelledMessage = "已取消读取Excel文件";

// False with a message in error when the file cannot be read or has no worksheet.
bool ReadFirstSheet(const QString& path, SheetData& out, QString* error = nullptr);
// With progress, the file is read away from the window's thread (.xlsx in a worker
// thread, .xls in its child process) while the window keeps running; a cancel there
// ends the reading with kReadCancelledMessage and no rows.
bool ReadFirstSheet(const QString& path, SheetData& out, QString* error, const SheetLimits& limits,
                    WorkProgress* progress = nullptr);

// The two readers on their own: an .xlsx from an open device (read from its start)
// and an .xls from a file.
bool ReadFirstSheetXlsx(QIODevice* device, SheetData& out, QString* error, const SheetLimits& limits);
bool ReadFirstSheetXls(const QString& path, SheetData& out, QString* error, const SheetLimits& limits,
                       WorkProgress* progress = nullptr);

// Removes the copies of workbooks ("tarvex-xls-*") that an earlier run of the program
// left in the temporary folder; called once at start by the one running instance.
void RemoveStaleXlsCopies();
