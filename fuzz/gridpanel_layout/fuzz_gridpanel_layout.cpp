// Fuzz entry for the grid panel's layout-file reader. A text that reads must write
// back to a text that reads to the same text again, and no count may pass its limit.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "gridpanel/layout/layout_file.h"

using namespace gridpanel;

static void Check(bool ok) {
  if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  GridModel grid;
  try {
    if (!ReadLayoutText(text, grid)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  Check(grid.s.RowCount >= 0 && grid.s.RowCount <= kMaxGridCount);
  Check(grid.s.ColCount >= 0 && grid.s.ColCount <= kMaxGridCount);
  Check(grid.cells.Empty() || grid.cells.Rows() == grid.s.RowCount + 1);
  const QByteArray once = LayoutJson(grid);
  GridModel again;
  Check(ReadLayoutText(std::string_view(once.constData(), static_cast<size_t>(once.size())), again));
  Check(LayoutJson(again) == once);
  // The geometry rules must hold whatever the file said.
  again.ResetCellGeometry();
  again.RescaleCells(640, 480);
  return 0;
}
