#include "printlib/model/rotated_text.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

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
