#pragma once
// What every read must keep, whatever the bytes: a failure leaves no rows and says
// why; a success gives rows of one width within the limits.
#include <cstdio>
#include <cstdlib>

#include "core/import/sheet_reader.h"

namespace sheetcheck {

// Small enough that a fuzz input cannot spend seconds or gigabytes within them.
inline SheetLimits FuzzLimits() {
  SheetLimits l;
  l.maxEntryBytes = 8 << 20;
  l.maxCells = 1 << 18;
  l.maxSharedStrings = 1 << 16;
  l.maxTextChars = 4 << 20;
  return l;
}

inline void Check(bool ok, const SheetData& out, const QString& error, const SheetLimits& limits) {
  auto fail = [](const char* what) {
    std::fprintf(stderr, "sheet check failed: %s\n", what);
    std::abort();
  };
  if (!ok) {
    if (!out.rows.empty()) fail("rows left after a failure");
    if (error.isEmpty()) fail("failure without a message");
    return;
  }
  if (static_cast<qint64>(out.rows.size()) > limits.maxRows) fail("too many rows");
  if (out.rows.empty()) return;
  const qsizetype width = out.rows.front().size();
  if (width == 0 || width > limits.maxColumns) fail("row width out of range");
  if (static_cast<qint64>(out.rows.size()) * width > limits.maxCells) fail("more cells than allowed");
  bool lastRowUsed = false, lastColumnUsed = false;
  for (const QStringList& row : out.rows) {
    if (row.size() != width) fail("rows of different widths");
    if (!row.back().isEmpty()) lastColumnUsed = true;
  }
  for (const QString& cell : out.rows.back())
    if (!cell.isEmpty()) lastRowUsed = true;
  if (!lastRowUsed || !lastColumnUsed) fail("padding beyond the last used cell");
}

}  // namespace sheetcheck
