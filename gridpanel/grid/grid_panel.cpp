#include "gridpanel/grid/grid_panel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "prompt/prompt.h"
#include "gridpanel/dialog/cell_proper.h"
#include "gridpanel/layout/layout_file.h"
#include "gridpanel/text/base_files.h"
#include "gridpanel/text/event_guard.h"

namespace gridpanel_detail {

// What drawing a text cell works out before it draws: the font, the text cut to the
// cell's width and how wide that is. A grid repaints every cell on each paint (a hover
// repaints), and fitting and measuring a text costs far more than drawing it, so each
// cell keeps what it worked out with what it was worked out from, and works it out
// again only when one of those differs.
struct CellText {
  // From
  QString str, fontName, baseFontName;
  int fontSize = 0, fontStyle = 0, width = 0, baseFontSize = 0, angleMarks = 0, bracketMarks = 0;
  bool valid = false;
  bool picture = false;  // worked out for a picture cell whose picture is missing: shown only
  // To
  QFont font;
  QString shown;
  int shownWidth = 0;
  bool tags = false;
  // A text without tags in a font without lines through or under it is drawn from its
  // glyphs, shaped once.
  bool glyphs = false;
  int ascent = 0;
  QList<QGlyphRun> runs;
};

struct CellTexts {
  std::vector<CellText> cells;
  int cols = 0;
};

}  // namespace gridpanel_detail

namespace gridpanel {

Qt::PenStyle PenStyleOf(int code) {
  switch (code) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 7: return Qt::NoPen;
    default: return Qt::SolidLine;  // solid, inside frame and pattern draw solid here
  }
}

namespace {

const QString kGridPrefix = QStringLiteral("KXGridPanelComponent");
const QString kNoRunEdit = QStringLiteral("不允许运行编辑！");

bool NamedLikeGrid(const QObject* o) {
  return o->objectName().left(kGridPrefix.size()).compare(kGridPrefix, Qt::CaseInsensitive) == 0;
}

// A control of the form that a cell may host: not a window of its own (the cell
// dialog and the popup menu are children of the grid while they exist) and not the
// grid itself.
QWidget* FormControl(QObject* o, const QWidget* grid) {
  auto* w = qobject_cast<QWidget*>(o);
  return w && w != grid && !w->isWindow() ? w : nullptr;
}

// Controls that take the cell's height; the others keep their own.
bool TakesCellHeight(const QWidget* w) {
  return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QComboBox*>(w);
}

// Input controls that lose their frame, join the tab order and take the focus colours.
bool EditLike(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QDateTimeEdit*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// Texts set through the model are held to the widths the layout file keeps, as its
// reader and the cell dialog hold them, once the grid meets them: a cell never fits,
// measures or looks up more than that (fitting a text of a megabyte took seconds).
void HoldCellTexts(TCell& cell) {
  HoldToUtf8Bytes(cell.str, kStrBytes);
  HoldToUtf8Bytes(cell.CellLink, kCellLinkBytes);
  HoldToUtf8Bytes(cell.CellMark, kCellMarkBytes);
  HoldToUtf8Bytes(cell.FontName, kFontNameBytes);
  HoldToUtf8Bytes(cell.ComponentType, kComponentTypeBytes);
  HoldToUtf8Bytes(cell.ComponentName, kComponentNameBytes);
}

}  // namespace

TKXGridPanelComponent::TKXGridPanelComponent(QWidget* parent)
    : TCustomText(parent), texts_(std::make_unique<gridpanel_detail::CellTexts>()) {
  setObjectName(QStringLiteral("KXGridPanelComponent1"));
  grid_.componentName = objectName();
  BuildPopupMenu();
}

TKXGridPanelComponent::~TKXGridPanelComponent() {
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(this);
}

QString TKXGridPanelComponent::BaseFile(const QString& name) const { return FileInBase(TextBaseDir(), name); }

void TKXGridPanelComponent::SetEditFontFocusColor(Colour c) {
  if (c != grid_.s.EditFontFocusColor) grid_.s.EditFontFocusColor = c;
  update();
}
void TKXGridPanelComponent::SetEditFocusColor(Colour c) {
  if (c != grid_.s.EditFocusColor) grid_.s.EditFocusColor = c;
  update();
}
void TKXGridPanelComponent::SetCellLineColor(Colour c) {
  if (c != grid_.s.CellLineColor) grid_.s.CellLineColor = c;
  update();
}
void TKXGridPanelComponent::SetCellLineStyle(int code) {
  if (code != grid_.s.CellLineStyle) grid_.s.CellLineStyle = code;
  update();
}
void TKXGridPanelComponent::SetColSizing(bool v) {
  grid_.s.ColSizing = v;
  update();
}
void TKXGridPanelComponent::SetRowSizing(bool v) {
  grid_.s.RowSizing = v;
  update();
}
void TKXGridPanelComponent::SetRunEdit(bool v) {
  grid_.s.RunEdit = v;
  update();
}

void TKXGridPanelComponent::SetRowCount(int n) {
  grid_.s.RowCount = ClampCount(n);
  grid_.NewCellArray();
  cellsSetUp_ = false;
  laidOut_ = false;
  update();
}

void TKXGridPanelComponent::SetColCount(int n) {
  grid_.s.ColCount = ClampCount(n);
  grid_.NewCellArray();
  cellsSetUp_ = false;
  laidOut_ = false;
  update();
}

void TKXGridPanelComponent::SetCurrentCell(int row, int col) {
  curRow_ = row;
  curCol_ = col;
  update();
}

void TKXGridPanelComponent::SetLines(const QStringList& lines) {
  laidOut_ = false;
  KeepCellsBeforeSetup();  // drawing the lines rebuilds the cells of their table
  TCustomText::SetLines(lines);
  if (!Lines().isEmpty() && !Tables().empty()) BuildTableCells(0);
  if (SetupCells()) LayoutCells();
}

void TKXGridPanelComponent::EnsureLaidOut() {
  LayOutForPaint();
  update();
}

void TKXGridPanelComponent::LayOutForPaint() {
  if (!laidOut_) {
    grid_.componentName = objectName();
    if (LayoutLines() && !Tables().empty()) {
      KeepCellsBeforeSetup();
      BuildTableCells(0);
    }
    SetupCells();
  }
  if (!grid_.cells.Empty()) DrawCells();
}

bool TKXGridPanelComponent::SetupCells() {
  // The sizes the grid's cells were made for, before this setup divides the control anew.
  const int madeForColWidth = grid_.s.ColWidth, madeForRowHeight = grid_.s.RowHeight;
  grid_.ComputeCellSize(bitmap_.width(), bitmap_.height());
  const QString file = BaseFile(configFileName_);
  std::optional<GridModel> before = std::move(beforeSetup_);
  beforeSetup_.reset();
  if (!file.isEmpty() && QFileInfo(file).isFile()) {
    if (ReadLayoutForSetup(file)) return true;
    // An unreadable file leaves the grid with the cells it has: those of the last
    // setup as edited since (cell dialog, paste, clear, column drags), with the counts
    // they have; settings changed since stay. A grid whose cells were never set up is
    // set up as if there were no file.
    if (before) {
      grid_.cells = std::move(before->cells);
      grid_.s.RowCount = before->s.RowCount;
      grid_.s.ColCount = before->s.ColCount;
      grid_.s.ColWidth = before->s.ColWidth;
      grid_.s.RowHeight = before->s.RowHeight;
      grid_.RescaleCells(bitmap_.width(), bitmap_.height());
      return true;
    }
    if (cellsSetUp_) {
      grid_.s.ColWidth = madeForColWidth;
      grid_.s.RowHeight = madeForRowHeight;
      grid_.RescaleCells(bitmap_.width(), bitmap_.height());
      return true;
    }
  }
  int rows = grid_.s.RowCount, cols = grid_.s.ColCount;
  if (!Lines().isEmpty() && !Tables().empty()) {
    rows = ClampCount(Tables()[0].LineCount - 1);
    cols = ClampCount(Tables()[0].BarCount - 1);
    grid_.s.RowCount = rows;
    grid_.s.ColCount = cols;
    // The table's own counts divide the control, not the defaults they replace.
    grid_.ComputeCellSize(bitmap_.width(), bitmap_.height());
  } else if (grid_.cells.Empty()) {
    grid_.NewCellArray();
  }
  grid_.SetupGeometry(rows, cols);
  cellsSetUp_ = true;
  return true;
}

void TKXGridPanelComponent::KeepCellsBeforeSetup() {
  beforeSetup_.reset();
  // Only a layout file can fail to read; without one nothing falls back.
  const QString file = BaseFile(configFileName_);
  if (cellsSetUp_ && !file.isEmpty() && QFileInfo(file).isFile()) beforeSetup_ = grid_;
}

bool TKXGridPanelComponent::ReadLayout(const QString& path) {
  const QString file = path.trimmed().isEmpty() ? BaseFile(configFileName_) : path;
  if (file.isEmpty() || !QFileInfo(file).isFile()) return false;
  grid_.componentName = objectName();
  if (ReadLayoutFromFile(file, grid_)) {
    cellsSetUp_ = true;
    // The file's sizes are scaled to the control's present size.
    laidOut_ = true;
    if (grid_.RescaleCells(bitmap_.width(), bitmap_.height())) LayoutCells();
    laidOut_ = false;
    SetBackImageFile(grid_.s.BackImageFile);
    SetShowBackImage(grid_.s.ShowBackImage);
  }
  return true;
}

bool TKXGridPanelComponent::ReadLayoutForSetup(const QString& file) {
  const QFileInfo info(file);
  const QString stamp = QStringLiteral("%1|%2|%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
  if (stamp == failedLayout_) return false;
  try {
    ReadLayout(file);
    failedLayout_.clear();
    return true;
  } catch (const std::exception& e) {
    failedLayout_ = stamp;
    // Setups run inside paint events: the message waits until the event is over.
    ShowAfterEvent(info.fileName() + QStringLiteral("：") + MessageOf(e));
    return false;
  }
}

void TKXGridPanelComponent::LayoutCells() {
  DrawCells();
  update();
}

void TKXGridPanelComponent::DrawCells() {
  PaintBackground();
  GridSettings& s = grid_.s;
  CellArray& cells = grid_.cells;
  QPainter p(&bitmap_);
  const int W = bitmap_.width();
  const QFont boldFont = CanvasFont(DefaultFontSize(), 1);
  const int h = TextHeight(boldFont, QStringLiteral("国"));
  const QColor lineColour = ToQColor(s.CellLineColor);
  const int lastRow = std::min(s.RowCount, cells.Rows() - 1);
  const int lastCol = std::min(s.ColCount, cells.Cols() - 1);

  // Solid sides are gathered and drawn at once: they are all one colour and opaque, so
  // the order they are drawn in does not change a pixel. A side that goes on from the
  // one before it in the same direction lengthens it, and a left side that is the
  // right side just drawn is not drawn twice: a row of cells draws a few long lines in
  // place of four short ones a cell. Other styles keep a call each, so that each
  // line's dashes start where its own line starts.
  std::vector<QLine> solid;
  qsizetype lastTop = -1, lastBottom = -1;
  QLine lastRight;
  int penStyle = -1;
  enum Side { kTop, kRight, kBottom, kLeft };
  auto side = [&](Side which, bool draw, int style, int x1, int y1, int x2, int y2) {
    if (!draw) return;
    const Qt::PenStyle pen = PenStyleOf(style);
    if (pen == Qt::NoPen) return;
    if (pen != Qt::SolidLine) {
      if (penStyle != int(pen)) {
        p.setPen(QPen(lineColour, 1, pen));
        penStyle = int(pen);
      }
      p.drawLine(x1, y1, x2, y2);
      return;
    }
    const QLine line(x1, y1, x2, y2);
    if (which == kTop && x1 < x2 && lastTop >= 0) {
      QLine& before = solid[size_t(lastTop)];
      if (before.y1() == y1 && before.x2() == x1) {
        before.setP2(line.p2());
        return;
      }
    }
    if (which == kBottom && x1 > x2 && lastBottom >= 0) {
      QLine& before = solid[size_t(lastBottom)];
      if (before.y1() == y1 && before.x2() == x1) {
        before.setP2(line.p2());
        return;
      }
    }
    if (which == kLeft && lastRight == QLine(x2, y2, x1, y1)) return;
    solid.push_back(line);
    if (which == kTop) lastTop = x1 < x2 ? qsizetype(solid.size()) - 1 : -1;
    if (which == kBottom) lastBottom = x1 > x2 ? qsizetype(solid.size()) - 1 : -1;
    if (which == kRight) lastRight = line;
  };
  int y = 0, bottom = 0;
  for (int r = 0; r <= lastRow; ++r) {
    lastTop = lastBottom = -1;
    lastRight = QLine();
    int x = 0;
    for (int c = 1; c <= lastCol; ++c) {
      TCell& cell = cells.At(r, c);
      if (c >= 2) x += cell.Visible ? cells.At(r, c - 1).Width : s.ColWidth;
      if (c == 1 && r >= 1) y += cells.At(r, 0).Height;
      if (!cell.Visible) continue;
      if (cell.x != 0) x = cell.x;
      else cell.x = x;
      cell.y = y;
      x = std::min(x, W - 1);
      const int right = std::min(x + cell.Width, W - 1);
      bottom = y + cell.Height;
      side(kTop, cell.DrawTop, cell.TopLineStyle, x, y, right, y);
      side(kRight, cell.DrawRight, cell.RightLineStyle, right, y, right, bottom);
      side(kBottom, cell.DrawBottom, cell.BottomLineStyle, right, bottom, x, bottom);
      side(kLeft, cell.DrawLeft, cell.LeftLineStyle, x, bottom, x, y);
    }
  }
  if (!solid.empty()) {
    p.setPen(QPen(lineColour, 1, Qt::SolidLine));
    p.drawLines(solid.data(), int(solid.size()));
  }
  s.TableWidth = s.ColWidth * s.ColCount;
  s.TableHeight = bottom;
  if (s.Border) {
    const int R = s.TableWidth < W ? s.TableWidth - 1 : W - 1;
    const int B = s.RowHeight * s.RowCount;
    p.setPen(QPen(Qt::black, 2));
    p.drawPolyline(QPolygon({QPoint(1, 1), QPoint(R, 1), QPoint(R, B), QPoint(1, B), QPoint(1, 1)}));
  }

  p.setBrush(Qt::NoBrush);
  std::vector<gridpanel_detail::CellText>& texts = texts_->cells;
  if (texts_->cols != cells.Cols() || texts.size() != size_t(cells.Rows()) * size_t(cells.Cols())) {
    texts.assign(size_t(cells.Rows()) * size_t(cells.Cols()), {});
    texts_->cols = cells.Cols();
  }
  const MarkupContext ctx = Context();
  const gridpanel_detail::CellText* lastFont = nullptr;
  int tabOrder = 0;
  QWidget* lastInTab = nullptr;
  y = 0;
  for (int r = 0; r <= lastRow; ++r) {
    if (r >= 1) y += cells.At(r, 0).Height;
    for (int c = 1; c <= lastCol; ++c) {
      TCell& cell = cells.At(r, c);
      if (!cell.Visible) continue;
      const int pad = cell.Gap ? cell.Gap : s.Gap;
      const int x = cell.x;
      if (cell.DispType == kDispControl) {
        HoldCellTexts(cell);
        if (laidOut_) continue;
        if (QWidget* w = FindCellControl(cell.ComponentName)) PlaceControl(w, cell, x, cell.y, pad, tabOrder, lastInTab);
        continue;
      }
      if (cell.DispType == kDispImage) {
        HoldToUtf8Bytes(cell.str, kStrBytes);  // a name's length is counted only when it is long
        const QRect rect(x + 1 + pad, cell.y + 1 + pad, (cell.Width ? cell.Width : s.ColWidth) - 2 * pad,
                         (cell.Height ? cell.Height : s.RowHeight) - 2 * pad);
        const QImage pic = LoadPicture(cell.str, rect.size());
        if (!pic.isNull()) {
          p.drawImage(rect, pic);
        } else {
          // The label's text is kept with the cell as a text cell's is.
          gridpanel_detail::CellText& t = texts[size_t(r) * size_t(texts_->cols) + size_t(c)];
          if (!t.valid || !t.picture || t.width != s.ColWidth || t.baseFontSize != defaultSize_ ||
              t.angleMarks != ctx.angleMarks || t.bracketMarks != ctx.bracketMarks || t.str != cell.str ||
              t.baseFontName != defaultName_) {
            t = {};
            t.str = cell.str;
            t.width = s.ColWidth;
            t.baseFontSize = defaultSize_;
            t.baseFontName = defaultName_;
            t.angleMarks = ctx.angleMarks;
            t.bracketMarks = ctx.bracketMarks;
            t.picture = true;
            t.shown = FittedPictureName(cell.str, s.ColWidth);
            t.valid = true;
          }
          DrawMissingLabel(p, x + 3, cell.y + 1, t.shown);
        }
        continue;
      }
      if (cell.Align == 0) cell.Align = 2;
      if (cell.str.isEmpty()) continue;  // nothing to fit, fill or draw
      gridpanel_detail::CellText& t = texts[size_t(r) * size_t(texts_->cols) + size_t(c)];
      if (!t.valid || t.picture || t.width != cell.Width || t.fontSize != cell.FontSize || t.fontStyle != cell.FontStyle ||
          t.baseFontSize != defaultSize_ || t.angleMarks != ctx.angleMarks || t.bracketMarks != ctx.bracketMarks ||
          t.str != cell.str || t.fontName != cell.FontName || t.baseFontName != defaultName_) {
        HoldCellTexts(cell);
        t.picture = false;
        t.str = cell.str;
        t.fontName = cell.FontName;
        t.baseFontName = defaultName_;
        t.fontSize = cell.FontSize;
        t.fontStyle = cell.FontStyle;
        t.width = cell.Width;
        t.baseFontSize = defaultSize_;
        t.angleMarks = ctx.angleMarks;
        t.bracketMarks = ctx.bracketMarks;
        const bool sameFont = lastFont && lastFont->fontSize == t.fontSize && lastFont->fontStyle == t.fontStyle &&
                              lastFont->fontName == t.fontName;
        if (sameFont && lastFont->width == t.width && lastFont->str == t.str) {
          // Like the cell before it (worked out in this drawing): what that one worked
          // out, shared.
          t.font = lastFont->font;
          t.shown = lastFont->shown;
          t.shownWidth = lastFont->shownWidth;
          t.tags = lastFont->tags;
          t.glyphs = lastFont->glyphs;
          t.runs = lastFont->runs;
          t.ascent = lastFont->ascent;
        } else {
          // Cells of one font share one.
          t.font = sameFont ? lastFont->font
                            : CanvasFont(cell.FontSize > 0 ? cell.FontSize : DefaultFontSize(), cell.FontStyle,
                                         cell.FontName);
          t.shown = FitTextToWidth(t.font, cell.str, cell.Width);
          t.shownWidth = MeasureMarkedText(t.font, t.shown);
          t.tags = HasInlineTags(ToText(t.shown));
          t.glyphs = !t.tags && !t.font.underline() && !t.font.strikeOut() && !t.font.overline();
          t.runs = t.glyphs ? PlainGlyphRuns(t.font, t.shown) : QList<QGlyphRun>();
          t.ascent = QFontMetrics(t.font, &bitmap_).ascent();
        }
        t.valid = true;
      }
      lastFont = &t;
      const QFont& f = t.font;
      const QString& shown = t.shown;
      const int w = t.shownWidth;
      int tx = x + pad;
      if (cell.Align == 2) tx = (cell.Width - w) / 2 + x;
      else if (cell.Align == 3) tx = cell.Width + x - w - pad;
      const int ty = cell.y + std::abs(cell.Height - h) / 2;
      if (cell.TextCellColor != 0)
        p.fillRect(QRect(x + 1, cell.y + 1, cell.Width - 1, cell.Height - 1), ToQColor(cell.TextCellColor));
      p.setPen(ToQColor(cell.FontColor));
      if (t.glyphs) {
        for (const QGlyphRun& run : std::as_const(t.runs)) p.drawGlyphRun(QPointF(tx + 2, ty + t.ascent), run);
      } else {
        p.setFont(f);
        DrawMarkedText(p, tx + 2, shown, ty, t.tags);
      }
    }
  }
  laidOut_ = true;
}

void TKXGridPanelComponent::PlaceControl(QWidget* w, const TCell& cell, int x, int y, int pad, int& tabOrder,
                                         QWidget*& lastInTab) {
  if (w->parentWidget() != parentWidget() && parentWidget()) {
    w->setParent(parentWidget());
    w->show();
  }
  w->raise();
  const int height = TakesCellHeight(w) ? cell.Height - 2 * pad : w->height();
  w->setGeometry(x + pad + this->x(), y + pad + this->y() + (std::abs(height - cell.Height) / 2 - pad),
                 std::max(cell.Width - 2 * pad, 1), std::max(height, 1));
  if (!EditLike(w)) return;
  if (!saved_.contains(w)) saved_.insert(w, w->palette());
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setFrame(false);
  else if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setFrame(false);
  else if (auto* fr = qobject_cast<QFrame*>(w)) fr->setFrameShape(QFrame::NoFrame);
  if (lastInTab) QWidget::setTabOrder(lastInTab, w);
  lastInTab = w;
  ++tabOrder;
  if (!watched_.contains(w)) {
    w->installEventFilter(this);
    watched_.append(w);
  }
}

bool TKXGridPanelComponent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only single-line edits take the focus colours.
    if (w && qobject_cast<QLineEdit*>(w)) {
      if (event->type() == QEvent::FocusIn) {
        if (!saved_.contains(w)) saved_.insert(w, w->palette());
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, ToQColor(grid_.s.EditFocusColor));
        pal.setColor(QPalette::Text, ToQColor(grid_.s.EditFontFocusColor));
        w->setPalette(pal);
      } else if (saved_.contains(w)) {
        w->setPalette(saved_.value(w));
      }
    }
  }
  return TCustomText::eventFilter(watched, event);
}

QWidget* TKXGridPanelComponent::FindCellControl(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  const QObject* root = parentWidget() ? static_cast<const QObject*>(parentWidget()) : this;
  auto search = [&](const QObject* holder) -> QWidget* {
    for (QObject* child : holder->children()) {
      QWidget* w = FormControl(child, this);
      if (!w) continue;
      if (NamedLikeGrid(w)) {
        for (QObject* inner : w->children())
          if (QWidget* iw = FormControl(inner, this); iw && iw->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return iw;
        continue;
      }
      if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    }
    return nullptr;
  };
  return search(root);
}

QStringList TKXGridPanelComponent::CollectControlNames() const {
  QStringList names;
  const QObject* root = parentWidget() ? static_cast<const QObject*>(parentWidget()) : this;
  for (QObject* child : root->children()) {
    QWidget* w = FormControl(child, this);
    if (!w || w->objectName().isEmpty()) continue;
    if (NamedLikeGrid(w)) {
      for (QObject* inner : w->children())
        if (QWidget* iw = FormControl(inner, this); iw && !iw->objectName().isEmpty()) names << iw->objectName();
    } else {
      names << w->objectName();
    }
  }
  return names;
}

bool TKXGridPanelComponent::CellAt(int x, int y, int* row, int* col) const {
  const CellArray& cells = grid_.cells;
  for (int r = 0; r < std::min(grid_.s.RowCount, cells.Rows()); ++r)
    for (int c = 1; c <= std::min(grid_.s.ColCount, cells.Cols() - 1); ++c) {
      const TCell& cell = cells.At(r, c);
      if (cell.Visible && x >= cell.x && x <= cell.x + cell.Width && y >= cell.y && y <= cell.y + cell.Height) {
        *row = r;
        *col = c;
        return true;
      }
    }
  return false;
}

Qt::CursorShape TKXGridPanelComponent::SplitCursorAt(int x, int y) {
  Qt::CursorShape cursor = Qt::ArrowCursor;
  const CellArray& cells = grid_.cells;
  for (int r = 0; r < std::min(grid_.s.RowCount, cells.Rows()); ++r) {
    const int top = r * grid_.s.RowHeight;
    for (int c = 1; c <= std::min(grid_.s.ColCount, cells.Cols() - 1); ++c) {
      const TCell& cell = cells.At(r, c);
      if (!cell.Visible) continue;
      const bool colBorder = std::abs(x - cell.x) <= 2 && y > top && y < top + cell.Height;
      const bool rowBorder = x > cell.x && x < cell.x + cell.Width && std::abs(y - top) <= 2;
      if (!colBorder && !rowBorder) continue;
      if (colBorder && grid_.s.ColSizing) {
        cursor = Qt::SplitHCursor;
        dragRow_ = r;
        dragCol_ = c;
      } else if (rowBorder && grid_.s.RowSizing) {
        cursor = Qt::SplitVCursor;
        dragRow_ = r;
        dragCol_ = c;
      }
      break;
    }
  }
  return cursor;
}

void TKXGridPanelComponent::paintEvent(QPaintEvent*) {
  GuardedEvent([&] {
    if (bitmap_.size() != size()) LayoutLines();
    LayOutForPaint();
    QPainter p(this);
    p.drawImage(0, 0, bitmap_);
    // The cell under the mouse: red for a control cell, blue for the others.
    if (const TCell* cell = grid_.cells.Find(curRow_, curCol_); cell && cell->Visible && curCol_ >= 1) {
      p.setPen(QPen(ToQColor(cell->DispType == kDispControl ? kRed : kBlue), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(cell->x, cell->y, std::max(cell->Width, 1), std::max(cell->Height, 1));
    }
  });
}

void TKXGridPanelComponent::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  GuardedEvent([&] {
    LayoutLines();
    if (!laidOut_) return;
    laidOut_ = false;
    if (grid_.RescaleCells(bitmap_.width(), bitmap_.height())) LayoutCells();
  });
}

void TKXGridPanelComponent::mouseMoveEvent(QMouseEvent* e) {
  TCustomText::mouseMoveEvent(e);
  GuardedEvent([&] {
    if (grid_.cells.Empty()) return;
    const QPoint pt = e->position().toPoint();
    int r = -1, c = -1;
    if (CellAt(pt.x(), pt.y(), &r, &c) && (r != curRow_ || c != curCol_)) SetCurrentCell(r, c);
    if (dragging_) return;
    cursorInEffect_ = SplitCursorAt(pt.x(), pt.y());
    if (cursorInEffect_ == Qt::ArrowCursor) unsetCursor();
    else setCursor(cursorInEffect_);
  });
}

void TKXGridPanelComponent::mousePressEvent(QMouseEvent* e) {
  TCustomText::mousePressEvent(e);
  if (e->button() == Qt::LeftButton && cursorInEffect_ != Qt::ArrowCursor) {
    dragging_ = true;
    dragStart_ = e->position().toPoint();
  }
}

void TKXGridPanelComponent::mouseReleaseEvent(QMouseEvent* e) {
  GuardedEvent([&] {
    const QPoint pt = e->position().toPoint();
    if (dragging_ && cursorInEffect_ == Qt::SplitVCursor) {
      laidOut_ = false;  // row heights are not dragged
    } else if (dragging_ && cursorInEffect_ == Qt::SplitHCursor) {
      FinishColumnDrag(pt, e->modifiers() & Qt::ShiftModifier);
    }
    if (e->button() == Qt::LeftButton) {
      dragging_ = false;
      cursorInEffect_ = Qt::ArrowCursor;
      unsetCursor();
    } else if (e->button() == Qt::RightButton) {
      if (curRow_ < 0) SetCurrentCell(0, 0);
      menu_->popup(mapToGlobal(pt));
    }
  });
  TCustomText::mouseReleaseEvent(e);
}

void TKXGridPanelComponent::FinishColumnDrag(const QPoint& release, bool allRows) {
  CellArray& cells = grid_.cells;
  const int rows = std::min(grid_.s.RowCount, cells.Rows());
  const int cols = std::min(grid_.s.ColCount, cells.Cols() - 1);
  const int sx = dragStart_.x();
  // The border under the drag start: the visible cell whose right edge is there.
  int startRow = -1;
  for (int r = 0; r < rows && startRow < 0; ++r)
    for (int c = 1; c <= cols; ++c) {
      const TCell& cell = cells.At(r, c);
      if (cell.Visible && std::abs(cell.x + cell.Width - sx) <= 2 && dragStart_.y() >= cell.y &&
          dragStart_.y() <= cell.y + cell.Height) {
        startRow = r;
        break;
      }
    }
  if (startRow < 0) return;
  for (int r = 0; r < rows; ++r) {
    if (!allRows && r != startRow) continue;
    int L = -1;
    for (int c = 1; c <= cols; ++c)
      if (cells.At(r, c).Visible && std::abs(cells.At(r, c).x + cells.At(r, c).Width - sx) <= 2) {
        L = c;
        break;
      }
    if (L < 0) continue;
    int R = L + 1;
    while (R <= cols && !cells.At(r, R).Visible) ++R;
    if (R > cols) continue;
    TCell& left = cells.At(r, L);
    TCell& right = cells.At(r, R);
    // A border never passes its neighbours: both cells keep at least one pixel.
    const int lo = 1 - left.Width, hi = right.Width - 1;
    if (lo > hi) continue;  // cells too narrow to give way
    const int d = std::clamp(release.x() - sx, lo, hi);
    left.Width += d;
    right.Width -= d;
    if (R - L > 1) cells.At(r, R - 1).Width += d;
    right.x += d;
  }
  laidOut_ = false;
  LayoutCells();
}

void TKXGridPanelComponent::BuildPopupMenu() {
  menu_ = new QMenu(this);
  const struct {
    const char* caption;
    int tag;
  } items[] = {{"复制(&C)", 0}, {"粘贴(&P)", 1}, {nullptr, -1}, {"清除单元格内容", 2},
               {nullptr, -1},  {"设置单元格", 3}, {nullptr, -1}, {"保存单元格设置", 4}};
  for (const auto& item : items) {
    if (!item.caption) {
      menu_->addSeparator();
      continue;
    }
    QAction* a = menu_->addAction(QString::fromUtf8(item.caption));
    const int tag = item.tag;
    connect(a, &QAction::triggered, this, [this, tag] { GuardedSlot([&] { PopupMenuClick(tag); }); });
    if (tag == 1) {
      pasteAction_ = a;
      a->setEnabled(false);
    }
  }
}

void TKXGridPanelComponent::PopupMenuClick(int tag) {
  if (!grid_.s.RunEdit) {
    prompt().Message(kNoRunEdit);
    return;
  }
  switch (tag) {
    case 0:
      CopyCell();
      pasteAction_->setEnabled(true);
      break;
    case 1: PasteCell(); break;
    case 2: ClearCell(); break;
    case 3: EditCellDialog(); break;
    case 4: SaveLayout(); break;
    default: break;
  }
}

void TKXGridPanelComponent::CopyCell() {
  if (const TCell* cell = grid_.cells.Find(curRow_, curCol_)) clipboard_ = *cell;
}

void TKXGridPanelComponent::PasteCell() {
  TCell* cell = grid_.cells.Find(curRow_, curCol_);
  if (!cell) return;
  // Position, height and the markup-only fields stay the cell's own.
  const TCell keep = *cell;
  *cell = clipboard_;
  cell->x = keep.x;
  cell->y = keep.y;
  cell->Height = keep.Height;
  cell->CellLink = keep.CellLink;
  cell->CellMark = keep.CellMark;
  cell->TextCellColor = keep.TextCellColor;
  LayoutCells();
}

void TKXGridPanelComponent::ClearCell() {
  TCell* cell = grid_.cells.Find(curRow_, curCol_);
  if (!cell) return;
  TCell blank;
  blank.Color = kWhite;
  blank.DrawTop = blank.DrawLeft = blank.DrawBottom = blank.DrawRight = true;
  blank.Visible = true;
  blank.ColMerge = cell->ColMerge;
  blank.RowMerge = cell->RowMerge;
  blank.Width = cell->Width;
  blank.Height = cell->Height;
  blank.TextCellColor = cell->TextCellColor;
  blank.x = cell->x;
  blank.y = cell->y;
  blank.CellLink = cell->CellLink;
  blank.CellMark = cell->CellMark;
  *cell = blank;
  ResetCellGeometry();
  LayoutCells();
}

void TKXGridPanelComponent::ResetCellGeometry() {
  grid_.ComputeCellSize(bitmap_.width(), bitmap_.height());
  grid_.ResetCellGeometry();
}

bool TKXGridPanelComponent::EditCellDialog() {
  // A public call of the host program's: what goes wrong is shown, never thrown.
  bool accepted = false;
  GuardedSlot([&] {
    TKXCellProper dialog(*this, this);
    dialog.Load(false);
    if (dialog.exec() != QDialog::Accepted) return;
    accepted = true;
    dialog.Apply();
  });
  return accepted;
}

void TKXGridPanelComponent::ApplyDialogChanges() {
  ResetCellGeometry();
  cellsSetUp_ = true;
  laidOut_ = false;  // controls move to their new cells
  LayoutCells();
  emit Modified();
  // A file that cannot be written is said; the grid keeps the edits, which the next
  // save writes.
  GuardedSlot([&] { SaveLayout(); });
}

void TKXGridPanelComponent::SaveLayout() {
  const QString file = BaseFile(configFileName_);
  if (file.isEmpty()) throw std::runtime_error(("布局文件名无效：" + configFileName_).toStdString());
  grid_.componentName = objectName();
  grid_.s.BackImageFile = BackImageFile();
  grid_.s.ShowBackImage = ShowBackImage();
  WriteLayoutFile(grid_, file);
}

}  // namespace gridpanel
