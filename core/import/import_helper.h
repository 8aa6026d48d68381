#pragma once
// The one way a spreadsheet's rows reach a table: one transaction for the whole file,
// a savepoint per row. A row the database refuses is rolled back to its savepoint,
// reported and skipped, and the rest land; nothing of the file is kept unless the
// final commit succeeds, so an import cut short never leaves half a file behind to be
// duplicated by the next attempt. The user's "取消" in the progress dialog means the
// same: nothing of the file is kept.
//
// A row that holds something but lacks the cell every record needs (a product's name,
// a partner's name) is skipped, and the summary names it with the reason; a wholly
// blank row is no row at all.
//
// A failure that would refuse every row alike (a read-only file or folder, a full
// disk, a file another program holds, a broken file) is no row's fault: the import
// stops at it, takes back the rows written before it and says so, rather than
// counting thousands of failed rows without a cause.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class Db;
class SqlAllowList;
class WorkProgress;
struct SheetData;

namespace importer {

// Longest cell text a row may carry. The database holds any length; the cap only keeps
// a runaway cell from being stored as a record.
inline constexpr int kMaxCellChars = 1000000;

// Which rows after the header are data rows. A row with every cell blank is never one.
enum class RowRule {
  FirstCellFilled,  // the cell in the table's first column is not blank; a row that
                    // fills only other cells is skipped, named by the header cell
  AnyCellFilled,    // at least one cell is not blank (and the required cell, if any)
};

// The cell every imported row must fill (AnyCellFilled): its sheet column (-1: the
// sheet has no such column, so every row lacks it) and the caption that names it.
struct RequiredCell {
  int column = -1;
  QString caption;
};

struct Target {
  const SqlAllowList* table = nullptr;
  // The field each sheet column fills (empty: not imported). A field the allow-list
  // refuses stops the import before any row with refusal followed by the name.
  QStringList fields;
  QString refusal;
  // Columns the program itself names, every row with the same value (a partner's side).
  std::vector<std::pair<std::string, QString>> fixed;
  RowRule rule = RowRule::FirstCellFilled;
  int firstColumn = 0;  // the table's first sheet column (RowRule::FirstCellFilled)
  std::optional<RequiredCell> required;  // RowRule::AnyCellFilled
  // Hears every row; a cancel there stops before the next row.
  WorkProgress* progress = nullptr;
};

struct RowFailure {
  int row = 0;  // 1 is the first row after the header
  QString message;
  bool tooLong = false;  // refused for a cell above kMaxCellChars, before the database saw it
};

// A row left out because it lacks a required cell, numbered as the import's other
// messages number rows (1 is the first row after the header), and why.
struct RowSkip {
  int row = 0;
  QString reason;  // "商品名称为空"
};

struct Result {
  int ok = 0;
  int failed = 0;
  bool cancelled = false;  // the user stopped the import: nothing was stored, ok is 0
  std::vector<RowFailure> failures;
  std::vector<RowSkip> skipped;
};

// What the summary says of a cancelled import.
inline const QString kCancelledText = QStringLiteral("导入已取消，没有导入任何记录");

// The summary's line on skipped rows: "跳过 1 行：第8行 商品名称为空" (the first ten
// named, "…" after them); empty when none was skipped.
QString SkippedText(const std::vector<RowSkip>& skipped);

// The import stopped before its end for a reason outside the rows; what() is the whole
// Chinese text the user is shown: the cause, then that nothing of the file was kept
// and how many rows that took back.
class ImportStopped : public std::runtime_error {
 public:
  ImportStopped(const QString& text, int undone);
  int Undone() const { return undone_; }

 private:
  int undone_;
};

// Whether the database error e would refuse any row alike: the file, its folder, the
// disk, a lock or the connection, not the row's values.
bool RefusesEveryRow(const std::exception& e);

// The text of a stop: its cause, then what became of the rows written before it.
QString StopText(const std::exception& cause, int written);

// Runs what an import reads from the database before its first row (the table's
// columns). A failure there that would refuse every row (the file held by another
// program, unreadable) is raised as ImportStopped with the words a stop among the
// rows has, so every whole-file failure tells the user alike that nothing was
// imported; anything else passes through as it is.
template <class F>
decltype(auto) BeforeRows(F&& f) {
  try {
    return f();
  } catch (const ImportStopped&) {
    throw;
  } catch (const std::exception& e) {
    if (RefusesEveryRow(e)) throw ImportStopped(StopText(e, 0), 0);
    throw;
  }
}

// Inserts the data rows of sheet (row 0 is the header) with every value bound as its
// trimmed text. onFailure, when given, hears each refused row as it happens. Raises
// for what is not one row's fault: a refused field, no field at all, a statement that
// cannot be prepared; and ImportStopped for a failure that refuses every row, a row
// that ended the whole transaction, a commit that fails. Then nothing of the file is
// stored.
Result ImportRows(Db& db, const SheetData& sheet, const Target& target,
                  const std::function<void(const RowFailure&)>& onFailure = {});

// Where the table starts: the first header cell that is not blank (0 when none is).
int FirstHeaderColumn(const QStringList& header);

// Whether any field is mapped at all.
bool AnyField(const QStringList& fields);

}  // namespace importer
