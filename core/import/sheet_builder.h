#pragma once
// Collects the non-empty cells of a sheet in any order and lays them out as padded
// rows once the sheet is read, refusing anything beyond the limits before it is
// allocated.
#include <QString>
#include <vector>

#include "core/import/sheet_reader.h"

class SheetBuilder {
 public:
  explicit SheetBuilder(const SheetLimits& limits) : limits_(limits), textBudget_(limits.maxTextChars) {}

  // Texts already held elsewhere (a shared-string table) count against the text limit.
  bool Reserve(qint64 chars, QString* error);

  // False with a message when the position is beyond the limits, the sheet holds too
  // many cells or too much text. Empty texts are no cell. A later text for the same
  // cell wins. A text that shares the data of one already held (sharedText) costs no
  // text budget.
  bool Add(qint64 row, qint64 column, QString text, QString* error, bool sharedText = false);

  // The rows, each padded to the last used column; false when the padded grid would
  // exceed the cell limit.
  bool Finish(SheetData& out, QString* error);

 private:
  struct Cell {
    int row;
    int column;
    QString text;
  };
  const SheetLimits& limits_;
  std::vector<Cell> cells_;
  int lastRow_ = -1;
  int lastColumn_ = -1;
  qint64 textBudget_;
};

namespace sheetmsg {
QString Corrupt(const QString& detail);
QString TooManyRows(const SheetLimits& limits);
QString TooManyColumns(const SheetLimits& limits);
QString TooManyCells(const SheetLimits& limits);
QString TooMuchText(const SheetLimits& limits);
}  // namespace sheetmsg
