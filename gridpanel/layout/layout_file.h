#pragma once
// The grid's layout file ("KXGridPanelConfig.cfg" by default): its settings and every
// cell as ordered JSON, in the key order other readers of the file expect.
#include <QByteArray>
#include <QString>
#include <string_view>

#include "gridpanel/grid/grid_model.h"

namespace gridpanel {

inline constexpr char kLayoutConfigName[] = "KXGridPanelComponentConfig";
inline constexpr char kLayoutVersion[] = "1.0.0.2";
// Larger files are refused before they are parsed. This is the fullest file the writer
// makes, rounded up to whole MiB: the largest grid (500 rows of 501 cells with the
// hidden column) with every text at its width and made of control characters, each
// written as \u00XX, and every number at its widest (846,899,285 bytes).
inline constexpr qint64 kMaxLayoutFileBytes = 808LL * 1024 * 1024;

// "a.b.c.d" as a × 1000000 + b × 10000 + c × 100 + d; parts that are no whole
// number and missing parts count as 0.
long long LayoutVersionNumber(std::string_view version);

// The file's text for this grid (2-space indent, UTF-8, no byte-order mark). Texts
// are cut to the widths the reader keeps.
QByteArray LayoutJson(const GridModel& grid);
// Its size in bytes, without holding it.
qint64 LayoutJsonSize(const GridModel& grid);
// Writes the text atomically; a failure throws std::runtime_error with a message
// for the user and leaves any earlier file as it was.
void WriteLayoutFile(const GridModel& grid, const QString& path);

// Reads a layout text into grid. False when the text is for another component or
// no layout at all (grid unchanged). Malformed JSON, a missing key or a value of
// the wrong type throws std::runtime_error, and the grid stays as it was: it is
// changed only after the whole grid was read. Counts are held to 0..kMaxGridCount
// and sizes to sane ranges before any cell is made; cell texts and font names are
// cut to the cell's byte widths. A grid object of over a million members, or more
// cell objects than the largest grid reads, is refused the same way.
bool ReadLayoutText(std::string_view text, GridModel& grid);
// The same for the file at path, read as it is parsed; a file above
// kMaxLayoutFileBytes or one that cannot be opened throws std::runtime_error.
bool ReadLayoutFromFile(const QString& path, GridModel& grid);

}  // namespace gridpanel
