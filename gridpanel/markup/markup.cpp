/*
 * Parses the component's markup, held as code-point text: line prefixes for the text control, cell
 * prefixes for grid cells, inline tags for the measuring and drawing walks, and a scan that counts
 * bookmarks and links and finds tables in a list of lines. ParseLineFormat and ParseCellFormat
 * both take alignment, style and colour tags through CommonPrefixes, then look for their own tags.
 * Tags match without regard to case, because the text is upper-cased against tags written in upper
 * case. Numbered bookmark tags count only up to the totals that ScanLines reports, which callers
 * pass back in a MarkupContext. The inline tags live in one table, kTags, which TagAt and
 * NextInline read.
 */
#include "gridpanel/markup/markup.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace gridpanel {

namespace {

// A parameter tag that was found; the default start of npos makes it false, so the finders return
// {} when nothing is found.
struct Found {
  size_t start = Text::npos;
  size_t end = 0;  // past the closing character
  Text param;      // between the opening and the closing character
  explicit operator bool() const { return start != Text::npos; }
};

// "<OPEN" … close, from its opening to the first close after it; an opening
// without a close after it is ordinary text.
Found FindParam(TextView t, TextView open, char32_t close, size_t from = 0) {
  // The body returns on its first pass. If the first opening has no close after it, no later
  // opening can have one either, so trying them would change nothing.
  for (size_t p = FindTag(t, open, from); p != Text::npos; p = FindTag(t, open, p + 1)) {
    const size_t e = t.find(close, p + open.size());
    if (e == Text::npos) return {};
    // Example: in "ab<BM3>c" with open "<BM", p is 2 and e is 6, so start is 2, end is 7 and param
    // is "3".
    return Found{p, e + 1, Text(t.substr(p + open.size(), e - p - open.size()))};
  }
  return {};
}

// upperTag must already be upper case. The bounds check comes first, so pos + k stays inside t.
bool MatchAt(TextView t, size_t pos, TextView upperTag) {
  if (pos + upperTag.size() > t.size()) return false;
  for (size_t k = 0; k < upperTag.size(); ++k)
    if (AsciiUpper(t[pos + k]) != upperTag[k]) return false;
  return true;
}

// Numbered bookmark tags "<BMn>" / "[BMn]" with 1 <= n <= count.
struct Numbered {
  size_t start = Text::npos;
  size_t length = 0;
  int n = 0;
};
// Example: "<bm12>" with count 20 matches "<BM", reads n = 12 and returns length 6. With count 9
// the digit loop stops once n is 12, because of the n <= count guard. That guard also keeps long
// digit runs from overflowing, and the tag is refused.
Numbered NumberedAt(TextView t, size_t p, bool angle, int count) {
  const Text open = angle ? T("<BM") : T("[BM");
  const char32_t close = angle ? U'>' : U']';
  if (!MatchAt(t, p, open)) return {};
  // 3 is the length of "<BM" and of "[BM". The first digit must be 1-9, so "<BM01>" is never a
  // numbered tag.
  size_t i = p + 3;
  if (i >= t.size() || t[i] < U'1' || t[i] > U'9') return {};
  long long n = 0;
  while (i < t.size() && t[i] >= U'0' && t[i] <= U'9' && n <= count) n = n * 10 + (t[i++] - U'0');
  if (i >= t.size() || t[i] != close || n > count) return {};
  return Numbered{p, i + 1 - p, static_cast<int>(n)};
}

// After an erase p stays where it is, so a tag right behind the removed one is checked too. A
// count of 0 or less recognises no numbered tag.
void RemoveNumberedTags(Text& t, bool angle, int count) {
  if (count <= 0) return;
  for (size_t p = 0; p < t.size();) {
    const Numbered m = NumberedAt(t, p, angle, count);
    if (m.length) t.erase(p, m.length);
    else ++p;
  }
}

// The position in each array plus one is the code that is stored: "[C3]" is colour code 3, and
// "[@]" is style 2, which matches the styles of the inline tags in kTags.
constexpr std::array<std::string_view, 5> kColourPrefixes{"[C1]", "[C2]", "[C3]", "[C4]", "[C5]"};
constexpr std::array<std::string_view, 4> kStylePrefixes{"[#]", "[@]", "[$]", "[!]"};  // codes 1-4
constexpr std::array<std::string_view, 3> kAlignPrefixes{"[L]", "[C]", "[R]"};          // 1-3

// The prefix tags every line and every cell share, in the order they are examined.
// take(tag) removes every occurrence and tells whether there was one.
template <class Take>
void CommonPrefixes(Take take, int& align, int& style, Colour& colour) {
  // take removes every occurrence, and later entries overwrite earlier ones. A line with both
  // "[R]" and "[L]" loses both tags and ends with align 3.
  for (size_t i = 0; i < kAlignPrefixes.size(); ++i)
    if (take(kAlignPrefixes[i])) align = static_cast<int>(i) + 1;
  for (size_t i = 0; i < kStylePrefixes.size(); ++i)
    if (take(kStylePrefixes[i])) style = static_cast<int>(i) + 1;
  for (size_t i = 0; i < kColourPrefixes.size(); ++i)
    if (take(kColourPrefixes[i])) colour = ColourOfCode(static_cast<int>(i) + 1);
}

bool IsLinkText(TextView t) { return HasTag(t, T("HTTP://")) || HasTag(t, T("HTTPS://")); }

// A line whose shown cells are all made of dashes and colons, like "|:-|:-:|-:|".
bool IsAlignmentRow(TextView line) {
  const std::vector<Text> cells = SplitTableLine(line);
  if (cells.size() < 2) return false;
  for (size_t c = 1; c < cells.size(); ++c) {
    const Text& cell = cells[c];
    const size_t b = cell.find_first_not_of(U' ');
    if (b == Text::npos) return false;
    const size_t e = cell.find_last_not_of(U' ');
    bool dash = false;
    for (size_t i = b; i <= e; ++i) {
      if (cell[i] == U'-') dash = true;
      else if (cell[i] != U':') return false;
    }
    if (!dash) return false;
  }
  return true;
}

}  // namespace

// Example: code 3 gives kYellow; 0 or 6 gives kBlack. Entry 0 of kCodes is never read, because the
// code is checked to 1..5 first.
Colour ColourOfCode(int code) {
  static constexpr Colour kCodes[] = {kBlack, kBlack, kRed, kYellow, kGreen, kBlue};
  return code >= 1 && code <= 5 ? kCodes[code] : kBlack;
}

// Every position is tried, and the lowest number is kept, not the earliest; equal numbers keep the
// first. With "[BM3]x[BM1]" and count 3, "[BM1]" is removed and name is "BM1".
bool RemoveBookmarkTag(Text& text, bool angle, int count, QString* name) {
  Numbered best;
  for (size_t p = 0; p < text.size(); ++p) {
    const Numbered m = NumberedAt(text, p, angle, count);
    if (m.length && (!best.length || m.n < best.n)) best = m;
  }
  if (!best.length) return false;
  text.erase(best.start, best.length);
  if (name) *name = QStringLiteral("BM") + QString::number(best.n);
  return true;
}

// Tags go into prefix in the order they are examined, not the order they appear in the line. For
// example, "[C2]x[R]" gives the prefix "[R][C2]".
ParsedLine ParseLineFormat(const QString& line, TLineType& out, const MarkupContext& ctx) {
  Text t = ToText(line);
  Text prefix;
  out = TLineType{};
  out.LineSize = ctx.defaultSize;
  // A bookmark tag found at bm leaves the text for the carried prefix, in its own
  // brackets; one the counted bookmarks do not cover ends the line's text.
  auto takeBookmark = [&](const Found& bm, bool angle) {
    QString name;
    // The fallback name is the found tag with its brackets removed. With angleMarks 3, "<BM9>" at
    // 0 gives the name "BM9", the text is cleared, and "<BM9>" is added to the prefix.
    if (!RemoveBookmarkTag(t, angle, angle ? ctx.angleMarks : ctx.bracketMarks, &name)) {
      name = ToQString(TextView(t).substr(bm.start + 1, bm.end - bm.start - 2));
      t.clear();
    }
    prefix += (angle ? U'<' : U'[') + ToText(name) + (angle ? U'>' : U']');
    return name;
  };
  auto take = [&](std::string_view tag) {
    const Text tg = T(tag);
    if (!RemoveTag(t, tg)) return false;
    prefix += tg;
    return true;
  };
  CommonPrefixes(take, out.LineAlign, out.LineFontStyle, out.LineColor);
  // "[S1]" to "[S5]" set 9, 12, 14, 16 or 18; the last one present wins.
  static constexpr int kSizes[] = {9, 12, 14, 16, 18};
  for (int i = 0; i < 5; ++i)
    if (take("[S" + std::to_string(i + 1) + "]")) out.LineSize = kSizes[i];

  // "***", "___" or "---" anywhere in the line make it a rule, and they stay in the text. Only
  // "[LINE]" is removed, but the prefix gets "[LINE]" once, so wrapped pieces parse as rules
  // again.
  if (HasTag(t, T("[LINE]")) || HasTag(t, T("***")) || HasTag(t, T("___")) || HasTag(t, T("---"))) {
    take("[LINE]");
    if (!HasTag(prefix, T("[LINE]"))) prefix += T("[LINE]");
    out.LineKind = kRule;
  }
  // Checked after the rule, so "[2LINE]" overrides kRule.
  if (take("[2LINE]")) out.LineKind = kDoubleRule;
  // The tag travels in the carried prefix so that every piece of the line is
  // parsed again as a picture line.
  if (take("[IMG]")) out.LineKind = kImage;

  // A link comes before the control and angle-bookmark cases. Its forced blue overrides any "[Cn]"
  // colour.
  if (IsLinkText(t)) {
    out.LineKind = kLink;
    out.LineColor = kBlue;
    const Text open = T("<HLK>"), close = T("</HLK>");
    const size_t h = FindTag(t, open);
    // With no "<HLK>", the whole line is the target and gets wrapped in "<HLK>" and "</HLK>", so
    // the inline walk draws it as a link.
    if (h == Text::npos) {
      out.LinkTarget = ToQString(t);
      t = open + t + close;
    } else {
      const size_t e = FindTag(t, close, h + open.size());
      if (e == Text::npos) {
        out.LinkTarget = ToQString(TextView(t).substr(h + open.size()));
      } else {
        const Text between = t.substr(h + open.size(), e - h - open.size());
        const size_t lp = between.find(U'(');
        const size_t rp = lp == Text::npos ? Text::npos : between.find(U')', lp);
        if (rp == Text::npos) {
          out.LinkTarget = ToQString(between);
        } else {
          const Text shown = between.substr(lp + 1, rp - lp - 1);
          out.LinkText = ToQString(shown);
          out.LinkTarget = ToQString(TextView(between).substr(rp + 1));
          t = t.substr(0, h) + open + shown + close + t.substr(e + close.size());
        }
      }
    }
  } else if (const Found comp = FindParam(t, T("<COMPNAME="), U'>')) {
    // The "<COMPNAME=…>" tag moves unchanged into the prefix.
    prefix += t.substr(comp.start, comp.end - comp.start);
    t.erase(comp.start, comp.end - comp.start);
    out.LineKind = kControl;
  } else if (const Found bm = FindParam(t, T("<BM"), U'>')) {
    out.MarkName = takeBookmark(bm, true);
    out.LineKind = kAngleMark;
    out.LineColor = kBlue;
  }
  // This is checked for every kind of line and runs last, so a bracket bookmark overrides the
  // link, control and angle kinds.
  if (const Found bm = FindParam(t, T("[BM"), U']')) {
    out.RefName = takeBookmark(bm, false);
    out.LineKind = kBracketMark;
  }
  out.LineText = ToQString(t);
  return ParsedLine{out.LineText, ToQString(prefix)};
}

// Later checks overwrite DispType, so the order is image, then text (for a font size), control,
// angle mark, bracket mark and link. For example, "[IMG]<HLK>(a)b</HLK>" is a link cell.
TCell ParseCellFormat(const QString& text) {
  TCell cell;
  cell.Visible = true;
  Text t = ToText(text);
  auto take = [&](std::string_view tag) { return RemoveTag(t, T(tag)); };
  // Every occurrence of a parameter tag is taken out; the last one wins.
  auto takeParam = [&](std::string_view open, char32_t close, auto apply) {
    const Text o = T(open);
    bool any = false;
    // Each search restarts at 0 after the erase. Every closed occurrence is removed, and apply
    // runs in text order, so the last value stays.
    while (const Found f = FindParam(t, o, close)) {
      apply(f.param);
      t.erase(f.start, f.end - f.start);
      any = true;
    }
    return any;
  };
  CommonPrefixes(take, cell.Align, cell.FontStyle, cell.Color);
  if (take("[IMG]")) cell.DispType = kDispImage;
  if (takeParam("<FONTSIZE=", U'>', [&](const Text& p) { cell.FontSize = WholeNumber(p); }))
    cell.DispType = kDispText;
  take("</FONTSIZE>");
  if (takeParam("<COMPNAME=", U'>', [&](const Text& p) { cell.ComponentName = ToQString(p); })) {
    // Clearing the text means no later tag in a control cell can be found. Its bookmarks and links
    // are dropped with it.
    t.clear();
    cell.DispType = kDispControl;
  }
  QString mark;
  // The parameter is not checked against any count: "<BM12>" gives "BM12". "[BM…]" comes after
  // "<BM…>", so its mark wins, and the mark is then cut to 7 bytes.
  if (takeParam("<BM", U'>', [&](const Text& p) { mark = QStringLiteral("BM") + ToQString(p); }))
    cell.DispType = kDispAngleMark;
  if (takeParam("[BM", U']', [&](const Text& p) { mark = QStringLiteral("BM") + ToQString(p); }))
    cell.DispType = kDispBracketMark;
  cell.CellMark = ToQString(CutToUtf8Bytes(ToText(mark), kCellMarkBytes));
  takeParam("<COLMERGE=", U'>', [&](const Text& p) { cell.ColMerge = WholeNumber(p); });
  takeParam("<ROWMERGE=", U'>', [&](const Text& p) { cell.RowMerge = WholeNumber(p); });
  takeParam("<FONTNAME=", U'>', [&](const Text& p) {
    cell.FontName = ToQString(CutToUtf8Bytes(p, kFontNameBytes));
  });
  take("</FONTNAME>");

  const Text open = T("<HLK>"), close = T("</HLK>");
  const size_t h = FindTag(t, open);
  const size_t e = h == Text::npos ? Text::npos : FindTag(t, close, h + open.size());
  if (e != Text::npos) {
    const Text between = t.substr(h + open.size(), e - h - open.size());
    const size_t rp = between.find(U')');
    t.clear();
    if (!between.empty() && between[0] == U'(' && rp != Text::npos) {
      t = between.substr(1, rp - 1);
      cell.CellLink = ToQString(CutToUtf8Bytes(TextView(between).substr(rp + 1), kCellLinkBytes));
    }
    cell.DispType = kDispLink;
  } else if (IsLinkText(t)) {
    cell.DispType = kDispLink;
  }
  // The text is cut at a code-point boundary to 255 UTF-8 bytes.
  cell.str = ToQString(CutToUtf8Bytes(t, kStrBytes));
  return cell;
}

// Parameter tags are removed only when they have their ">". Numbered bookmarks are removed only up
// to the counts, so with angleMarks 3 the tag "<BM9>" stays in the text.
QString StripTags(const QString& text, const MarkupContext& ctx) {
  Text t = ToText(text);
  static constexpr std::string_view kPlain[] = {
      "<#>", "<$>", "<!>", "<@>", "</>", "<C1>", "<C2>", "<C3>", "<C4>", "<C5>", "</C>", "<HLK>", "</HLK>",
      "</FONTNAME>", "</FONTSIZE>", "<SUP>", "<SUB>", "</SUP>", "</SUB>"};
  for (std::string_view tag : kPlain) RemoveTag(t, T(tag));
  for (std::string_view open : {"<FONTNAME=", "<FONTSIZE=", "<COLMERGE=", "<ROWMERGE="}) {
    const Text o = T(open);
    while (const Found f = FindParam(t, o, U'>')) t.erase(f.start, f.end - f.start);
  }
  RemoveNumberedTags(t, true, ctx.angleMarks);
  RemoveNumberedTags(t, false, ctx.bracketMarks);
  return ToQString(t);
}

namespace {

struct TagDef {
  std::string_view text;
  char32_t close;  // 0: fixed tag; else the parameter runs to this character
  Inline kind;
  int value;
};
// Longer tags first where one begins another ("</FONTNAME>" before "</>"... ).
constexpr TagDef kTags[] = {
    {"</FONTNAME>", 0, Inline::FontNameOff, 0}, {"<FONTNAME=", U'>', Inline::FontName, 0},
    {"<COLMERGE=", U'>', Inline::Hidden, 0},    {"<ROWMERGE=", U'>', Inline::Hidden, 0},
    {"<FONTSIZE=", U'>', Inline::FontSize, 0},  {"</FONTSIZE>", 0, Inline::FontSizeOff, 0},
    {"<BM", U'>', Inline::Hidden, 0},           {"[BM", U']', Inline::Hidden, 0},
    {"<HLK>", 0, Inline::LinkOn, 0},            {"</HLK>", 0, Inline::LinkOff, 0},
    {"<SUP>", 0, Inline::Sup, 0},               {"<SUB>", 0, Inline::Sub, 0},
    {"</SUP>", 0, Inline::SupSubOff, 0},        {"</SUB>", 0, Inline::SupSubOff, 0},
    {"<#>", 0, Inline::Style, 1},               {"<!>", 0, Inline::Style, 4},
    {"<$>", 0, Inline::Style, 3},               {"<@>", 0, Inline::Style, 2},
    {"</>", 0, Inline::StyleOff, 0},            {"<C1>", 0, Inline::TextColour, 1},
    {"<C2>", 0, Inline::TextColour, 2},             {"<C3>", 0, Inline::TextColour, 3},
    {"<C4>", 0, Inline::TextColour, 4},             {"<C5>", 0, Inline::TextColour, 5},
    {"</C>", 0, Inline::TextColourOff, 0},
};

// The tags' texts as code points, made once.
const std::vector<Text>& TagTexts() {
  // Built on the first call, by the thread-safe initialisation of a local static. Index i holds
  // kTags[i].text.
  static const std::vector<Text> texts = [] {
    std::vector<Text> v;
    for (const TagDef& d : kTags) v.push_back(T(d.text));
    return v;
  }();
  return texts;
}

// The tag of kTags at pos with its length and parameter.
const TagDef* TagDefAt(TextView t, size_t pos, size_t& length, Text* param) {
  if (t[pos] != U'<' && t[pos] != U'[') return nullptr;
  const std::vector<Text>& texts = TagTexts();
  for (size_t i = 0; i < std::size(kTags); ++i) {
    const TagDef& d = kTags[i];
    const Text& tag = texts[i];
    if (!MatchAt(t, pos, tag)) continue;
    if (!d.close) {
      length = tag.size();
      return &d;
    }
    const size_t e = t.find(d.close, pos + tag.size());
    if (e == Text::npos) continue;
    length = e + 1 - pos;
    if (param) *param = Text(t.substr(pos + tag.size(), e - pos - tag.size()));
    return &d;
  }
  return nullptr;
}

}  // namespace

// A tag gives its length with ch 0; any other character gives itself with length 0. A position
// past the end gives both as 0.
TagHit TagAt(TextView text, size_t pos) {
  if (pos >= text.size()) return {};
  size_t length = 0;
  if (TagDefAt(text, pos, length, nullptr)) return TagHit{0, length};
  return TagHit{text[pos], 0};
}

// At or past the end, the token is a Char of length 0. An ordinary character keeps the default
// length of 1.
InlineToken NextInline(TextView text, size_t pos) {
  InlineToken tok;
  if (pos >= text.size()) return InlineToken{Inline::Char, 0, 0, 0, {}};
  size_t length = 0;
  Text param;
  if (const TagDef* d = TagDefAt(text, pos, length, &param)) {
    tok.kind = d->kind;
    tok.length = length;
    tok.value = d->value;
    if (d->kind == Inline::FontSize) tok.value = WholeNumber(param);
    if (d->kind == Inline::FontName) tok.name = ToQString(param);
    return tok;
  }
  // A "<C" begins a four-character colour tag whatever follows; only "<C1>" to
  // "<C5>" (matched above) change the colour.
  if (text[pos] == U'<' && pos + 4 <= text.size() && AsciiUpper(text[pos + 1]) == U'C') {
    tok.kind = Inline::TextColour;
    tok.length = 4;
    tok.value = 0;
    return tok;
  }
  tok.ch = text[pos];
  return tok;
}

// These are the same texts as kTags, so a text this returns false for walks as plain characters.
bool HasInlineTags(TextView text) {
  static constexpr std::string_view kMarkers[] = {
      "<C1>", "<C2>", "<C3>", "<C4>", "<C5>", "<HLK>", "</HLK>", "<SUP>", "<SUB>", "</SUP>", "</SUB>",
      "<FONTNAME=", "</FONTNAME>", "<FONTSIZE=", "</FONTSIZE>", "<BM", "[BM", "<COLMERGE=", "<ROWMERGE=",
      "</C>", "<$>", "<!>", "<@>", "<#>", "</>"};
  return std::any_of(std::begin(kMarkers), std::end(kMarkers),
                     [&](std::string_view m) { return HasTag(text, T(m)); });
}

// Example: "a|b|c" gives "a" and "b"; "|x|" gives "" and "x"; a line with no bar gives no pieces.
std::vector<Text> SplitTableLine(TextView line) {
  std::vector<Text> cells;
  size_t start = 0;
  for (size_t p = line.find(U'|'); p != Text::npos; p = line.find(U'|', start)) {
    cells.emplace_back(line.substr(start, p - start));
    start = p + 1;
  }
  return cells;
}

// Only exact pieces count, with no spaces: ":-" is 1, ":-:" is 2 and "-:" is 3. ":--" or " -:"
// give 0, so "|:-| -:|" gives [0, 1, 0].
std::vector<int> AlignmentRow(TextView line) {
  const std::vector<Text> cells = SplitTableLine(line);
  std::vector<int> align(cells.size(), 0);
  for (size_t c = 1; c < cells.size(); ++c) {
    if (cells[c] == U":-") align[c] = 1;
    else if (cells[c] == U":-:") align[c] = 2;
    else if (cells[c] == U"-:") align[c] = 3;
  }
  return align;
}

LineScan ScanLines(const QStringList& lines) {
  LineScan scan;
  std::vector<Text> trimmed;
  trimmed.reserve(static_cast<size_t>(lines.size()));
  // Control characters and spaces (codes below 33) are trimmed from both ends before any test.
  for (const QString& l : lines) trimmed.push_back(TrimControl(ToText(l)));
  const auto hasBar = [&](size_t i) { return i < trimmed.size() && trimmed[i].find(U'|') != Text::npos; };

  int pendingRowHeight = 0;
  const Text rowh = T("<ROWH=");
  bool inTable = false;
  TTableSL current;
  for (size_t i = 0; i < trimmed.size(); ++i) {
    const Text& l = trimmed[i];
    // Each line counts at most once: a closed bracket bookmark first, then an angle one, then
    // "HTTP".
    if ((HasTag(l, T("[BM")) && l.find(U']') != Text::npos)) ++scan.bracketMarks;
    else if (HasTag(l, T("<BM")) && l.find(U'>') != Text::npos) ++scan.angleMarks;
    else if (HasTag(l, T("HTTP"))) ++scan.links;
    // The row height carries over lines without bars until a table closes. A later "<ROWH=n>"
    // replaces an earlier one.
    if (const Found f = FindParam(l, rowh, U'>')) pendingRowHeight = WholeNumber(f.param);
    if (!hasBar(i)) continue;
    if (!inTable) {
      inTable = true;
      current = TTableSL{};
      current.FirstLine = static_cast<int>(i);
      // The bar count comes from the first line only.
      current.BarCount = static_cast<int>(std::count(l.begin(), l.end(), U'|'));
    }
    // A table has at least its header and its alignment row; after that an
    // alignment row two lines on starts the next table at the line between.
    const bool nextStarts = i >= static_cast<size_t>(current.FirstLine) + 1 && hasBar(i + 1) &&
                            i + 2 < trimmed.size() && IsAlignmentRow(trimmed[i + 2]);
    if (!hasBar(i + 1) || nextStarts) {
      current.LastLine = static_cast<int>(i);
      current.LineCount = current.LastLine - current.FirstLine + 1;
      current.RowHeight = pendingRowHeight;
      pendingRowHeight = 0;
      scan.tables.push_back(current);
      inTable = false;
    }
  }
  return scan;
}

}  // namespace gridpanel
