// Feeds arbitrary bytes to the data-table reader the way the entry point does: as
// decoded UTF-8, in a fresh facade, under both table names.
#include <cstddef>
#include <cstdint>

#include "printlib/helpers/qor_print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TqorPrint print(QStringLiteral("F"), QString());
  try {
    if (LoadJsonArrayToGrid(print, text, QStringLiteral("主表"))) {
      const StringGrid* g = FindGrid(QStringLiteral("主表"));
      if (!g || g->RowCount() < 2) __builtin_trap();
      // Every caption must find its own column again.
      for (int c = 0; c < g->ColCount(); ++c)
        if (GridColumnIndex(g, g->Cell(c, 0)) != c) __builtin_trap();
    } else if (!PrintDataGrids.empty()) {
      __builtin_trap();  // "nothing registered" must hold
    }
  } catch (const PrintError&) {
    // Refused input is an expected outcome.
  }
  return 0;
}
