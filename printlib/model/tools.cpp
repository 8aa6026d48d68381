#include "printlib/model/tools.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "printlib/barcode/TFlatBarcode.h"
#include "printlib/model/rotated_text.h"

int ClampCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, double(-kToolMaxCoord), double(kToolMaxCoord)));
}

namespace {

bool IsHorizontal(TRotation r) { return r == TRotation::rNone || r == TRotation::r180; }

QPen DottedOlivePen() {
  QPen pen(ToQColor(clOlive), 1, Qt::DotLine);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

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

double DeviceMmPixel(const QPainter& p) {
  const QPaintDevice* d = p.device();
  return (d ? d->logicalDpiX() : 96) / 25.4;
}

}  // namespace

// ---------------------------------------------------------------- TCustomTool

TCustomTool::TCustomTool() : TCustomTool(TToolType::ttNone, 121, 30) {}

TCustomTool::TCustomTool(TToolType type, int width, int height)
    : toolType_(type), width_(width), height_(height) {}

TCustomTool::~TCustomTool() {
  if (OnDestroy) OnDestroy(*this);
}

void TCustomTool::Invalidate() {
  if (OnInvalidate) OnInvalidate(*this);
}

void TCustomTool::SetBounds(int left, int top, int width, int height) {
  left = std::clamp(left, -kToolMaxCoord, kToolMaxCoord);
  top = std::clamp(top, -kToolMaxCoord, kToolMaxCoord);
  width = std::clamp(width, kToolMinSize, kToolMaxCoord);
  height = std::clamp(height, kToolMinSize, kToolMaxCoord);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (OnBoundsChanged) OnBoundsChanged(*this);
  if (resized && OnResize) OnResize(*this);
  Invalidate();
}

QRect TCustomTool::WorkRect() const {
  return QRect(QPoint(8, 8), QPoint(width_ - 7 - 1, height_ - 7 - 1));  // right/bottom exclusive
}

void TCustomTool::SetPen(const TToolPen& v) {
  pen_ = v;
  pen_.Width = std::clamp(pen_.Width, 0, kToolMaxPenWidth);
  Invalidate();
}
void TCustomTool::SetBrush(const TToolBrush& v) { brush_ = v; Invalidate(); }
void TCustomTool::SetFont(const TToolFont& v) { font_ = v; Invalidate(); }
void TCustomTool::SetShowBorder(bool v) { showBorder_ = v; Invalidate(); }
void TCustomTool::SetCMbBorderOther(int v) { borderOther_ = v; Invalidate(); }
void TCustomTool::SetTransparent(bool v) { transparent_ = v; Invalidate(); }
void TCustomTool::SetWordWrap(bool v) { wordWrap_ = v; Invalidate(); }
void TCustomTool::SetAutoSpace(bool v) { autoSpace_ = v; Invalidate(); }
void TCustomTool::SetCaption(const QString& v) { caption_ = v; Invalidate(); }
void TCustomTool::SetSelected(TSelectState v) { selected_ = v; Invalidate(); }

void TCustomTool::SetAlignment(int v) {
  if (v >= 0 && v <= 8) alignment_ = v;
  Invalidate();
}

void TCustomTool::SetAngle(TRotation v) {
  if (IsHorizontal(angle_) != IsHorizontal(v)) {
    const int t = top_ + height_ / 2 - width_ / 2;
    const int l = left_ + width_ / 2 - height_ / 2;
    SetBounds(l, t, height_, width_);
  }
  angle_ = v;
  Invalidate();
}

void TCustomTool::SetScale(double x) {
  // 0 counts as 1; a scale that is no positive number would turn the geometry inside out.
  if (!(x > 0) || !std::isfinite(x)) x = 1;
  const double s = scale_;
  const int t = ClampCoord(std::trunc((top_ + 7) / s * x)) - 7;
  const int l = ClampCoord(std::trunc(x * (left_ + 7) / s)) - 7;
  const int w = ClampCoord(std::trunc(x * (width_ - 14) / s)) + 14;
  const int h = ClampCoord(std::trunc(x * (height_ - 14) / s)) + 14;
  scale_ = x;
  SetBounds(l, t, w, h);
  Invalidate();
}

void TCustomTool::Assign(const TCustomTool* Dest) {
  if (!Dest) return;
  pen_ = Dest->pen_;
  brush_ = Dest->brush_;
  font_ = Dest->font_;
  showBorder_ = Dest->showBorder_;
  ItemVisible = Dest->ItemVisible;
  wordWrap_ = Dest->wordWrap_;
  alignment_ = Dest->alignment_;
  caption_ = Dest->caption_;
  angle_ = Dest->angle_;
  scale_ = Dest->scale_;
  OverPrint = Dest->OverPrint;
  CurRow = Dest->CurRow;
  TimesPerPage = Dest->TimesPerPage;
  RowsPerPage = Dest->RowsPerPage;
  SetBounds(left_, top_, Dest->width_, Dest->height_);
  Invalidate();
}

int TCustomTool::ScaledPenWidth() const {
  return static_cast<int>(std::clamp(std::trunc(pen_.Width * scale_), 0.0, double(kToolMaxPenWidth) * 64));
}

// ---------------------------------------------------------------- painting

void TCustomTool::Paint(QPainter& p) { PaintCommon(p); }

void TCustomTool::PaintCommon(QPainter& p) {
  mmPixel_ = DeviceMmPixel(p);
  const int W = width_, H = height_;

  if (!transparent_) p.fillRect(QRect(0, 0, W, H), ToQColor(brush_.Color));

  if (showBorder_) {
    QPen pen(ToQColor(pen_.Color), ScaledPenWidth(), ToQtPenStyle(pen_.Style));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const int l = 7, t = 7, r = W - 7, b = H - 7;
    switch (borderOther_) {
      case 1: p.drawLine(l, b, r, b); break;
      case 2: p.drawLine(l, t, r, t); break;
      case 3: p.drawLine(l, t, r, t); p.drawLine(l, b, r, b); break;
      case 4: p.drawLine(l, t, l, b); p.drawLine(r, t, r, b); break;
      default: p.drawRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1))); break;
    }
  } else {
    // Marks the item's extent on the design surface; printing never shows it.
    p.setPen(DottedOlivePen());
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(7, 7), QPoint(W - 7 - 1, H - 7 - 1)));
  }

  if (selected_ != TSelectState::ssNone) DrawHandles(p);

  p.setPen(QPen(ToQColor(pen_.Color), ScaledPenWidth(), ToQtPenStyle(pen_.Style)));
  p.setBrush(transparent_ ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush_.Color)));
}

void TCustomTool::DrawHandles(QPainter& p) {
  // Each handle is an 18-pixel relief of four one-pixel lines running along the edge,
  // from the outside in: red, white, maroon, black.
  const QColor tones[4] = {QColor(Qt::red), QColor(Qt::white), ToQColor(clMaroon), QColor(Qt::black)};
  const int W = width_, H = height_;
  p.save();
  p.setBrush(Qt::NoBrush);
  auto hline = [&](int x0, int y, int len, bool down) {
    for (int k = 0; k < 4; ++k) {
      p.setPen(QPen(tones[k], 1));
      const int yy = down ? y + 1 + k : y - 2 - k;
      p.drawLine(x0, yy, x0 + len - 1, yy);
    }
  };
  auto vline = [&](int x, int y0, int len, bool right) {
    for (int k = 0; k < 4; ++k) {
      p.setPen(QPen(tones[k], 1));
      const int xx = right ? x + 1 + k : x - 2 - k;
      p.drawLine(xx, y0, xx, y0 + len - 1);
    }
  };
  const int arm = 9;
  // corners: two arms of nine pixels
  hline(0, 0, arm, true);          vline(0, 0, arm, true);
  hline(W - arm, 0, arm, true);    vline(W, 0, arm, false);
  hline(0, H, arm, false);         vline(0, H - arm, arm, true);
  hline(W - arm, H, arm, false);   vline(W, H - arm, arm, false);
  // middles of the edges
  hline(W / 2 - 9, 0, 18, true);
  hline(W / 2 - 9, H, 18, false);
  vline(0, H / 2 - 9, 18, true);
  vline(W, H / 2 - 9, 18, false);
  p.restore();
}

void TCustomTool::FillWork(QPainter& p) {
  if (transparent_) return;
  const QRect wr = WorkRect();
  const int pw = ScaledPenWidth();
  const QRect r(QPoint(wr.left() + pw, wr.top() + pw), wr.bottomRight());
  if (r.isValid()) p.fillRect(r, ToQColor(brush_.Color));
}

// ---------------------------------------------------------------- mouse

TOperateType TCustomTool::HitZone(int X, int Y, int W, int H) {
  const bool yBand = H / 2 - 6 < Y && Y < H / 2 + 6;
  const bool xBand = W / 2 - 6 < X && X < W / 2 + 6;
  if (X > W - 7 && yBand) return TOperateType::otRight;
  if (X < 7 && yBand) return TOperateType::otLeft;
  if (xBand && Y > H - 7) return TOperateType::otDown;
  if (Y < 7 && xBand) return TOperateType::otUp;
  if (X <= 11 && Y <= 11) return TOperateType::otLeftUp;
  if (X > W - 12 && Y < 12) return TOperateType::otRightUp;
  if (X > W - 12 && Y > H - 12) return TOperateType::otRightDown;
  if (X <= 11 && Y > H - 12) return TOperateType::otLeftDown;
  if (7 < X && X < W - 7 && 7 < Y && Y < H - 7) return TOperateType::otMove;
  return TOperateType::otNone;
}

Qt::CursorShape TCustomTool::ZoneCursor(TOperateType op) {
  switch (op) {
    case TOperateType::otRight:
    case TOperateType::otLeft: return Qt::SizeHorCursor;
    case TOperateType::otDown:
    case TOperateType::otUp: return Qt::SizeVerCursor;
    case TOperateType::otLeftUp:
    case TOperateType::otRightDown: return Qt::SizeFDiagCursor;
    case TOperateType::otRightUp:
    case TOperateType::otLeftDown: return Qt::SizeBDiagCursor;
    case TOperateType::otMove: return Qt::SizeAllCursor;
    case TOperateType::otColSize: return Qt::SplitHCursor;
    case TOperateType::otNone: break;
  }
  return Qt::ArrowCursor;
}

void TCustomTool::MouseDown(const ToolMouseEvent& e) {
  if (OnMouseDown) OnMouseDown(*this, e);
  switch (selected_) {
    case TSelectState::ssMultiSelected:
      operation_ = TOperateType::otMove;
      cursor_ = Qt::SizeAllCursor;
      return;
    case TSelectState::ssNone:
      return;
    case TSelectState::ssSelected:
      break;
  }
  operation_ = HitZone(e.Pos.x(), e.Pos.y(), width_, height_);
  cursor_ = ZoneCursor(operation_);
  if (operation_ == TOperateType::otMove) moveStart_ = e.Pos;
}

void TCustomTool::DragRight(int x) { SetWidth(std::max(x, kToolMinSize)); }

void TCustomTool::DragLeft(int x) {
  const int W = width_;
  if (W - x < 15)
    SetBounds(left_ + W - kToolMinSize, top_, kToolMinSize, height_);
  else
    SetBounds(left_ + x, top_, W - x, height_);
}

void TCustomTool::DragDown(int y) { SetHeight(std::max(y, kToolMinSize)); }

void TCustomTool::DragUp(int y) {
  const int H = height_;
  if (H - y < 15)
    SetBounds(left_, top_ + H - kToolMinSize, width_, kToolMinSize);
  else
    SetBounds(left_, top_ + y, width_, H - y);
}

void TCustomTool::MouseMove(const ToolMouseEvent& e) {
  if (OnMouseMove) OnMouseMove(*this, e);
  if (!EnableMouse) {
    operation_ = TOperateType::otNone;
    EnableMouse = true;
    return;
  }
  const int X = e.Pos.x(), Y = e.Pos.y();
  switch (selected_) {
    case TSelectState::ssMultiSelected: cursor_ = Qt::SizeAllCursor; return;
    case TSelectState::ssNone: cursor_ = Qt::ArrowCursor; return;
    case TSelectState::ssSelected: break;
  }
  switch (operation_) {
    case TOperateType::otNone: cursor_ = ZoneCursor(HitZone(X, Y, width_, height_)); break;
    case TOperateType::otRight: DragRight(X); break;
    case TOperateType::otLeft: DragLeft(X); break;
    case TOperateType::otDown: DragDown(Y); break;
    case TOperateType::otUp: DragUp(Y); break;
    case TOperateType::otLeftUp: DragLeft(X); DragUp(Y); break;
    case TOperateType::otRightUp: DragRight(X); DragUp(Y); break;
    case TOperateType::otRightDown: DragRight(X); DragDown(Y); break;
    case TOperateType::otLeftDown: DragLeft(X); DragDown(Y); break;
    case TOperateType::otMove:
      SetBounds(left_ + X - moveStart_.x(), top_ + Y - moveStart_.y(), width_, height_);
      break;
    case TOperateType::otColSize: break;
  }
}

void TCustomTool::MouseUp(const ToolMouseEvent& e) {
  if (OnMouseUp) OnMouseUp(*this, e);
  operation_ = TOperateType::otNone;
}

void TCustomTool::MouseEnter() {
  hover_ = true;
  Invalidate();
}

void TCustomTool::MouseLeave() {
  hover_ = false;
  Invalidate();
}

void TCustomTool::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}

// ---------------------------------------------------------------- text and barcode

TptCustomText::TptCustomText() : TptCustomText(TToolType::ttText, 121, 30) {}

TptCustomText::TptCustomText(TToolType type, int width, int height) : TCustomTool(type, width, height) {}

void TptCustomText::Paint(QPainter& p) {
  PaintCommon(p);
  FillWork(p);
  DrawRotatedText(p, WorkRect(), Font(), Caption(), AutoSpace(), Angle(), Scale(), WordWrap(), Alignment());
}

TptBarCode::TptBarCode() : TptCustomText(TToolType::ttBarCode, 240, 120) {}

void TptBarCode::SetBarType(int v) {
  if (v >= 0 && v < kFlatColeTypeCount) barType_ = v;
  Invalidate();
}

void TptBarCode::Paint(QPainter& p) {
  PaintCommon(p);
  TFlatBarcode bc;
  bc.SetAutoSize(false);
  bc.SetTransparent(Transparent());
  bc.SetText(Caption());
  bc.SetFont(Font().ToQFont(p.device() ? p.device()->logicalDpiY() : 96));
  bc.SetLineColor(ToQColor(LineColor));
  bc.SetCodeTypeOrdinal(barType_);
  bc.SetChecksum(BarCheck);
  bc.SetSize(Width(), Height());
  bc.SetModul(Modul);
  bc.SetRotate(static_cast<TFlatRotation>(static_cast<int>(Angle())));
  bc.SetShowText(ShowText);
  bc.SetColor(ToQColor(Brush().Color));
  bc.Draw(p, QRectF(WorkRect()));
}

// ---------------------------------------------------------------- shape

TptShape::TptShape() : TCustomTool(TToolType::ttShape, 121, 30) {}

void TptShape::Paint(QPainter& p) {
  PaintCommon(p);
  const QRect wr = WorkRect();
  p.setPen(QPen(ToQColor(Pen().Color), ScaledPenWidth(), ToQtPenStyle(Pen().Style)));
  p.setBrush(Transparent() ? QBrush(Qt::NoBrush) : QBrush(ToQColor(Brush().Color)));
  switch (ShapeType) {
    case TShapeType::stEllipse: p.drawEllipse(wr); break;
    case TShapeType::stRectangle: p.drawRect(wr); break;
    case TShapeType::stLine:
      if (Angle() == TRotation::r090 || Angle() == TRotation::r270)
        p.drawLine(wr.right() + 1, wr.top(), wr.left(), wr.bottom() + 1);
      else
        p.drawLine(wr.topLeft(), wr.bottomRight() + QPoint(1, 1));
      break;
  }
}

// ---------------------------------------------------------------- picture

void TToolPicture::SetImage(const QImage& img) {
  image_ = img;
  jpeg_.clear();
}

bool TToolPicture::LoadJpeg(const QByteArray& bytes) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "jpeg");
  QImage img;
  if (!reader.read(&img) || img.isNull()) return false;
  image_ = img;
  jpeg_ = bytes;
  return true;
}

bool TToolPicture::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (LoadJpeg(bytes)) return true;
  QImage img;
  if (!img.loadFromData(bytes) || img.isNull()) return false;
  SetImage(img);
  return true;
}

QByteArray TToolPicture::ToJpeg() const {
  if (!jpeg_.isEmpty()) return jpeg_;
  if (image_.isNull()) return {};
  // JPEG has no transparency: transparent parts come out white, as on paper.
  QImage rgb(image_.size(), QImage::Format_RGB32);
  rgb.fill(Qt::white);
  {
    QPainter p(&rgb);
    p.drawImage(0, 0, image_);
  }
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  rgb.save(&buf, "JPG", 90);
  return out;
}

void TToolPicture::Clear() {
  image_ = QImage();
  jpeg_.clear();
}

TptImage::TptImage() : TCustomTool(TToolType::ttImage, 121, 121) {}

void TptImage::SetPicDataSource(int v) {
  picDataSource_ = v;
  if (v == 0 && !PicFile.isEmpty() && QFileInfo::exists(PicFile)) {
    TToolPicture loaded;
    if (loaded.LoadFromFile(PicFile)) picture_ = loaded;
  }
  Invalidate();
}

void TptImage::SetPicture(const TToolPicture& pic) {
  picture_ = pic;
  Invalidate();
}

QImage TptImage::TurnCounterClockwise(const QImage& src, int quarterTurns) {
  quarterTurns = ((quarterTurns % 4) + 4) % 4;
  if (quarterTurns == 0 || src.isNull()) return src;
  return src.transformed(QTransform().rotate(-90.0 * quarterTurns));
}

void TptImage::Paint(QPainter& p) {
  PaintCommon(p);
  if (!picture_.HasGraphic()) return;
  QImage img = TurnCounterClockwise(picture_.Image().convertToFormat(QImage::Format_RGB32),
                                    static_cast<int>(Angle()));
  if (Transparent()) {
    // The colour of the bottom-left pixel is left out.
    const QRgb key = img.pixel(0, img.height() - 1);
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] | 0xFF000000u) == (key | 0xFF000000u)) line[x] = 0;
    }
  }
  p.drawImage(WorkRect(), img);
}

// ---------------------------------------------------------------- table

TptGrid::TptGrid() : TCustomTool(TToolType::ttGrid, 280, 200) {
  SetShowBorder(true);
  columns_.resize(tpldef::kGridColCount);
}

void TptGrid::SetColCount(int n) {
  n = std::clamp(n, 0, kGridMaxCols);
  columns_.resize(static_cast<size_t>(n));
  if (sizingCol_ >= n) sizingCol_ = -1;
  Invalidate();
}

void TptGrid::Paint(QPainter& p) {
  PaintCommon(p);
  const int pw = ScaledPenWidth();
  FillWork(p);
  if (Angle() != TRotation::rNone) return;

  const QRect wr = WorkRect();
  const int wl = wr.left(), wt = wr.top(), wrt = wr.right() + 1, wb = wr.bottom() + 1;
  const double mm = mmPixel_;
  const int headY = (RowCount != 0 && ShowHead)
                        ? ClampCoord(std::trunc(GridHeadHeight * mm)) + 7
                        : wb;
  if (ShowBorder())
    p.setPen(QPen(ToQColor(Pen().Color), pw, ToQtPenStyle(Pen().Style)));
  else
    p.setPen(DottedOlivePen());
  const QPen linePen = p.pen();
  p.drawLine(wl, headY, wrt, headY);

  double total = 0;
  for (const auto& c : columns_) total += c.Width;
  int prev = wl;
  const int n = ColCount();
  for (int i = 0; i < n; ++i) {
    const auto& c = columns_[static_cast<size_t>(i)];
    int right;
    if (i == n - 1)
      right = wrt;
    else
      right = total == 0 ? prev : prev + ClampCoord(std::trunc(c.Width * mm));
    const QRect cap(QPoint(prev + pw, wt + pw), QPoint(right - 1, headY - 1));
    if (cap.isValid())
      DrawRotatedText(p, cap, HeadFont, c.Caption, AutoSpace(), Angle(), Scale(), WordWrap(), c.HeadAlign);
    p.setPen(linePen);
    p.drawLine(right, wt, right, wb);
    prev = right;
  }
}

void TptGrid::MouseDown(const ToolMouseEvent& e) {
  if (e.Button != Qt::LeftButton) return;
  if (OnMouseDown) OnMouseDown(*this, e);
  if (Selected() != TSelectState::ssSelected) {
    // Not the single selected item: the common rules, without calling the handler again.
    if (Selected() == TSelectState::ssMultiSelected) {
      operation_ = TOperateType::otMove;
      cursor_ = Qt::SizeAllCursor;
    }
    return;
  }
  const int X = e.Pos.x(), Y = e.Pos.y();
  const TOperateType zone = HitZone(X, Y, Width(), Height());
  if (zone != TOperateType::otMove && zone != TOperateType::otNone) {
    operation_ = zone;
    cursor_ = ZoneCursor(zone);
    return;
  }
  double b = 6;
  for (int i = 0; i < ColCount(); ++i) {
    b += columns_[static_cast<size_t>(i)].Width * mmPixel_;
    if (b - 2 < X && X < b + 2) {
      operation_ = TOperateType::otColSize;
      cursor_ = Qt::SplitHCursor;
      sizingCol_ = i;
      sizingStartWidthPx_ = mmPixel_ * columns_[static_cast<size_t>(i)].Width;
      moveStart_ = e.Pos;
      return;
    }
  }
  operation_ = TOperateType::otMove;
  cursor_ = Qt::SizeAllCursor;
  moveStart_ = e.Pos;
}

void TptGrid::MouseMove(const ToolMouseEvent& e) {
  if (operation_ != TOperateType::otColSize || !EnableMouse || Selected() != TSelectState::ssSelected ||
      sizingCol_ < 0 || sizingCol_ >= ColCount()) {
    TCustomTool::MouseMove(e);
    return;
  }
  if (OnMouseMove) OnMouseMove(*this, e);
  const double px = e.Pos.x() + sizingStartWidthPx_ - moveStart_.x();
  if (px > 0 && mmPixel_ > 0) {
    columns_[static_cast<size_t>(sizingCol_)].Width = px / mmPixel_;
    Invalidate();
  }
}

void TptGrid::MouseUp(const ToolMouseEvent& e) {
  TCustomTool::MouseUp(e);
  sizingCol_ = -1;
}

// ---------------------------------------------------------------- factory

std::unique_ptr<TCustomTool> CreateTool(TToolType type) {
  switch (type) {
    case TToolType::ttText: return std::make_unique<TptText>();
    case TToolType::ttGrid: return std::make_unique<TptGrid>();
    case TToolType::ttShape: return std::make_unique<TptShape>();
    case TToolType::ttBarCode: return std::make_unique<TptBarCode>();
    case TToolType::ttImage: return std::make_unique<TptImage>();
    case TToolType::ttNone: break;
  }
  return nullptr;
}
