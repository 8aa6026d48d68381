/*
 * Turns markup lines into display lines and renders them into an off-screen bitmap_, which
 * paintEvent then copies onto the widget. Refresh runs LayoutLines, which parses the lines, wraps
 * them to the width, numbers links and marks, makes a new bitmap and paints its background.
 * RenderLines then draws lines, rules, pictures and tables over that background and records the
 * rectangles of links and marks. Mouse events test those link rectangles to set hovered_, the
 * cursor and link opening. Pictures come through a cache that resolves names inside the text-base
 * folder, and missing ones are drawn as bracketed name labels cached for one drawing.
 */
#include "gridpanel/text/custom_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

#include "prompt/prompt.h"
#include "gridpanel/text/base_files.h"
#include "gridpanel/text/event_guard.h"
#include "gridpanel/text/picture_cache.h"

namespace gridpanel {

// Colour keeps red in the low byte, green in the next and blue in the third: 0x00FF0000 gives (0,
// 0, 255).
QColor ToQColor(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
Colour FromQColor(const QColor& c) {
  return Colour(c.red()) | (Colour(c.green()) << 8) | (Colour(c.blue()) << 16);
}

namespace {

// Measuring and drawing share one resolution, whatever the screen.
constexpr int kDotsPerMeter = 3780;  // 96 dpi

// Built once: a 1×1 image with a fixed 96 dpi, so every width and height measured against it is
// the same on any screen.
const QImage& MetricsDevice() {
  static const QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    return img;
  }();
  return device;
}

QFontMetrics Metrics(const QFont& f) { return QFontMetrics(f, &MetricsDevice()); }

// Exactly one of the four flags is set for codes 1 to 4; 0 or any other code clears all four.
void ApplyStyle(QFont& f, int style) {
  f.setBold(style == 1);
  f.setStrikeOut(style == 2);
  f.setItalic(style == 3);
  f.setUnderline(style == 4);
}

// A tag size of 0 or 10000 becomes the nearest bound of kMinFontSize..kMaxFontSize.
void SetSize(QFont& f, int size) { f.setPointSize(std::clamp(size, kMinFontSize, kMaxFontSize)); }

// Rounds down; a 1-point font halves to 0, so 5 is used instead.
int HalfSize(const QFont& f) {
  const int half = f.pointSize() / 2;
  return half == 0 ? 5 : half;
}

const QString kGuo = QStringLiteral("国");

// "pics/a.png" shows as "a.png".
QString FileNameOnly(const QString& name) { return QFileInfo(name).fileName(); }

// Room left and right of a missing picture's label for glyphs that reach past their advance.
constexpr int kLabelMargin = 4;
// Fitted names of missing pictures kept at most (the font they are fitted in is the
// control's, which does not change).
constexpr qsizetype kMaxFittedNames = 1 << 19;

}  // namespace

// A font sized in pixels reports a point size of -1, so 9 is used then. Mouse tracking lets
// mouseMoveEvent update the hover cursor without a button held.
TCustomText::TCustomText(QWidget* parent) : QWidget(parent), pictures_(std::make_unique<gridpanel_detail::PictureCache>()) {
  QFont f = font();
  defaultSize_ = f.pointSize() > 0 ? f.pointSize() : 9;
  defaultName_ = f.family();
  textBaseDir_ = QDir::currentPath();
  setMouseTracking(true);
}

TCustomText::~TCustomText() = default;

int TCustomText::TextWidth(const QFont& font, const QString& text) {
  return Metrics(font).horizontalAdvance(text);
}

int TCustomText::TextHeight(const QFont& font, const QString&) { return Metrics(font).height(); }

namespace {
// Height of the font that actually draws the text's first character (a Chinese
// character may come from another font than the Latin letters).
int DrawnHeight(const QFont& font, const QString& text) {
  // A one-line layout shows which raw font, fallback included, actually draws the first glyph run.
  QTextLayout layout(text, font, &MetricsDevice());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.isEmpty()) return Metrics(font).height();
  const QRawFont raw = runs.first().rawFont();
  return static_cast<int>(std::lround(raw.ascent() + raw.descent()));
}

// How far Latin text moves down to sit centred on the height of Chinese text: one
// value per font, so every Latin letter of a line keeps the same baseline.
int LatinShift(const QFont& font) {
  // Shared by every instance, keyed by font.key(), and only ever added to.
  static QHash<QString, int> known;
  const QString key = font.key();
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  // If kGuo draws 16 high and "A" 12, Latin runs move down by 2.
  const int shift = std::abs(DrawnHeight(font, QStringLiteral("国")) - DrawnHeight(font, QStringLiteral("A"))) / 2;
  known.insert(key, shift);
  return shift;
}

// Grows a piece of t a tag or a character at a time. After each step, stop(piece,
// shown) sees the piece and the text it shows (tags stripped, a lone character as
// drawn); it may cut the piece (clear it) and returns true to end the walk.
template <class Stop>
void GrowPieces(const Text& t, const MarkupContext& ctx, Text& piece, Stop&& stop) {
  for (size_t pos = 0; pos < t.size();) {
    // A tag is appended whole, so a piece is never cut inside a tag; otherwise one character is
    // appended.
    const TagHit hit = TagAt(t, pos);
    const size_t len = hit.length ? hit.length : 1;
    piece += t.substr(pos, len);
    pos += len;
    QString shown = StripTags(ToQString(piece), ctx);
    if (!hit.length) shown += ToQString(Text(1, hit.ch));
    if (stop(piece, shown)) return;
  }
}
}  // namespace

// An empty family means the default family. The size is clamped and the style applied as in
// ApplyStyle.
QFont TCustomText::CanvasFont(int size, int style, const QString& family) const {
  QFont f(family.isEmpty() ? defaultName_ : family);
  SetSize(f, size);
  ApplyStyle(f, style);
  return f;
}

// The mark counts come from the arrays LayoutLines sizes before it parses any line, so those
// parses see the new counts.
MarkupContext TCustomText::Context() const {
  return MarkupContext{defaultSize_, static_cast<int>(angleMarks_.size()), static_cast<int>(bracketMarks_.size())};
}

// Every setter here re-lays out and redraws the whole text.
void TCustomText::SetLines(const QStringList& lines) {
  lines_ = lines;
  Refresh();
}

void TCustomText::SetColor(Colour c) {
  color_ = c;
  Refresh();
}

QColor TCustomText::ColorValue() const { return ToQColor(color_); }
void TCustomText::SetColorValue(const QColor& c) { SetColor(FromQColor(c)); }

QString TCustomText::TextBaseDir() const {
  // A base source that returns a non-empty folder takes precedence over the stored one.
  if (baseSource_) {
    const QString dir = baseSource_();
    if (!dir.isEmpty()) return dir;
  }
  return textBaseDir_;
}

void TCustomText::SetBackImageFile(const QString& name) {
  // An unchanged name or flag skips the full redraw.
  if (name == backImageFile_) return;
  backImageFile_ = name;
  Refresh();
}

void TCustomText::SetShowBackImage(bool show) {
  if (show == showBackImage_) return;
  showBackImage_ = show;
  Refresh();
}

void TCustomText::SetVerticalOffset(int y) {
  verticalOffset_ = y;
  Refresh();
}

// Order matters: LayoutLines makes the new bitmap and paints the background, RenderLines draws
// over it from y 0, and update schedules the copy to the screen.
void TCustomText::Refresh() {
  LayoutLines();
  RenderLines(0);
  update();
}

QImage TCustomText::LoadPicture(const QString& name) const {
  // Natural size. The folder is asked for on each lookup, and a name leaving it resolves to an
  // empty path.
  return pictures_->Get(
      name, [this] { return TextBaseDir(); }, [](const QString& n, const QString& base) { return FileInBase(base, n); });
}

QImage TCustomText::LoadPicture(const QString& name, QSize drawn) const {
  // An empty rectangle draws nothing, but the file still decides between the picture
  // and its missing label: a pixel of it is enough.
  const qreal dpr = bitmap_.devicePixelRatio();
  // Device pixels, rounded up and at least 1: a 10.5×0 rectangle at ratio 2 asks for 21×1.
  const QSize pixels(std::max(1, int(std::ceil(drawn.width() * dpr))), std::max(1, int(std::ceil(drawn.height() * dpr))));
  return pictures_->Get(
      name, [this] { return TextBaseDir(); }, [](const QString& n, const QString& base) { return FileInBase(base, n); },
      pixels);
}

void TCustomText::DrawMissingPicture(QPainter& p, int x, int y, const QString& name, int width) const {
  DrawMissingLabel(p, x, y, FittedPictureName(name, width));
}

QString TCustomText::FittedPictureName(const QString& name, int width) const {
  // A grid of missing pictures names the same few files in every cell, or shows the
  // same few fitted heads of many names: each name is fitted once a drawing, and each
  // fitted text drawn once, into a label that every such cell then copies.
  const QString key = QString::number(width) + QLatin1Char('|') + name;
  // The key joins width and name: width 80 and "a.png" give "80|a.png". At kMaxFittedNames entries
  // the map is emptied whole before adding.
  auto fit = fittedNames_.constFind(key);
  if (fit == fittedNames_.constEnd()) {
    if (fittedNames_.size() >= kMaxFittedNames) fittedNames_.clear();
    // The label is the bare file name in brackets, fitted in the regular default-size font.
    fit = fittedNames_.insert(key, FitTextToWidth(CanvasFont(defaultSize_, 0), "[" + FileNameOnly(name) + "]", width));
  }
  return *fit;
}

void TCustomText::DrawMissingLabel(QPainter& p, int x, int y, const QString& shown) const {
  // Keyed by the fitted text, and emptied at the start of each drawing by PaintBackground and
  // RenderLines.
  auto it = missingLabels_.constFind(shown);
  if (it == missingLabels_.constEnd()) {
    const QFont f = CanvasFont(defaultSize_, 0);
    const int h = TextHeight(f, kGuo);
    // Room above and below for the shifts of marked-up text; what reaches beyond is cut.
    QImage label(std::clamp(MeasureMarkedText(f, shown) + 2 * kLabelMargin, 1, 4096), 3 * h,
                 QImage::Format_ARGB32_Premultiplied);
    label.fill(Qt::transparent);
    {
      QPainter lp(&label);
      lp.setFont(f);
      lp.setPen(Qt::black);
      DrawMarkedText(lp, kLabelMargin, shown, h);
    }
    // Only the inked part is kept: a fully clear pixel drawn over leaves the one below
    // as it was, and a grid of many such cells copies far fewer pixels.
    it = missingLabels_.insert(shown, InkedPart(label, QPoint(-kLabelMargin, -h)));
  }
  // A label without any ink is kept as a null picture and draws nothing.
  if (!it->image.isNull()) p.drawImage(x + it->offset.x(), y + it->offset.y(), it->image);
}

// The smallest part of label holding every pixel that is not fully clear, and where
// it sits (offset is where label's corner sits); a null picture when there is none.
TCustomText::InkedLabel TCustomText::InkedPart(const QImage& label, QPoint offset) {
  // Bounds start inverted; right staying -1 means no ink was found.
  int left = label.width(), right = -1, top = label.height(), bottom = -1;
  for (int y = 0; y < label.height(); ++y) {
    // The label is made as 32-bit ARGB above, so each scan line is a row of QRgb.
    const auto* row = reinterpret_cast<const QRgb*>(label.constScanLine(y));
    for (int x = 0; x < label.width(); ++x)
      if (qAlpha(row[x]) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return {};
  // Ink in columns 4..20 and rows 10..25 gives a 17×16 copy, with the offset moved by (4, 10).
  return {label.copy(left, top, right - left + 1, bottom - top + 1), offset + QPoint(left, top)};
}

void TCustomText::PaintBackground() {
  QPainter p(&bitmap_);
  const QRect r(0, 0, bitmap_.width(), bitmap_.height());
  backgroundDrawn_ = false;
  // Every drawing starts here: the picture files are looked at again from now on.
  pictures_->NewPass();
  missingLabels_.clear();
  const QString name = backImageFile_.trimmed();
  if (!name.isEmpty() && showBackImage_) {
    // The picture is stretched over the whole bitmap. A missing or unloadable file falls back to
    // the colour fill.
    if (const QImage back = LoadPicture(name, r.size()); !back.isNull()) {
      p.drawImage(r, back);
      backgroundDrawn_ = true;
    }
  }
  if (!backgroundDrawn_) p.fillRect(r, ToQColor(color_));
}

bool TCustomText::LayoutLines() {
  display_.clear();
  const bool any = !lines_.isEmpty();
  if (any) {
    // ScanLines counts links, marks and tables. Each array is sized to its count and filled with
    // blank entries before the display lines fill them.
    const LineScan scan = ScanLines(lines_);
    links_.assign(static_cast<size_t>(scan.links), THyperLink{});
    angleMarks_.assign(static_cast<size_t>(scan.angleMarks), TKXBookMark{});
    bracketMarks_.assign(static_cast<size_t>(scan.bracketMarks), TKXBookMark{});
    tables_ = scan.tables;
    const MarkupContext ctx = Context();
    const int limit = width();

    QStringList pieces;
    size_t nextLink = 0;
    for (const QString& line : lines_) {
      // Empty source lines give no display line.
      if (line.isEmpty()) continue;
      TLineType parsed;
      const ParsedLine pl = ParseLineFormat(line, parsed, ctx);
      const QFont f = CanvasFont(parsed.LineSize, 0);
      // Link targets and texts are stored in the order link lines come; links beyond the scanned
      // count are dropped.
      if (parsed.LineKind == kLink && nextLink < links_.size()) {
        links_[nextLink].Target = parsed.LinkTarget;
        links_[nextLink].Text = parsed.LinkText;
        ++nextLink;
      }
      // A line whose tag-free text fits the width stays one piece.
      if (TextWidth(f, StripTags(pl.text, ctx)) <= limit) {
        pieces << pl.prefix + pl.text;
        continue;
      }
      Text piece;
      // Otherwise the piece grows until its shown width plus both side gaps reaches the width. The
      // piece, with the step that reached it, then becomes a display line and growing restarts.
      // Every piece keeps the line's format prefix.
      GrowPieces(ToText(pl.text), ctx, piece, [&](Text& grown, const QString& shown) {
        if (TextWidth(f, shown) + 2 * gapX_ >= limit) {
          pieces << pl.prefix + ToQString(grown);
          grown.clear();
        }
        return false;
      });
      // The rest shorter than the width is the last piece.
      if (!piece.empty()) pieces << pl.prefix + ToQString(piece);
    }

    display_.resize(static_cast<size_t>(pieces.size()));
    size_t linkEntry = 0, angleEntry = 0, bracketEntry = 0;
    for (qsizetype j = 0; j < pieces.size(); ++j) {
      TLineType& line = display_[static_cast<size_t>(j)];
      // Each piece is parsed again into its own display line; its height is the text height plus
      // the line spacing.
      ParseLineFormat(pieces[j], line, ctx);
      line.LineHeight = TextHeight(CanvasFont(line.LineSize, 0), line.LineText) + lineSpacing_;
      const int index = static_cast<int>(j);
      // A display line with <HLK> takes the next link entry in order. It records its line index
      // there and copies the target into LinkTarget, which RenderLines and IsLinkUnderMouse read.
      if (HasTag(ToText(line.LineText), T("<HLK>"))) {
        if (linkEntry < links_.size()) {
          links_[linkEntry].Line = index;
          line.LinkTarget = links_[linkEntry].Target;
          ++linkEntry;
        }
      } else if (line.LineKind == kAngleMark && angleEntry < angleMarks_.size()) {
        angleMarks_[angleEntry].Name = line.MarkName;
        angleMarks_[angleEntry++].Line = index;
      } else if (line.LineKind == kBracketMark && bracketEntry < bracketMarks_.size()) {
        bracketMarks_[bracketEntry].Name = line.RefName;
        bracketMarks_[bracketEntry++].Line = index;
      }
    }
  } else {
    links_.clear();
    angleMarks_.clear();
    bracketMarks_.clear();
    tables_.clear();
  }
  // A new bitmap each layout, at least 1×1 and at the metrics device's resolution, so measured
  // sizes match drawn ones.
  bitmap_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
  bitmap_.setDotsPerMeterX(kDotsPerMeter);
  bitmap_.setDotsPerMeterY(kDotsPerMeter);
  PaintBackground();
  return any;
}

int TCustomText::MeasureMarkedText(const QFont& font, const QString& text) const {
  const Text t = ToText(text);
  // Untagged text is measured in one call. Tagged text is summed character by character, with
  // style and superscript or subscript size changes applied. Font size, font name and colour tags
  // do not change the measure.
  if (!HasInlineTags(t)) return TextWidth(font, text);
  QFont f = font;
  const int startSize = f.pointSize();
  // The starting style is read back from the flags; the first set flag wins, in the order bold,
  // strike-out, italic, underline.
  const int startStyle = f.bold() ? 1 : f.strikeOut() ? 2 : f.italic() ? 3 : f.underline() ? 4 : 0;
  int w = 0;
  for (size_t pos = 0; pos < t.size();) {
    const InlineToken tok = NextInline(t, pos);
    pos += tok.length;
    switch (tok.kind) {
      case Inline::Char: w += TextWidth(f, ToQString(Text(1, tok.ch))); break;
      case Inline::Style: ApplyStyle(f, tok.value); break;
      case Inline::StyleOff: ApplyStyle(f, startStyle); break;
      case Inline::Sup:
      // Superscript and subscript halve the starting size, and 0 becomes 5 as in HalfSize.
      case Inline::Sub: SetSize(f, startSize / 2 == 0 ? 5 : startSize / 2); break;
      case Inline::SupSubOff: SetSize(f, startSize); break;
      default: break;
    }
  }
  return w;
}

QList<QGlyphRun> TCustomText::PlainGlyphRuns(const QFont& font, const QString& text) {
  // One unwrapped left-to-right line at the origin; an invalid line gives no runs.
  QTextLayout layout(text, font, &MetricsDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) return {};
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  QList<QGlyphRun> runs = layout.glyphRuns();
  // Glyph positions move up by the ascent, so the baseline lies at y 0.
  const QPointF up(0, line.ascent());
  for (QGlyphRun& run : runs) {
    QList<QPointF> at = run.positions();
    for (QPointF& pt : at) pt -= up;
    run.setPositions(at);
  }
  return runs;
}

void TCustomText::DrawMarkedText(QPainter& p, int x, const QString& text, int y) const {
  // The tag check is made once here, so each drawing needs only one scan for tags.
  DrawMarkedText(p, x, text, y, HasInlineTags(ToText(text)));
}

void TCustomText::DrawMarkedText(QPainter& p, int x, const QString& text, int y, bool tags) const {
  QFont f = p.font();
  if (!tags) {
    // Untagged text is drawn in one call, with y taken as its top.
    p.drawText(x, y + Metrics(f).ascent(), text);
    return;
  }
  const Text t = ToText(text);
  const QColor startColour = p.pen().color();
  const QFont startFont = f;
  const int startSize = f.pointSize();
  const int half = HalfSize(f);
  const int startY = y;
  // The subscript line lies half a kGuo height below the top, less 5 pixels.
  const int subY = y + TextHeight(f, kGuo) / 2 - 5;
  int nameShift = 0;
  QColor colour = startColour;
  for (size_t pos = 0; pos < t.size();) {
    const InlineToken tok = NextInline(t, pos);
    pos += tok.length;
    switch (tok.kind) {
      case Inline::Char: {
        // A run of Latin characters is drawn as one piece and moved as one.
        Text run(1, tok.ch);
        // Characters below 127 gather into one run until a tag or another character stops it. They
        // are drawn and measured together and moved down by the font's LatinShift.
        if (tok.ch < 127) {
          while (pos < t.size()) {
            const InlineToken more = NextInline(t, pos);
            if (more.kind != Inline::Char || more.ch >= 127) break;
            run += more.ch;
            pos += more.length;
          }
        }
        const int dy = tok.ch < 127 ? LatinShift(f) : 0;
        const QString piece = ToQString(run);
        p.setFont(f);
        p.setPen(colour);
        p.drawText(x, y + dy + Metrics(f).ascent(), piece);
        x += TextWidth(f, piece);
        break;
      }
      case Inline::Style: ApplyStyle(f, tok.value); break;
      // StyleOff puts back the starting font's flags, not a plain font.
      case Inline::StyleOff:
        f.setBold(startFont.bold());
        f.setItalic(startFont.italic());
        f.setUnderline(startFont.underline());
        f.setStrikeOut(startFont.strikeOut());
        break;
      case Inline::TextColour:
        // Only colour codes 1 to 5 change the colour; other codes leave it as it is.
        if (tok.value >= 1 && tok.value <= 5) colour = ToQColor(ColourOfCode(tok.value));
        break;
      case Inline::TextColourOff:
      case Inline::LinkOff: colour = startColour; break;
      case Inline::LinkOn: colour = ToQColor(kBlue); break;
      // Superscript keeps the starting top and subscript moves to subY; both use the half size.
      case Inline::Sup: SetSize(f, half); y = startY; break;
      case Inline::Sub: SetSize(f, half); y = subY; break;
      case Inline::SupSubOff: SetSize(f, startSize); y = startY; break;
      case Inline::FontSize: SetSize(f, tok.value); break;
      case Inline::FontSizeOff: SetSize(f, startSize); break;
      case Inline::FontName: {
        // The new family shifts y down by half the height difference, measured on the name.
        // FontNameOff undoes only the latest shift.
        const int h1 = TextHeight(f, tok.name);
        f.setFamily(tok.name);
        const int h2 = TextHeight(f, tok.name);
        nameShift = std::abs(h2 - h1) / 2;
        y += nameShift;
        break;
      }
      case Inline::FontNameOff:
        f.setFamily(defaultName_);
        y -= nameShift;
        nameShift = 0;
        break;
      case Inline::Hidden: break;
    }
  }
  // The painter's font and pen are left as the caller set them.
  p.setFont(startFont);
  p.setPen(startColour);
}

QString TCustomText::FitTextToWidth(const QFont& font, const QString& text, int width) const {
  const MarkupContext ctx = Context();
  // Below 5 pixels nothing fits whole, so the tags need not be taken out to see that
  // (the narrow cells of a large grid are drawn on every paint).
  if (width >= 5 && TextWidth(font, StripTags(text, ctx)) + 5 <= width) return text;
  Text piece;
  bool cut = false;
  GrowPieces(ToText(text), ctx, piece,
             [&](const Text&, const QString& shown) { return cut = TextWidth(font, shown) + 5 > width; });
  return cut ? ToQString(piece) : text;
}

void TCustomText::BuildTableCells(int t) {
  if (t < 0 || t >= static_cast<int>(tables_.size())) return;
  const TTableSL& table = tables_[static_cast<size_t>(t)];
  CellArray& cells = grid_.cells;
  cells.Reset(table.LineCount, table.BarCount);
  for (int k = 0; k < table.LineCount; ++k) {
    const int source = table.FirstLine + k;
    // A table reaching past the source lines stops at their end.
    if (source >= lines_.size()) break;
    const Text line = TrimControl(ToText(lines_[source]));
    if (k == 1) {
      const std::vector<int> align = AlignmentRow(line);
      // Alignments go to the header cells from column 1; a 0 leaves a cell's alignment unchanged.
      for (size_t c = 1; c < align.size(); ++c)
        if (TCell* cell = cells.Find(0, static_cast<int>(c)); cell && align[c]) cell->Align = align[c];
      continue;
    }
    const int row = k == 0 ? 0 : k - 1;
    const std::vector<Text> texts = SplitTableLine(line);
    for (size_t c = 0; c < texts.size(); ++c) {
      TCell* cell = cells.Find(row, static_cast<int>(c));
      // Cells past the grid's last column are not stored.
      if (!cell) break;
      *cell = ParseCellFormat(ToQString(texts[c]));
    }
  }
}

int TCustomText::DrawTable(QPainter& p, int t, int y0) {
  if (t < 0 || t >= static_cast<int>(tables_.size())) return y0;
  const TTableSL& table = tables_[static_cast<size_t>(t)];
  CellArray& cells = grid_.cells;
  // The alignment row takes no row, and column 0 is never drawn. With 4 lines and 4 bars, rows
  // 0..2 and columns 1..3 are shown.
  const int R = std::min(table.LineCount - 2, cells.Rows() - 1);
  const int C = std::min(table.BarCount - 1, cells.Cols() - 1);
  // A table without a shown column has nothing to divide its width by.
  if (R < 0 || C < 1) return y0 + 5;
  const QFont bold = CanvasFont(defaultSize_, 1);
  const int guo = TextHeight(bold, kGuo);
  // A row is at least 1.5 times the bold kGuo height, rounded, or the table's RowHeight when that
  // is larger.
  const int rh = std::max(static_cast<int>(std::nearbyint(1.5 * guo)), table.RowHeight);
  // With a 620-pixel bitmap, gaps of 10 and 3 columns, each column is 200 wide.
  const int cw = (bitmap_.width() - 2 * gapX_) / C;
  const int base = y0 + verticalOffset_ + gapY_;

  // Every cell gets the standard size before ApplyMerges, which may enlarge merged cells and hide
  // the ones they cover.
  for (int r = 0; r <= R; ++r)
    for (int c = 0; c <= C; ++c) {
      TCell& cell = cells.At(r, c);
      cell.Height = rh;
      cell.Width = cw;
    }
  ApplyMerges(cells, R + 1, C, cw, rh, false);

  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  for (int r = 0; r <= R; ++r)
    for (int c = 1; c <= C; ++c) {
      const TCell& cell = cells.At(r, c);
      if (!cell.Visible) continue;
      const int x = (c - 1) * cw + gapX_;
      const int Y = base + r * rh + 3;
      // Each visible cell draws its own four borders. The right edge is held inside the bitmap.
      const int right = std::min(x + cell.Width, bitmap_.width() - 1);
      p.drawLine(x, Y, right, Y);
      p.drawLine(x, Y + cell.Height, right, Y + cell.Height);
      p.drawLine(x, Y, x, Y + cell.Height);
      p.drawLine(right, Y, right, Y + cell.Height);
    }

  for (int r = 0; r <= R; ++r) {
    for (int c = 1; c <= C; ++c) {
      const TCell& cell = cells.At(r, c);
      if (!cell.Visible) continue;
      // A zero width or height falls back to the standard column width or row height.
      const int d = cell.Width ? cell.Width : cw;
      const int ch = cell.Height ? cell.Height : rh;
      const int x0 = (c - 1) * cw + gapX_;
      if (cell.DispType == kDispImage) {
        // The picture is stretched inside the cell's borders; a missing file draws its name label
        // there instead.
        const QRect rect(x0 + 1, base + r * rh + 4, d - 1, ch - 1);
        const QImage pic = LoadPicture(cell.str, rect.size());
        if (!pic.isNull()) {
          p.drawImage(rect, pic);
        } else {
          DrawMissingPicture(p, rect.x(), rect.y(), cell.str, d);
        }
        continue;
      }
      if (cell.DispType == kDispControl) continue;
      // The header row is bold and uses its cell's colour. Other cells use their colour for plain
      // text and blue for links and marks.
      QFont f = CanvasFont(cell.FontSize > 0 ? cell.FontSize : defaultSize_, r == 0 ? 1 : cell.FontStyle,
                           cell.FontName);
      const QColor colour = cell.DispType == kDispText ? ToQColor(cell.Color) : ToQColor(kBlue);
      const QString shown = FitTextToWidth(f, cell.str, d);
      const int w = MeasureMarkedText(f, shown);
      int x = x0;
      // The text is centred vertically. Header text is centred across the cell. Body cells follow
      // their column's header alignment: 2 centres, 3 puts the text flush right less 5 pixels, and
      // any other value leaves it at the left.
      int y = base + std::abs(ch - guo) / 2;
      if (r == 0) {
        x = (d - w) / 2 + x0;
      } else {
        const int align = cells.At(0, c).Align;
        if (align == 2) x = (d - w) / 2 + x0;
        else if (align == 3) x = d + x0 - w - 5;
        y += r * rh;
      }
      p.setFont(f);
      p.setPen(r == 0 ? ToQColor(cell.Color) : colour);
      DrawMarkedText(p, x + 2, shown, y + 5);

      // Hit rectangles start from y0 and the gap, without verticalOffset_. The first link with
      // this cell's target, or the first mark with its name, takes the rectangle; bracket marks
      // get only a top and a bottom.
      const int top = r * rh + y0 + gapY_ + std::abs(rh - guo) / 2;
      const int bottom = top + TextHeight(f, cell.str);
      if (cell.DispType == kDispLink) {
        for (THyperLink& link : links_)
          if (link.Target == cell.CellLink) {
            link.Left = x;
            link.Right = x + TextWidth(f, cell.str);
            link.Top = top;
            link.Bottom = bottom;
            break;
          }
      } else if (cell.DispType == kDispAngleMark || cell.DispType == kDispBracketMark) {
        auto& marks = cell.DispType == kDispAngleMark ? angleMarks_ : bracketMarks_;
        for (TKXBookMark& m : marks)
          if (m.Name == cell.CellMark) {
            if (cell.DispType == kDispAngleMark) {
              m.Left = x;
              m.Right = x + MeasureMarkedText(f, cell.str);
            }
            m.Top = top;
            m.Bottom = bottom;
            break;
          }
      }
    }
    // Column 0 holds only a height here.
    cells.At(r, 0).Height = guo + 2;
  }
  // The next y lies 5 pixels below the table's last row.
  return y0 + (R + 1) * rh + 5;
}

void TCustomText::RenderLines(int startY) {
  // A new pass, so picture files and missing labels are looked at afresh for this drawing.
  pictures_->NewPass();
  missingLabels_.clear();
  QPainter p(&bitmap_);
  int y = startY;
  size_t table = 0;
  bool tablesDone = tables_.empty();
  for (size_t i = 0; i < display_.size(); ++i) {
    const TLineType& line = display_[i];
    const int Y = verticalOffset_ + y;
    // Any non-picture line containing "|" counts as a table line.
    const bool tableLine = line.LineKind != kImage && line.LineText.contains(QLatin1Char('|'));
    if (tableLine) {
      // A table is drawn once, at the display line of its first source line.
      if (!tablesDone && static_cast<int>(i) >= tables_[table].FirstLine &&
          static_cast<int>(i) <= tables_[table].LastLine) {
        BuildTableCells(static_cast<int>(table));
        y = DrawTable(p, static_cast<int>(table), y);
        if (++table >= tables_.size()) tablesDone = true;
      }
      continue;
    }
    if (line.LineKind == kRule || line.LineKind == kDoubleRule) {
      p.setPen(QPen(ToQColor(line.LineColor), 1));
      if (line.LineKind == kRule) {
        p.drawLine(gapX_, Y + gapY_ + 3, bitmap_.width() - gapX_, Y + gapY_ + 3);
      } else {
        p.drawLine(gapX_, Y + gapY_, bitmap_.width() - gapX_, Y + gapY_);
        p.drawLine(gapX_, Y + gapY_ + 3, bitmap_.width() - gapX_, Y + gapY_ + 3);
      }
      // Rules take 5 pixels whatever their colour.
      y += 5;
      continue;
    }
    if (line.LineKind == kImage) {
      const QImage pic = LoadPicture(line.LineText);
      // Pictures are drawn at natural size; a missing picture line is skipped with no label and no
      // height.
      if (pic.isNull()) continue;
      int x = gapX_;
      if (line.LineAlign == 2) x = (bitmap_.width() - pic.width()) / 2 + gapX_;
      else if (line.LineAlign == 3) x = bitmap_.width() - pic.width() - gapX_;
      p.drawImage(x, Y, pic);
      y += pic.height() + 5;
      continue;
    }
    const QFont f = CanvasFont(line.LineSize, line.LineFontStyle);
    const int w = MeasureMarkedText(f, line.LineText);
    int x = gapX_;
    if (line.LineAlign == 2) x = (bitmap_.width() - w) / 2 + gapX_;
    else if (line.LineAlign == 3) x = bitmap_.width() - w - gapX_;
    p.setFont(f);
    p.setPen(ToQColor(line.LineColor));
    DrawMarkedText(p, x, line.LineText, Y + gapY_);

    // Angle marks get a full rectangle and bracket marks only a top and bottom, both with y not
    // yet offset.
    const int top = y;
    const int bottom = y + TextHeight(f, line.LineText);
    const int index = static_cast<int>(i);
    if (line.LineKind == kAngleMark) {
      for (TKXBookMark& m : angleMarks_)
        if (m.Line == index) {
          m.Left = x;
          m.Right = x + TextWidth(f, line.LineText);
          m.Top = top;
          m.Bottom = bottom;
        }
    } else if (line.LineKind == kBracketMark) {
      for (TKXBookMark& m : bracketMarks_)
        if (m.Line == index) {
          m.Top = top;
          m.Bottom = bottom;
        }
    } else if (!line.LinkTarget.isEmpty()) {
      // The first link with this target takes the width of the text between <HLK> and </HLK>, each
      // tag 5 characters long. Without an opening tag it takes the whole line, shifted down like
      // the drawn text.
      for (THyperLink& link : links_) {
        if (link.Target != line.LinkTarget) continue;
        const Text t = ToText(line.LineText);
        const size_t open = FindTag(t, T("<HLK>"));
        if (open == Text::npos) {
          link.Left = x;
          link.Right = x + TextWidth(f, line.LineText);
        } else {
          const size_t close = FindTag(t, T("</HLK>"), open + 5);
          const size_t end = close == Text::npos ? t.size() : close;
          link.Left = x + TextWidth(f, ToQString(TextView(t).substr(0, open)));
          link.Right = link.Left + TextWidth(f, ToQString(TextView(t).substr(open + 5, end - open - 5)));
        }
        link.Top = top + verticalOffset_ + gapY_;
        link.Bottom = bottom + verticalOffset_ + gapY_;
        link.Line = index;
        break;
      }
    }
    // Each line advances by its height less both gaps, plus 5.
    y += line.LineHeight - 2 * gapY_ + 5;
  }
  contentHeight_ = y;
}

bool TCustomText::IsLinkUnderMouse() const {
  if (hovered_ < 0 || hovered_ >= static_cast<int>(display_.size())) return false;
  const QString& target = display_[static_cast<size_t>(hovered_)].LinkTarget;
  return target.contains(QLatin1String("http://")) || target.contains(QLatin1String("https://"));
}

void TCustomText::paintEvent(QPaintEvent*) {
  GuardedEvent([&] {
    // A bitmap sized for another widget size is rebuilt before it is copied.
    if (bitmap_.size() != size()) Refresh();
    QPainter p(this);
    p.drawImage(0, 0, bitmap_);
  });
}

void TCustomText::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  GuardedEvent([&] { Refresh(); });
}

void TCustomText::mouseMoveEvent(QMouseEvent* e) {
  QWidget::mouseMoveEvent(e);
  // A line is hovered while the mouse is over its link.
  const QPoint pt = e->position().toPoint();
  // hovered_ becomes the line of the first link whose rectangle, edges included, holds the point;
  // otherwise it stays -1.
  hovered_ = -1;
  for (const THyperLink& link : links_)
    if (link.Line >= 0 && pt.x() >= link.Left && pt.x() <= link.Right && pt.y() >= link.Top &&
        pt.y() <= link.Bottom) {
      hovered_ = link.Line;
      break;
    }
  if (IsLinkUnderMouse()) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void TCustomText::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  GuardedEvent([&] {
    // The hit test is run again at the press point, so a click without an earlier move still finds
    // the link. LinkOpened follows whatever OpenLink returned.
    TCustomText::mouseMoveEvent(e);
    if (IsLinkUnderMouse()) {
      OpenLink(display_[static_cast<size_t>(hovered_)].LinkTarget);
      LinkOpened();
    }
  });
}

}  // namespace gridpanel
