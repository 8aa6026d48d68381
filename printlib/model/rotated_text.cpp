#include "printlib/model/rotated_text.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <vector>

QPoint RotatedTextOffset(int W, int H, int w, int h, TRotation angle, int alignment) {
  if (alignment < 0 || alignment > 8) alignment = 0;
  // Integer division truncates toward zero, as the layout rules expect.
  const int W2 = W / 2, H2 = H / 2, w2 = w / 2, h2 = h / 2;
  switch (angle) {
    case TRotation::rNone: {
      const int xs[3] = {0, W2 - w2, W - w};      // left, centre, right
      const int ys[3] = {0, H2 - h2, H - h};      // top, middle, bottom
      return QPoint(xs[alignment / 3], ys[alignment % 3]);
    }
    case TRotation::r090: {
      // The text runs upward; its top faces left.
      const int ys[3] = {H, H2 + w2, w};          // along: left, centre, right
      const int xs[3] = {0, W2 - h2, W - h};      // across: top, middle, bottom
      return QPoint(xs[alignment % 3], ys[alignment / 3]);
    }
    case TRotation::r180: {
      const int xs[3] = {W, W2 + w2, w};
      const int ys[3] = {H, H2 + h2, h};
      return QPoint(xs[alignment / 3], ys[alignment % 3]);
    }
    case TRotation::r270: {
      // The text runs downward; its top faces right.
      const int ys[3] = {0, H2 - w2, H - w};
      const int xs[3] = {W, W2 + h2, h};
      return QPoint(xs[alignment % 3], ys[alignment / 3]);
    }
  }
  return QPoint(0, 0);
}

int AutoSpaceExtra(int W, int w, int charCount) {
  if (charCount <= 0) return 0;
  if (charCount == 1) return W - w;
  return (W - w) / (charCount - 1);
}

void DrawRotatedText(QPainter& ACanvas, const QRect& ARect, const TToolFont& AFont, const QString& AText,
                     bool AAutoSpace, TRotation AAngle, double AScale, bool AWordWrap, int AAlignment) {
  const QPaintDevice* dev = ACanvas.device();
  DrawRotatedText(ACanvas, ARect, AFont, AText, AAutoSpace, AAngle, AScale, AWordWrap, AAlignment,
                  dev ? dev->logicalDpiY() : 96.0);
}

QString VisibleTextPart(const QString& text, qsizetype maxChars, int part) {
  maxChars = std::max<qsizetype>(maxChars, 1);
  if (text.size() <= maxChars) return text;
  qsizetype from = part == 2 ? text.size() - maxChars : part == 1 ? (text.size() - maxChars) / 2 : 0;
  qsizetype to = from + maxChars;
  // Never half a pair of surrogates at either end.
  if (from > 0 && text.at(from).isLowSurrogate()) ++from;
  if (to < text.size() && text.at(to).isLowSurrogate()) --to;
  return text.mid(from, std::max<qsizetype>(0, to - from));
}

namespace {

// A text of this one sign is drawn as a circle with a cross over it.
const QString kCrossedCircle = QStringLiteral("\u00A4");
const QString kCircle = QStringLiteral("\u25CB");
const QString kCross = QStringLiteral("\u00D7");

}  // namespace

void DrawRotatedText(QPainter& ACanvas, const QRect& ARect, const TToolFont& AFont, const QString& AText,
                     bool AAutoSpace, TRotation AAngle, double AScale, bool AWordWrap, int AAlignment,
                     double ADpiY) {
  const QPaintDevice* dev = ACanvas.device();
  const QFont font = AFont.ToQFont(ADpiY, AScale);
  const bool crossed = AText == kCrossedCircle;
  // The sign's two parts are written one over the other.
  auto eachPart = [&](auto&& write) {
    if (!crossed) return write(AText);
    write(kCircle);
    write(kCross);
  };
  const QFont oldFont = ACanvas.font();
  ACanvas.setFont(font);
  // Left in the text's colour: putting the pen back after every cell would cost a
  // state change per cell on a PDF or printer page.
  ACanvas.setPen(ToQColor(AFont.Color));

  const QFontMetrics fm(font, const_cast<QPaintDevice*>(dev));
  // Word wrapping clips to the rectangle by itself, and only where the lines reach out.
  if (AAlignment == 0 && AAngle == TRotation::rNone && AWordWrap) {
    // Lines below the rectangle are never seen, and no line holds more characters
    // than it has pixels: laying out the rest of a very long text is lost work.
    const qsizetype lines = ARect.height() / std::max(1, fm.lineSpacing()) + 1;
    const QString shown = VisibleTextPart(AText, lines * (std::max(0, ARect.width()) + 1), 0);
    eachPart([&](const QString& part) {
      ACanvas.drawText(ARect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, crossed ? part : shown);
    });
    ACanvas.setFont(oldFont);
    return;
  }

  const int align = AAlignment < 0 || AAlignment > 8 ? 0 : AAlignment;
  // One line shows no more characters than the device has pixels along it (spread
  // over the rectangle, no more than the rectangle has): the part that can show
  // stands where the alignment puts the text.
  const qsizetype room = AAutoSpace ? std::max(ARect.width(), ARect.height()) + 1
                                    : (dev ? qsizetype(dev->width()) + dev->height() : 100000) + 1;
  const QString text = VisibleTextPart(AText, room, align / 3);
  // Text flush with the rectangle's start needs no width; measuring it would lay the
  // text out once more.
  const int w = AAutoSpace || align / 3 != 0 ? fm.horizontalAdvance(text) : 0;
  const int h = fm.height();
  const int W = ARect.width(), H = ARect.height();
  const QPoint origin = ARect.topLeft() + RotatedTextOffset(W, H, w, h, AAngle, align);

  const QList<uint> chars = text.toUcs4();
  const int extra = AAutoSpace && !crossed ? AutoSpaceExtra(W, w, static_cast<int>(chars.size())) : 0;
  // Only the sign is kept inside the rectangle; any other text may run past it.
  if (!crossed && extra == 0 && AAngle == TRotation::rNone) {
    ACanvas.drawText(QPointF(origin.x(), origin.y() + fm.ascent()), text);
    ACanvas.setFont(oldFont);
    return;
  }

  ACanvas.save();
  if (crossed) ACanvas.setClipRect(ARect, Qt::IntersectClip);
  ACanvas.translate(origin);
  ACanvas.rotate(-90.0 * static_cast<int>(AAngle));  // counter-clockwise quarter turns
  if (extra == 0) {
    eachPart([&](const QString& part) { ACanvas.drawText(QPointF(0, fm.ascent()), crossed ? part : text); });
  } else {
    // The starting point stays where the unspread text would begin.
    double x = 0;
    for (const uint c : chars) {
      const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
      ACanvas.drawText(QPointF(x, fm.ascent()), ch);
      x += fm.horizontalAdvance(ch) + extra;
    }
  }
  ACanvas.restore();
  ACanvas.setFont(oldFont);
}

void DrawTextInCell(QPainter& ACanvas, const QRect& ARect, const TToolFont& AFont, const QString& AText,
                    bool AAutoSpace, double AScale, bool AWordWrap, int AAlignment, double ADpiY) {
  if (AText.isEmpty() || ARect.width() <= 0 || ARect.height() <= 0) return;
  auto* dev = const_cast<QPaintDevice*>(ACanvas.device());
  const QFont font = AFont.ToQFont(ADpiY, AScale);
  const QFontMetrics fm(font, dev);
  const int align = AAlignment < 0 || AAlignment > 8 ? 0 : AAlignment;
  const int W = ARect.width(), H = ARect.height();
  const int lineH = std::max(1, fm.lineSpacing());
  // The lines whose full height the rectangle holds; a row lower than one line still
  // shows one.
  const int lines = H >= fm.height() ? (H - fm.height()) / lineH + 1 : 1;
  // No line shows more characters than it has pixels: the rest of a very long text
  // is never laid out.
  const QString shown = VisibleTextPart(AText, qsizetype(lines) * (W + 1), lines > 1 ? 0 : align / 3);
  if (AText == kCrossedCircle || (shown.size() == AText.size() && fm.horizontalAdvance(AText) <= W)) {
    DrawRotatedText(ACanvas, ARect, AFont, AText, AAutoSpace, TRotation::rNone, AScale, AWordWrap, AAlignment,
                    ADpiY);
    return;
  }

  QTextLayout layout(shown, font, dev);
  QTextOption option;
  option.setWrapMode(lines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  std::vector<QTextLine> laid;
  layout.beginLayout();
  while (static_cast<int>(laid.size()) < lines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lines > 1 ? W : 1e7);
    laid.push_back(line);
  }
  layout.endLayout();
  if (laid.empty()) return;

  const int block = static_cast<int>(laid.size() - 1) * lineH + fm.height();
  const int top = align % 3 == 0 ? 0 : align % 3 == 1 ? H / 2 - block / 2 : H - block;
  const QFont oldFont = ACanvas.font();
  ACanvas.save();
  ACanvas.setFont(font);
  ACanvas.setPen(ToQColor(AFont.Color));
  // A glyph reaching past its own advance is still kept off the next cell.
  ACanvas.setClipRect(ARect, Qt::IntersectClip);
  for (size_t k = 0; k < laid.size(); ++k) {
    const QTextLine& line = laid[k];
    int from = line.textStart(), to = line.textStart() + line.textLength();
    // The blanks a line was broken after take no room.
    while (to > from && shown.at(to - 1).isSpace()) --to;
    if (to <= from) continue;
    const double x0 = line.cursorToX(from);
    const int w = static_cast<int>(std::ceil(line.cursorToX(to) - x0));
    const int dx = align / 3 == 0 ? 0 : align / 3 == 1 ? W / 2 - w / 2 : W - w;
    // Whole characters inside the rectangle only: the part of the line that a cut at
    // the rectangle's edges leaves.
    int first = from, last = to;
    while (first < last && (!layout.isValidCursorPosition(first) || dx + line.cursorToX(first) - x0 < 0)) ++first;
    while (last > first && (!layout.isValidCursorPosition(last) || dx + line.cursorToX(last) - x0 > W + 0.5)) --last;
    if (last <= first) continue;
    const QPointF at(ARect.left() + dx + (line.cursorToX(first) - x0), ARect.top() + top + static_cast<int>(k) * lineH + fm.ascent());
    ACanvas.drawText(at, shown.mid(first, last - first));
  }
  ACanvas.restore();
  ACanvas.setFont(oldFont);
  // Left in the text's colour, as DrawRotatedText leaves it.
  ACanvas.setPen(ToQColor(AFont.Color));
}
