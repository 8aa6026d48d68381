#include "printlib/render/item_render.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

#include "printlib/barcode/TFlatBarcode.h"
#include "printlib/model/rotated_text.h"

namespace {

Qt::PenStyle ToQtPenStyle(TPenStyle s) {
  switch (s) {
    case TPenStyle::psSolid: return Qt::SolidLine;
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
    case TPenStyle::psInsideFrame: return Qt::SolidLine;
  }
  return Qt::SolidLine;
}

bool Designing(const TRenderTarget& t) { return t.Mode == TRenderMode::Design; }

// The item's pen on the target: its width in millimetres, whole target pixels (a
// width that is whole on the design surface stays whole there, whatever rounding the
// millimetres went through).
QPen ItemPen(const TCustomTool& item, const TRenderTarget& t) {
  const double w =
      std::clamp(std::trunc(t.MmToX(item.PenWidthMm()) + 1e-6), 0.0, double(kToolMaxPenWidth) * 64);
  QPen pen(ToQColor(item.Pen().Color), w, ToQtPenStyle(item.Pen().Style));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// Marks the extent of unframed items and the lines of unframed tables on the design
// surface; nothing else shows them.
QPen DesignGuidePen() {
  QPen pen(ToQColor(clOlive), 1, Qt::DotLine);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// The rectangle whose one-pixel outline covers the box's outermost pixels.
QRectF OutlineRect(const QRectF& box) { return box.adjusted(0, 0, -1, -1); }

// The frame with the painter's state saved by the caller.
void DrawFrame(QPainter& p, const TCustomTool& item, const QRectF& box, const TRenderTarget& t) {
  p.setBrush(Qt::NoBrush);
  if (item.ShowBorder()) {
    p.setPen(ItemPen(item, t));
    const QRectF r = OutlineRect(box);
    const QPointF tl = r.topLeft(), tr = r.topRight(), bl = r.bottomLeft(), br = r.bottomRight();
    switch (item.CMbBorderOther()) {
      case 1: p.drawLine(bl, br); break;
      case 2: p.drawLine(tl, tr); break;
      case 3: p.drawLine(tl, tr); p.drawLine(bl, br); break;
      case 4: p.drawLine(tl, bl); p.drawLine(tr, br); break;
      default: p.drawRect(r); break;
    }
  } else if (Designing(t)) {
    p.setPen(DesignGuidePen());
    p.drawRect(OutlineRect(box));
  }
}

// The box behind the content, unless the item is transparent, with the painter's state
// saved by the caller: a fill that sets and puts back the pen by itself would cost two
// state changes on a PDF or printer page.
void FillBoxInState(QPainter& p, const TCustomTool& item, const QRectF& box) {
  if (item.Transparent()) return;
  p.setPen(Qt::NoPen);
  p.setBrush(ToQColor(item.Brush().Color));
  p.drawRect(box);
}

void FillBox(QPainter& p, const TCustomTool& item, const QRectF& box) {
  if (item.Transparent()) return;
  p.save();
  FillBoxInState(p, item, box);
  p.restore();
}

// Starts every kind: the background, then the frame (or the design guide).
void DrawCommon(QPainter& p, const TCustomTool& item, const QRectF& box, const TRenderTarget& t) {
  p.save();
  FillBoxInState(p, item, box);
  DrawFrame(p, item, box, t);
  p.restore();
}

QRect TextRect(const QRectF& box) { return box.toAlignedRect().adjusted(1, 1, 0, 0); }

// Pictures as targets show them, kept across cells, pages and repaints: preparing a
// photo of millions of pixels for every label cell made a sheet take seconds a paint.
// Entries are found by the picture's identity, the turn, the keying and the size; the
// oldest go first.
class PreparedPictures {
 public:
  QImage Get(const QImage& src, int turns, bool transparent, const QSize& size) {
    const Key key{src.cacheKey(), turns, transparent, size.width(), size.height()};
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->key == key) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().image;
      }
    QImage made = Prepare(src, turns, transparent, size);
    bytes_ += made.sizeInBytes();
    entries_.push_front({key, made});
    while (entries_.size() > kMaxEntries || (bytes_ > kMaxBytes && entries_.size() > 1)) {
      bytes_ -= entries_.back().image.sizeInBytes();
      entries_.pop_back();
    }
    return made;
  }

 private:
  struct Key {
    qint64 picture;
    int turns;
    bool transparent;
    int width, height;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    QImage image;
  };
  static constexpr size_t kMaxEntries = 64;
  static constexpr qsizetype kMaxBytes = qsizetype(64) << 20;

  // Picked pixel by pixel (no blending), so a keyed colour is left out exactly as on
  // the whole picture: the pixels kept are pixels of the picture.
  static QImage Prepare(const QImage& src, int turns, bool transparent, const QSize& size) {
    const QSize unturned = turns % 2 ? size.transposed() : size;
    QImage img = unturned == src.size() ? src : src.scaled(unturned, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A picture's own transparency (a PNG logo) is kept; the page shows through it.
    img = img.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The colour of the turned picture's bottom-left pixel is left out, unless that
    // pixel is see-through already: a picture with its own transparency needs no key.
    const QPoint corners[4] = {{0, src.height() - 1}, {0, 0}, {src.width() - 1, 0},
                               {src.width() - 1, src.height() - 1}};
    const QPoint at = corners[turns & 3];
    const QRgb corner = src.copy(at.x(), at.y(), 1, 1).convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    if (transparent && qAlpha(corner) == 255) {
      const QRgb key = corner;
      // The form the painter blends fastest.
      img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((line[x] | 0xFF000000u) == key) line[x] = 0;
      }
    }
    return TptImage::TurnCounterClockwise(img, turns);
  }

  std::mutex mutex_;
  std::list<Entry> entries_;
  qsizetype bytes_ = 0;
};

PreparedPictures& PictureCache() {
  static PreparedPictures cache;
  return cache;
}

}  // namespace

QImage PreparedPicture(const QImage& src, int quarterTurns, bool transparent, const QSize& size) {
  if (src.isNull() || size.isEmpty()) return {};
  const int turns = ((quarterTurns % 4) + 4) % 4;
  const QSize own = turns % 2 ? src.size().transposed() : src.size();
  const QSize fit = size.boundedTo(own);
  // Nothing to do: the picture itself.
  if (fit == own && turns == 0 && !transparent && src.format() == QImage::Format_RGB32) return src;
  return PictureCache().Get(src, turns, transparent, fit);
}

TRenderTarget TRenderTarget::AtDpi(double dpiX, double dpiY, double scale, TRenderMode mode) {
  return TRenderTarget{dpiX / 25.4, dpiY / 25.4, scale, mode};
}

QRectF ItemBoxOnTarget(const TCustomTool& item, const TRenderTarget& t) {
  const QRectF mm = item.BoxMm();
  return QRectF(t.MmToX(mm.left()), t.MmToY(mm.top()), t.MmToX(mm.width()), t.MmToY(mm.height()));
}

void DrawItem(QPainter& p, const TCustomTool& item, const TRenderTarget& target) {
  DrawItemInBox(p, item, ItemBoxOnTarget(item, target), target);
}

void DrawItemInBox(QPainter& p, const TCustomTool& item, const QRectF& box, const TRenderTarget& target) {
  switch (item.ToolType()) {
    case TToolType::ttText: DrawTextItem(p, static_cast<const TptCustomText&>(item), box, target); break;
    case TToolType::ttBarCode: DrawBarCodeItem(p, static_cast<const TptBarCode&>(item), box, target); break;
    case TToolType::ttShape: DrawShapeItem(p, static_cast<const TptShape&>(item), box, target); break;
    case TToolType::ttImage: DrawImageItem(p, static_cast<const TptImage&>(item), box, target); break;
    case TToolType::ttGrid: DrawGridItem(p, static_cast<const TptGrid&>(item), box, target); break;
    case TToolType::ttNone: DrawCommon(p, item, box, target); break;
  }
}

void DrawItemFrame(QPainter& p, const TCustomTool& item, const QRectF& box, const TRenderTarget& t) {
  DrawCommon(p, item, box, t);
}

void DrawTextItem(QPainter& p, const TptCustomText& item, const QRectF& box, const TRenderTarget& t) {
  DrawTextItem(p, item, box, t, item.Caption());
}

void DrawTextItem(QPainter& p, const TptCustomText& item, const QRectF& box, const TRenderTarget& t,
                  const QString& text) {
  DrawCommon(p, item, box, t);
  DrawRotatedText(p, TextRect(box), item.Font(), text, item.AutoSpace(), item.Angle(), t.Scale,
                  item.WordWrap(), item.Alignment(), t.DpiY());
}

void DrawBarCodeItem(QPainter& p, const TptBarCode& item, const QRectF& box, const TRenderTarget& t) {
  // A bound barcode's caption names its field; the design surface shows what such a
  // value looks like, and only real values are ever refused.
  const bool bound = item.TextSource != TTextSource::tsConst;
  const QString text =
      Designing(t) && bound ? flatbarcode::SampleText(static_cast<TFlatColeType>(item.BarType())) : item.Caption();
  DrawBarCodeItem(p, item, box, t, text, item.Angle());
}

void DrawBarCodeItem(QPainter& p, const TptBarCode& item, const QRectF& box, const TRenderTarget& t,
                     const QString& text, TRotation rotation, const flatbarcode::TPreparedBarcode* prepared) {
  DrawCommon(p, item, box, t);
  // No value, no bars: a bare start and stop pattern would scan as an empty code.
  if (text.isEmpty()) return;
  // The bars are laid out on the box as the design surface measures it at scale 1 and
  // stretched over the target's box, so every device shows the same barcode.
  const QRectF mm = item.BoxMm();
  const int w = std::max(1, ClampCoord(std::round(mm.width() * item.SurfacePxPerMmX())));
  const int h = std::max(1, ClampCoord(std::round(mm.height() * item.SurfacePxPerMmY())));
  TFlatBarcode bc;
  bc.SetAutoSize(false);
  bc.SetTransparent(item.Transparent());
  bc.SetText(text);
  bc.SetFont(item.Font().ToQFont(item.SurfacePxPerMmY() * 25.4));
  bc.SetLineColor(ToQColor(item.LineColor));
  bc.SetCodeTypeOrdinal(item.BarType());
  bc.SetChecksum(item.BarCheck);
  bc.SetSize(w, h);
  bc.SetModul(item.Modul);
  bc.SetRotate(static_cast<TFlatRotation>(static_cast<int>(rotation)));
  bc.SetShowText(item.ShowText);
  bc.SetColor(ToQColor(item.Brush().Color));
  bc.SetPrepared(prepared);
  bc.Draw(p, box);
}

void DrawShapeItem(QPainter& p, const TptShape& item, const QRectF& box, const TRenderTarget& t) {
  DrawCommon(p, item, box, t);
  p.save();
  p.setPen(ItemPen(item, t));
  p.setBrush(item.Transparent() ? QBrush(Qt::NoBrush) : QBrush(ToQColor(item.Brush().Color)));
  switch (item.ShapeType) {
    case TShapeType::stEllipse: p.drawEllipse(OutlineRect(box)); break;
    case TShapeType::stRectangle: p.drawRect(OutlineRect(box)); break;
    case TShapeType::stLine:
      if (item.Angle() == TRotation::r090 || item.Angle() == TRotation::r270)
        p.drawLine(box.topRight(), box.bottomLeft());
      else
        p.drawLine(box.topLeft(), box.bottomRight());
      break;
  }
  p.restore();
}

void DrawImageItem(QPainter& p, const TptImage& item, const QRectF& box, const TRenderTarget& t) {
  DrawCommon(p, item, box, t);
  if (!item.Picture().HasGraphic()) return;
  const QImage& src = item.Picture().Image();
  const int turns = static_cast<int>(item.Angle());
  const QSize turned = turns % 2 ? src.size().transposed() : src.size();
  QRectF r = box;
  // The designer shows a picture fitted to its box (show type 0) as it prints; one at
  // its own size (show type 2) may run past its box on paper, and the designer keeps
  // it inside the box it is moved by.
  if (item.PicShowType == 0 || (!Designing(t) && item.PicShowType != 1)) {
    // The picture's own size: its pixels at its stated resolution (show type 0) or at
    // the design surface's (show type 2), on the target at its scale.
    const double perMmX = item.PicShowType == 0 && src.dotsPerMeterX() > 0 ? src.dotsPerMeterX() / 1000.0
                                                                            : item.SurfacePxPerMmX();
    const double perMmY = item.PicShowType == 0 && src.dotsPerMeterY() > 0 ? src.dotsPerMeterY() / 1000.0
                                                                            : item.SurfacePxPerMmY();
    const double w = std::trunc(turned.width() / perMmX * t.PxPerMmX * t.Scale);
    const double h = std::trunc(turned.height() / perMmY * t.PxPerMmY * t.Scale);
    if (item.PicShowType == 2) {
      r = QRectF(box.topLeft(), QSizeF(w, h));
    } else {
      if (item.PicShowType != 0) return;
      const double cw = box.width(), ch = box.height();
      const double fx = w == 0 ? 1 : cw / w, fy = h == 0 ? 1 : ch / h;
      if (fx >= 1 && fy >= 1)
        r = QRectF(box.left() + std::floor((cw - w) / 2), box.top() + std::floor((ch - h) / 2), w, h);
      else if (fy <= fx)  // shrunk to the box's height, keeping the proportions
        r = QRectF(box.left() + std::floor((cw - std::trunc(w * fy)) / 2), box.top(), std::trunc(w * fy), ch);
      else
        r = QRectF(box.left(), box.top() + std::floor((ch - std::trunc(h * fx)) / 2), cw, std::trunc(h * fx));
    }
  }
  if (r.isEmpty()) return;
  // Never more pixels than the target shows there: a photo of millions of pixels on a
  // label is a few thousand on screen.
  const QSizeF shown = p.worldTransform().mapRect(r).size();
  const QSize want(std::clamp(static_cast<int>(std::ceil(shown.width())), 1, turned.width()),
                   std::clamp(static_cast<int>(std::ceil(shown.height())), 1, turned.height()));
  p.drawImage(r, PreparedPicture(src, turns, item.Transparent(), want));
}

void DrawGridItem(QPainter& p, const TptGrid& item, const QRectF& box, const TRenderTarget& t) {
  DrawCommon(p, item, box, t);
  if (item.Angle() != TRotation::rNone) return;

  p.save();
  // Without a frame the lines only guide the designer; the captions are content.
  const bool lines = item.ShowBorder() || Designing(t);
  const QPen linePen = item.ShowBorder() ? ItemPen(item, t) : DesignGuidePen();
  const double pw = item.ShowBorder() ? linePen.widthF() : 0;
  // Header height and column widths are millimetres like the box, so every line keeps
  // its place relative to the box on every device and at every zoom.
  const double headY = (item.RowCount != 0 && item.ShowHead) ? box.top() + t.MmToY(item.GridHeadHeight)
                                                              : box.bottom();
  p.setPen(linePen);
  if (lines) p.drawLine(QPointF(box.left(), headY), QPointF(box.right(), headY));

  double total = 0;
  for (int i = 0; i < item.ColCount(); ++i) total += item.Columns(i).Width;
  double prev = box.left();
  const int n = item.ColCount();
  for (int i = 0; i < n; ++i) {
    const TptGridColumn& c = item.Columns(i);
    const double right = i == n - 1 ? box.right() - 1 : (total == 0 ? prev : prev + t.MmToX(c.Width));
    const QRect cap = QRectF(QPointF(prev + pw, box.top() + pw), QPointF(right, headY)).toAlignedRect();
    if (cap.width() > 0 && cap.height() > 0)
      DrawTextInCell(p, cap, item.HeadFont, c.Caption, item.AutoSpace(), t.Scale, item.WordWrap(), c.HeadAlign,
                     t.DpiY());
    if (lines) {
      p.setPen(linePen);
      p.drawLine(QPointF(right, box.top()), QPointF(right, box.bottom()));
    }
    prev = right;
  }
  p.restore();
}

void DrawGridBands(QPainter& p, const TptGrid& item, const QRectF& box, const TRenderTarget& t,
                   const std::vector<TGridBand>& bands, const QString& upperTotal) {
  FillBox(p, item, box);
  if (item.Angle() != TRotation::rNone || bands.empty()) return;
  const int n = item.ColCount();
  double widthSum = 0;
  for (int i = 0; i < n; ++i) widthSum += item.Columns(i).Width;
  if (n == 0 || widthSum <= 0) return;

  int headRows = 0;
  for (const TGridBand& b : bands) headRows += b.kind == TGridBand::Kind::Header ? 1 : 0;
  const double headH = std::nearbyint(t.MmToY(item.GridHeadHeight));
  const int otherRows = std::max(1, item.RowCount - headRows);
  const double rowH = std::max(0.0, (box.height() - headH * headRows) / otherRows);
  // Column edges follow the scale like every other measure; the last column ends at
  // the box's right edge.
  std::vector<double> edges{box.left()};
  for (int i = 0; i < n; ++i)
    edges.push_back(i == n - 1 ? box.right() - 1 : std::min(box.right() - 1, edges.back() + t.MmToX(item.Columns(i).Width)));
  const QPen linePen = ItemPen(item, t);
  const double inset = std::nearbyint(t.PxPerMmX);

  p.save();
  double top = box.top();
  std::vector<double> rowLines{top};
  QRectF anchor;
  for (const TGridBand& b : bands) {
    const bool head = b.kind == TGridBand::Kind::Header;
    const double bottom = top + (head ? headH : rowH);
    for (int i = 0; i < n && i < static_cast<int>(b.texts.size()); ++i) {
      const QRect cell = QRectF(QPointF(edges[i] + inset, top + 1), QPointF(edges[i + 1] - inset, bottom))
                             .toAlignedRect();
      if (cell.width() <= 0 || cell.height() <= 0 || b.texts[i].isEmpty()) continue;
      const TptGridColumn& c = item.Columns(i);
      DrawTextInCell(p, cell, head ? item.HeadFont : item.Font(), b.texts[i], head ? item.AutoSpace() : c.AutoSpace,
                     t.Scale, item.WordWrap(), head ? c.HeadAlign : c.DataAlign, t.DpiY());
    }
    if (b.kind == TGridBand::Kind::Total)
      anchor = QRectF(QPointF(edges[0] + inset, top), QPointF(edges[1] - inset, bottom));
    top = bottom;
    rowLines.push_back(bottom);
  }
  const bool framed = item.ShowBorder();
  auto columnLines = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) p.drawLine(QPointF(edges[i], box.top()), QPointF(edges[i], top));
  };
  if (framed) {
    p.setPen(linePen);
    columnLines(1, edges.size() - 1);
  }
  if (!upperTotal.isEmpty() && !anchor.isNull()) {
    // The white box hides the column lines under the amount in capitals; the frame
    // and the row lines are drawn after it, so it never takes a dot of them, at any
    // resolution and however wide the amount runs.
    const QFontMetricsF fm(item.Font().ToQFont(t.DpiY(), t.Scale));
    const double right = std::min(anchor.left() + fm.horizontalAdvance(upperTotal) + 4, edges.back());
    p.fillRect(QRectF(QPointF(anchor.left(), anchor.top() + 1), QPointF(right, anchor.top() + rowH)), Qt::white);
    const QRect r = QRectF(anchor.left(), anchor.top() + 1, box.right() - anchor.left(), rowH - 1).toAlignedRect();
    DrawRotatedText(p, r, item.Font(), upperTotal, item.AutoSpace(), item.Angle(), t.Scale, item.WordWrap(), 1,
                    t.DpiY());
  }
  if (framed) {
    p.setPen(linePen);
    columnLines(0, 1);
    columnLines(edges.size() - 1, edges.size());
    for (double y : rowLines) p.drawLine(QPointF(box.left(), y), QPointF(box.right() - 1, y));
  }
  p.restore();
}

void DrawDesignOverlay(QPainter& p, const TCustomTool& item, const QRectF& box) {
  if (item.Selected() == TSelectState::ssNone) return;
  // Each handle is an 18-pixel relief of four one-pixel lines running along the edge,
  // from the outside in: red, white, maroon, black.
  const QColor tones[4] = {QColor(Qt::red), QColor(Qt::white), ToQColor(clMaroon), QColor(Qt::black)};
  const QRect c = box.toRect().adjusted(-kToolMargin, -kToolMargin, kToolMargin, kToolMargin);
  const int X = c.left(), Y = c.top(), W = c.width(), H = c.height();
  p.save();
  p.setBrush(Qt::NoBrush);
  auto hline = [&](int x0, int y, int len, bool down) {
    for (int k = 0; k < 4; ++k) {
      p.setPen(QPen(tones[k], 1));
      const int yy = down ? y + 1 + k : y - 2 - k;
      p.drawLine(X + x0, Y + yy, X + x0 + len - 1, Y + yy);
    }
  };
  auto vline = [&](int x, int y0, int len, bool right) {
    for (int k = 0; k < 4; ++k) {
      p.setPen(QPen(tones[k], 1));
      const int xx = right ? x + 1 + k : x - 2 - k;
      p.drawLine(X + xx, Y + y0, X + xx, Y + y0 + len - 1);
    }
  };
  const int arm = 9;
  hline(0, 0, arm, true);          vline(0, 0, arm, true);
  hline(W - arm, 0, arm, true);    vline(W, 0, arm, false);
  hline(0, H, arm, false);         vline(0, H - arm, arm, true);
  hline(W - arm, H, arm, false);   vline(W, H - arm, arm, false);
  hline(W / 2 - 9, 0, 18, true);
  hline(W / 2 - 9, H, 18, false);
  vline(0, H / 2 - 9, 18, true);
  vline(W, H / 2 - 9, 18, false);
  p.restore();
}

void PaintDesignControl(QPainter& p, const TCustomTool& item) {
  const TRenderTarget t{item.SurfacePxPerMmX(), item.SurfacePxPerMmY(), item.Scale(), TRenderMode::Design};
  const QRectF box(kToolMargin, kToolMargin, item.Width() - 2 * kToolMargin, item.Height() - 2 * kToolMargin);
  DrawItemInBox(p, item, box, t);
  DrawDesignOverlay(p, item, box);
}
