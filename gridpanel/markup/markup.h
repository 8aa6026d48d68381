#pragma once
// The component's line-oriented markup: line prefixes, inline tags, table cells and
// tables. Plain logic over code points; the text control and the grid draw from it.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "gridpanel/markup/text32.h"

namespace gridpanel {

// 0x00BBGGRR, as stored.
using Colour = std::uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kRed = 0x0000FF;
inline constexpr Colour kYellow = 0x00FFFF;
inline constexpr Colour kGreen = 0x008000;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kWhite = 0xFFFFFF;
// Colour codes 1-5; any other code is black.
Colour ColourOfCode(int code);

enum LineKindCode { kPlain = 0, kRule = 1, kDoubleRule = 2, kImage = 3, kLink = 4, kControl = 5,
                    kAngleMark = 6, kBracketMark = 7 };
enum DispTypeCode { kDispText = 0, kDispImage = 1, kDispAngleMark = 2, kDispBracketMark = 3,
                    kDispLink = 4, kDispControl = 5 };

struct TLineType {
  QString LineText;
  Colour LineColor = kBlack;
  int LineFontStyle = 0;
  int LineSize = 0;
  int LineHeight = 0;
  int LineAlign = 1;
  QString LinkTarget;
  QString LinkText;
  int LineKind = kPlain;
  QString MarkName;
  QString RefName;
};

// Byte widths of the cell's short strings.
inline constexpr size_t kStrBytes = 255, kCellLinkBytes = 200, kCellMarkBytes = 7, kFontNameBytes = 20;
// Byte widths of the names of a control placed over a cell (its class and object
// name) and of the grid's own name in the layout file.
inline constexpr size_t kComponentTypeBytes = 64, kComponentNameBytes = 64;

struct TCell {
  int x = 0, y = 0;
  int Gap = 0;
  int Width = 0, Height = 0;
  int ColMerge = 0, RowMerge = 0;
  int DispType = kDispText;
  QString str;
  QString CellLink;
  QString CellMark;
  Colour Color = 0;
  Colour TextCellColor = 0;
  int Align = 0;
  QString FontName;
  int FontSize = 0;
  Colour FontColor = 0;
  int FontStyle = 0;
  QString ComponentType;
  QString ComponentName;
  int Tag1 = 0, Tag2 = 0;  // carried along, never interpreted
  bool DrawTop = false, DrawLeft = false, DrawBottom = false, DrawRight = false;
  int TopLineStyle = 0, LeftLineStyle = 0, BottomLineStyle = 0, RightLineStyle = 0;
  int LineStyle = 0;
  bool Visible = false;

  bool operator==(const TCell&) const = default;
};

// What the line parser needs to know of the whole text.
struct MarkupContext {
  int defaultSize = 9;
  int angleMarks = 0;    // numbered "<BMn>" tags that are recognised: 1..angleMarks
  int bracketMarks = 0;  // the same for "[BMn]"
};

struct ParsedLine {
  QString text;    // the line without its prefix tags
  QString prefix;  // the prefix tags found, to be repeated in front of each wrapped piece
};
ParsedLine ParseLineFormat(const QString& line, TLineType& out, const MarkupContext& ctx);

TCell ParseCellFormat(const QString& text);

QString StripTags(const QString& text, const MarkupContext& ctx);

// At pos: a tag's length (ch 0), or the character there with length 0.
struct TagHit {
  char32_t ch = 0;
  size_t length = 0;
};
TagHit TagAt(TextView text, size_t pos);

// Takes the first of the numbered tags 1..count ("<BMn>" or "[BMn]") that occurs out
// of text; name gets "BMn". False (text unchanged) when none occurs.
bool RemoveBookmarkTag(Text& text, bool angle, int count, QString* name = nullptr);

struct TTableSL {
  int FirstLine = 0;
  int LastLine = 0;
  int LineCount = 0;
  int BarCount = 0;   // "|" in the first line
  int RowHeight = 0;  // "<ROWH=n>", 0 when none
};
struct LineScan {
  int links = 0;
  int angleMarks = 0;
  int bracketMarks = 0;
  std::vector<TTableSL> tables;
};
LineScan ScanLines(const QStringList& lines);

// A table line cut at its bars: [0] is the text before the first bar; text after the
// last bar is dropped.
std::vector<Text> SplitTableLine(TextView line);
// The column alignments an alignment row sets (index = column; 0 leaves the header
// cell's own alignment).
std::vector<int> AlignmentRow(TextView line);

// Inline tags as the measuring and drawing walks meet them.
enum class Inline {
  Char, Style, StyleOff, TextColour, TextColourOff, LinkOn, LinkOff, Sup, Sub, SupSubOff,
  FontSize, FontSizeOff, FontName, FontNameOff, Hidden
};
struct InlineToken {
  Inline kind = Inline::Char;
  size_t length = 1;
  char32_t ch = 0;   // Char
  int value = 0;     // Style (style code), TextColour (code 1-5, 0 changes nothing), FontSize
  QString name;      // FontName
};
InlineToken NextInline(TextView text, size_t pos);
// True when the text holds any inline tag, so the walk is needed.
bool HasInlineTags(TextView text);

}  // namespace gridpanel
