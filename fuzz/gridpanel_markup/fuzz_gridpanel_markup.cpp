// Fuzz entry for the grid panel's markup: every line of the input goes through the
// line and cell parsers, the tag scanner and the inline walk, and what they give
// back must stay within the text and the fields' widths.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "gridpanel/markup/markup.h"

using namespace gridpanel;

static void Check(bool ok) {
  if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList lines = all.split(QLatin1Char('\n'));
  const LineScan scan = ScanLines(lines);
  for (const TTableSL& t : scan.tables) {
    Check(t.FirstLine <= t.LastLine && t.LastLine < lines.size());
    Check(t.LineCount == t.LastLine - t.FirstLine + 1);
  }
  const MarkupContext ctx{9, scan.angleMarks, scan.bracketMarks};
  for (const QString& line : lines) {
    TLineType parsed;
    const ParsedLine p = ParseLineFormat(line, parsed, ctx);
    TLineType again;
    ParseLineFormat(p.prefix + p.text, again, ctx);
    StripTags(p.text, ctx);

    const Text t = ToText(line);
    for (size_t pos = 0; pos < t.size();) {
      const TagHit hit = TagAt(t, pos);
      Check(pos + hit.length <= t.size());
      const InlineToken tok = NextInline(t, pos);
      Check(tok.length >= 1 && pos + tok.length <= t.size());
      pos += hit.length ? hit.length : 1;
    }
    for (const Text& cellText : SplitTableLine(t)) {
      const TCell cell = ParseCellFormat(ToQString(cellText));
      Check(Utf8Bytes(ToText(cell.str)) <= kStrBytes);
      Check(Utf8Bytes(ToText(cell.CellLink)) <= kCellLinkBytes);
      Check(Utf8Bytes(ToText(cell.CellMark)) <= kCellMarkBytes);
      Check(Utf8Bytes(ToText(cell.FontName)) <= kFontNameBytes);
    }
    AlignmentRow(t);
  }
  return 0;
}
