/*
 * Holds the behaviour of the printable items. Small helpers bring doubles, lengths and column
 * values into fixed ranges. TCustomTool keeps its control geometry in surface pixels and beside it
 * an optional kept millimetre box and pen width: SetBoxMm and SetPenWidthMm set them, and a resize
 * or a pen width change drops them. Every geometry change ends in ApplyBounds, which notifies the
 * host only on a real change, and every setter ends in Invalidate. MouseDown picks an operation
 * from the handle zone under the pointer, MouseMove carries it out and MouseUp ends it; TptGrid
 * adds dragging of column edges, and TToolPicture decodes picture bytes in a list of formats.
 */
#include "printlib/model/tools.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <cmath>

#include "printlib/barcode/TFlatBarcode.h"
#include "printlib/model/rotated_text.h"

// NaN and infinities give 0. Other values are clamped to ±kToolMaxCoord and then truncated toward
// zero: 2.7 gives 2, -2.7 gives -2 and 1e12 gives 1000000.
int ClampCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, double(-kToolMaxCoord), double(kToolMaxCoord)));
}

// A non-finite length returns 0 straight away, before the clamp. With the default lo, 2500 gives
// 2000 and -3000 gives -2000.
double BoundLengthMm(double mm, double lo) {
  if (!std::isfinite(mm)) return 0;
  return std::clamp(mm, lo, kTemplateMaxLengthMm);
}

// The long long parameter lets an out-of-range template value clamp instead of wrapping: 12 gives
// 9 and -5 gives -1.
int BoundColumnPrecision(long long precision) {
  return static_cast<int>(std::clamp<long long>(precision, kColMinPrecision, kColMaxPrecision));
}

// Column widths have a floor of 0 mm, so a negative width, whether read or dragged, becomes 0.
double BoundColumnWidthMm(double mm) { return BoundLengthMm(mm, 0); }

namespace {

// rNone and r180 keep the box as laid out; r090 and r270 are the turns that swap width and height
// in SetAngle.
bool IsHorizontal(TRotation r) { return r == TRotation::rNone || r == TRotation::r180; }

}  // namespace

// ---------------------------------------------------------------- TCustomTool

TCustomTool::TCustomTool() : TCustomTool(TToolType::ttNone, 121, 30) {}

// The size is stored as given, without clamping; the position starts at 0, 0.
TCustomTool::TCustomTool(TToolType type, int width, int height)
    : toolType_(type), width_(width), height_(height) {}

// Every property is copied, but selected_, hover_, operation_, cursor_, moveStart_, EnableMouse
// and all handlers keep their defaults.
TCustomTool::TCustomTool(const TCustomTool& o)
    : ItemVisible(o.ItemVisible),
      OverPrint(o.OverPrint),
      Order(o.Order),
      CurRow(o.CurRow),
      TimesPerPage(o.TimesPerPage),
      RowsPerPage(o.RowsPerPage),
      toolType_(o.toolType_),
      left_(o.left_),
      top_(o.top_),
      width_(o.width_),
      height_(o.height_),
      pen_(o.pen_),
      brush_(o.brush_),
      font_(o.font_),
      showBorder_(o.showBorder_),
      borderOther_(o.borderOther_),
      transparent_(o.transparent_),
      wordWrap_(o.wordWrap_),
      autoSpace_(o.autoSpace_),
      alignment_(o.alignment_),
      caption_(o.caption_),
      angle_(o.angle_),
      scale_(o.scale_),
      pxPerMmX_(o.pxPerMmX_),
      pxPerMmY_(o.pxPerMmY_),
      keptBoxMm_(o.keptBoxMm_),
      boxKept_(o.boxKept_),
      keptPenMm_(o.keptPenMm_),
      penKept_(o.penKept_) {}

// By the time this runs, any derived part of the object has already been destroyed, so the handler
// sees only the TCustomTool part.
TCustomTool::~TCustomTool() {
  if (OnDestroy) OnDestroy(*this);
}

void TCustomTool::Invalidate() {
  if (OnInvalidate) OnInvalidate(*this);
}

// The clamping matches ApplyBounds, so the move test below compares the sizes the control would
// actually get.
void TCustomTool::SetBounds(int left, int top, int width, int height) {
  left = std::clamp(left, -kToolMaxCoord, kToolMaxCoord);
  top = std::clamp(top, -kToolMaxCoord, kToolMaxCoord);
  width = std::clamp(width, kToolMinSize, kToolMaxCoord);
  height = std::clamp(height, kToolMinSize, kToolMaxCoord);
  if (boxKept_ && width == width_ && height == height_) {
    // A move: the millimetres the item was given keep their size and shift by the
    // pixels moved. Taking the size back from the screen's whole pixels would change
    // an item nobody resized.
    const double sx = pxPerMmX_ * scale_, sy = pxPerMmY_ * scale_;
    // Moving 38 pixels right at 96 dpi and scale 1 (about 3.78 px/mm) shifts the kept box by about
    // 10.05 mm.
    keptBoxMm_.translate((left - left_) / sx, (top - top_) / sy);
  } else {
    // Any change of size drops the kept millimetres, and BoxMm derives the box from the pixels
    // again.
    boxKept_ = false;
  }
  ApplyBounds(left, top, width, height);
}

// The clamping is repeated because SetAngle, SetScale and SetBoxMm call this directly rather than
// through SetBounds.
void TCustomTool::ApplyBounds(int left, int top, int width, int height) {
  left = std::clamp(left, -kToolMaxCoord, kToolMaxCoord);
  top = std::clamp(top, -kToolMaxCoord, kToolMaxCoord);
  width = std::clamp(width, kToolMinSize, kToolMaxCoord);
  height = std::clamp(height, kToolMinSize, kToolMaxCoord);
  // Nothing changed: no handler runs and there is no repaint.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // OnBoundsChanged fires for any change, OnResize only when the size changed, and the repaint
  // comes last.
  if (OnBoundsChanged) OnBoundsChanged(*this);
  if (resized && OnResize) OnResize(*this);
  Invalidate();
}

QRect TCustomTool::WorkRect() const {
  // QRect built from two points counts the corner inclusively. For a width of 121 this spans x
  // 8..113, which is 106 pixels, ending before width - 7.
  return QRect(QPoint(8, 8), QPoint(width_ - 7 - 1, height_ - 7 - 1));  // right/bottom exclusive
}

void TCustomTool::SetPen(const TToolPen& v) {
  // The kept millimetres are compared against the unclamped new width. A change of colour or style
  // alone keeps them.
  if (v.Width != pen_.Width) penKept_ = false;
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
  // The item repaints even when the value is ignored.
  if (v >= 0 && v <= 8) alignment_ = v;
  Invalidate();
}

// Turning rNone to r180 or r090 to r270 leaves the geometry alone. For left 0, top 0 and size
// 121×30, the result is left 45, top -45 and size 30×121. The centre stays put up to the pixel
// lost to integer halving.
void TCustomTool::SetAngle(TRotation v) {
  if (IsHorizontal(angle_) != IsHorizontal(v)) {
    const int t = top_ + height_ / 2 - width_ / 2;
    const int l = left_ + width_ / 2 - height_ / 2;
    // Millimetres the item was given turn with it exactly, around the same centre.
    if (boxKept_) {
      const QRectF mm = keptBoxMm_;
      const QPointF c = mm.center();
      // The box turns about its own centre, with width and height exchanged.
      keptBoxMm_ = QRectF(c.x() - mm.height() / 2, c.y() - mm.width() / 2, mm.height(), mm.width());
    }
    // ApplyBounds is used rather than SetBounds, so the size swap does not drop the box just
    // turned.
    ApplyBounds(l, t, height_, width_);
  }
  angle_ = v;
  Invalidate();
}

// The 7-pixel margin is not scaled. Position and size are reduced to the box, multiplied by x over
// the old scale, truncated, and the margin is added back. Going from scale 1 to 2 with left 10 and
// width 121 gives left 27 and width 228.
void TCustomTool::SetScale(double x) {
  // 0 counts as 1; a scale that is no positive number would turn the geometry inside out.
  if (!(x > 0) || !std::isfinite(x)) x = 1;
  const double s = scale_;
  const int t = ClampCoord(std::trunc((top_ + 7) / s * x)) - 7;
  const int l = ClampCoord(std::trunc(x * (left_ + 7) / s)) - 7;
  const int w = ClampCoord(std::trunc(x * (width_ - 14) / s)) + 14;
  const int h = ClampCoord(std::trunc(x * (height_ - 14) / s)) + 14;
  // A kept box stays valid, since BoxMm divides by the new scale together with the new pixels.
  scale_ = x;
  ApplyBounds(l, t, w, h);
  Invalidate();
}

// Position, Order, transparency, autoSpace, borderOther and resolution are not copied. Scale is
// taken over without re-scaling the geometry.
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
  // The position is kept and the other item's size is applied. A different size drops this item's
  // kept millimetres.
  SetBounds(left_, top_, Dest->width_, Dest->height_);
  Invalidate();
}

// ---------------------------------------------------------------- millimetres

namespace {
// A resolution that is not positive, or not a number, falls back to 96 dpi, about 3.78 pixels per
// millimetre.
double UsablePxPerMm(double v) { return v > 0 && std::isfinite(v) ? v : 96.0 / 25.4; }
}  // namespace

// Only the resolution is stored. Neither the geometry nor a kept box is recomputed here.
void TCustomTool::SetSurfaceResolution(double pxPerMmX, double pxPerMmY) {
  pxPerMmX_ = UsablePxPerMm(pxPerMmX);
  pxPerMmY_ = UsablePxPerMm(pxPerMmY);
}

QRectF TCustomTool::BoxMm() const {
  if (boxKept_) return keptBoxMm_;
  const double sx = pxPerMmX_ * scale_, sy = pxPerMmY_ * scale_;
  // At 96 dpi and scale 1, a control at left 0 with width 121 gives x ≈ 1.85 mm and width ≈ 28.3
  // mm.
  return QRectF((left_ + kToolMargin) / sx, (top_ + kToolMargin) / sy, (width_ - 2 * kToolMargin) / sx,
                (height_ - 2 * kToolMargin) / sy);
}

void TCustomTool::SetBoxMm(const QRectF& mm) {
  const double sx = pxPerMmX_ * scale_, sy = pxPerMmY_ * scale_;
  // Pixel values are rounded to the nearest pixel. A 10 mm width at 3.78 px/mm is 37.8 + 14 =
  // 51.8, which becomes 52.
  auto px = [](double v) { return ClampCoord(std::nearbyint(v)); };
  ApplyBounds(px(mm.left() * sx - kToolMargin), px(mm.top() * sy - kToolMargin),
              px(mm.width() * sx + 2 * kToolMargin), px(mm.height() * sy + 2 * kToolMargin));
  // The millimetres are stored after ApplyBounds. Handlers called from inside it still see the
  // previous box, and a size clamped to 14 pixels keeps the millimetres as given.
  keptBoxMm_ = mm;
  boxKept_ = true;
}

// The pen width uses the x resolution only, without the view scale.
double TCustomTool::PenWidthMm() const { return penKept_ ? keptPenMm_ : pen_.Width / pxPerMmX_; }

// Negative or non-number widths become 0. For example, 0.5 mm becomes 1.89 pixels, which rounds to
// 2, while 0.5 is kept.
void TCustomTool::SetPenWidthMm(double mm) {
  if (!(mm >= 0) || !std::isfinite(mm)) mm = 0;
  TToolPen pen = pen_;
  pen.Width = static_cast<int>(std::clamp(std::nearbyint(mm * pxPerMmX_), 0.0, double(kToolMaxPenWidth)));
  SetPen(pen);
  // Set after SetPen, which drops the kept width when the pixel width changes. The kept value is
  // capped at what 1000 pixels hold, about 264.6 mm at 96 dpi.
  keptPenMm_ = std::min(mm, kToolMaxPenWidth / pxPerMmX_);
  penKept_ = true;
}

// ---------------------------------------------------------------- mouse

TOperateType TCustomTool::HitZone(int X, int Y, int W, int H) {
  // The side handles need the pointer strictly within 5 pixels of the middle of that side.
  const bool yBand = H / 2 - 6 < Y && Y < H / 2 + 6;
  const bool xBand = W / 2 - 6 < X && X < W / 2 + 6;
  // The checks run in order: side handles, then the 12-pixel corners, then the interior. For a
  // 121×30 control, (118, 15) is otRight and (5, 5) is otLeftUp. Margin points outside every
  // handle give otNone.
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
  // otNone and any value outside the switch get the arrow.
  return Qt::ArrowCursor;
}

void TCustomTool::MouseDown(const ToolMouseEvent& e) {
  // The handler runs before the selection is looked at, so it runs even for an unselected item.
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
  // Only a single selected item chooses by handle zone.
  operation_ = HitZone(e.Pos.x(), e.Pos.y(), width_, height_);
  cursor_ = ZoneCursor(operation_);
  // The press point is kept because moves are measured from it.
  if (operation_ == TOperateType::otMove) moveStart_ = e.Pos;
}

// x is the pointer position in the control, and so becomes the new width, at least 14.
void TCustomTool::DragRight(int x) { SetWidth(std::max(x, kToolMinSize)); }

void TCustomTool::DragLeft(int x) {
  const int W = width_;
  // x is how far the left edge moves right. Below 15 pixels remaining, the width is pinned to 14
  // with the right edge fixed: for W 121 and x 110, left grows by 107 and width becomes 14.
  if (W - x < 15)
    SetBounds(left_ + W - kToolMinSize, top_, kToolMinSize, height_);
  else
    SetBounds(left_ + x, top_, W - x, height_);
}

void TCustomTool::DragDown(int y) { SetHeight(std::max(y, kToolMinSize)); }

void TCustomTool::DragUp(int y) {
  // The same rule for the top edge, moving down by y.
  const int H = height_;
  if (H - y < 15)
    SetBounds(left_, top_ + H - kToolMinSize, width_, kToolMinSize);
  else
    SetBounds(left_, top_ + y, width_, H - y);
}

void TCustomTool::MouseMove(const ToolMouseEvent& e) {
  if (OnMouseMove) OnMouseMove(*this, e);
  // A cleared EnableMouse swallows exactly one move. It also ends any running operation and sets
  // the flag again.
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
    // Each corner runs two drag calls in turn, and each call notifies the host separately.
    case TOperateType::otLeftUp: DragLeft(X); DragUp(Y); break;
    case TOperateType::otRightUp: DragRight(X); DragUp(Y); break;
    case TOperateType::otRightDown: DragRight(X); DragDown(Y); break;
    case TOperateType::otLeftDown: DragLeft(X); DragDown(Y); break;
    case TOperateType::otMove:
      // The control follows the pointer, so the pointer's control position stays near the press
      // point. Each move shifts by the fresh difference, and SetBounds treats it as a move that
      // keeps the millimetres.
      SetBounds(left_ + X - moveStart_.x(), top_ + Y - moveStart_.y(), width_, height_);
      break;
    case TOperateType::otColSize: break;
  }
}

void TCustomTool::MouseUp(const ToolMouseEvent& e) {
  if (OnMouseUp) OnMouseUp(*this, e);
  // Clearing the operation makes the next move only update the cursor.
  operation_ = TOperateType::otNone;
}

void TCustomTool::MouseEnter() {
  // Hover only changes appearance, so a repaint is all it needs.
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

TptBarCode::TptBarCode() : TptCustomText(TToolType::ttBarCode, 240, 120) {}

void TptBarCode::SetBarType(int v) {
  // A value out of range keeps the old type, but the item still repaints.
  if (v >= 0 && v < kFlatColeTypeCount) barType_ = v;
  Invalidate();
}

// ---------------------------------------------------------------- shape

TptShape::TptShape() : TCustomTool(TToolType::ttShape, 121, 30) {}

// ---------------------------------------------------------------- picture

void TToolPicture::SetImage(const QImage& img) {
  image_ = img;
  // Dropping the JPEG bytes makes ToJpeg encode the new pixels. lossless_ is left as it was.
  jpeg_.clear();
}

namespace {
constexpr const char* kJpegOnly[] = {"jpeg", nullptr};
// The pictures a shop has for its logo; other formats stay out of templates.
constexpr const char* kPictureFormats[] = {"jpeg", "png", "bmp", nullptr};
}  // namespace

bool TToolPicture::Load(const QByteArray& bytes, const QSize& maxSize, const char* const* formats) {
  // The formats are tried in list order. Each one gets its own buffer and reader, so a failed
  // attempt leaves the bytes unread for the next.
  for (const char* const* f = formats; *f; ++f) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, *f);
    if (!reader.canRead()) continue;
    const QSize size = reader.size();
    const bool shrink = maxSize.isValid() && size.isValid() &&
                        (size.width() > maxSize.width() || size.height() > maxSize.height());
    // The size is shrunk only when both sizes are valid, keeping the aspect ratio. 5000×2 into
    // 500×4000 scales to 500×0, and expandedTo makes that 500×1.
    if (shrink) reader.setScaledSize(size.scaled(maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage img;
    if (!reader.read(&img) || img.isNull()) continue;
    const bool jpeg = std::strcmp(*f, "jpeg") == 0;
    image_ = img;
    // Original bytes are kept only for an unshrunk JPEG, so ToJpeg returns them unchanged. Members
    // change only on success, so a failure leaves the picture as it was.
    jpeg_ = jpeg && !shrink ? bytes : QByteArray();
    lossless_ = !jpeg;
    return true;
  }
  return false;
}

bool TToolPicture::LoadJpeg(const QByteArray& bytes) { return Load(bytes, QSize(), kJpegOnly); }

bool TToolPicture::LoadJpeg(const QByteArray& bytes, const QSize& maxSize) {
  return Load(bytes, maxSize, kJpegOnly);
}

bool TToolPicture::LoadPicture(const QByteArray& bytes, const QSize& maxSize) {
  return Load(bytes, maxSize, kPictureFormats);
}

bool TToolPicture::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  // JPEG is tried first so its bytes are kept; after that, any format Qt recognises is taken and
  // marked lossless.
  if (LoadJpeg(bytes)) return true;
  QImage img;
  if (!img.loadFromData(bytes) || img.isNull()) return false;
  SetImage(img);
  lossless_ = true;
  return true;
}

QByteArray TToolPicture::ToJpeg() const {
  // Original JPEG bytes are returned untouched, without re-encoding.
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
  // The image is encoded at quality 90 from the RGB32 copy drawn over white.
  rgb.save(&buf, "JPG", 90);
  return out;
}

QByteArray TToolPicture::ToPng() const {
  // No image gives empty bytes rather than an encoded empty picture.
  if (image_.isNull()) return {};
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  image_.save(&buf, "PNG");
  return out;
}

void TToolPicture::Clear() {
  image_ = QImage();
  jpeg_.clear();
  lossless_ = false;
}

TptImage::TptImage() : TCustomTool(TToolType::ttImage, 121, 121) {}

void TptImage::SetPicDataSource(int v) {
  picDataSource_ = v;
  // Only source 0 with an existing file loads. A temporary takes the load, so a failing file keeps
  // the current picture.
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
  // Negative and large counts are normalised: -1 becomes 3 and 5 becomes 1.
  quarterTurns = ((quarterTurns % 4) + 4) % 4;
  if (quarterTurns == 0 || src.isNull()) return src;
  // With y pointing down, a negative rotate angle turns counter-clockwise on screen.
  return src.transformed(QTransform().rotate(-90.0 * quarterTurns));
}

// ---------------------------------------------------------------- table

TptGrid::TptGrid() : TCustomTool(TToolType::ttGrid, 280, 200) {
  SetShowBorder(true);
  // The columns start with default values, in the count tpldef gives.
  columns_.resize(tpldef::kGridColCount);
}

void TptGrid::SetColCount(int n) {
  n = std::clamp(n, 0, kGridMaxCols);
  columns_.resize(static_cast<size_t>(n));
  // A column being dragged that no longer exists is forgotten, so MouseMove never indexes past the
  // end.
  if (sizingCol_ >= n) sizingCol_ = -1;
  Invalidate();
}

void TptGrid::MouseDown(const ToolMouseEvent& e) {
  // Other buttons return before OnMouseDown, unlike the base class.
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
  // Handle zones take priority over column edges.
  if (zone != TOperateType::otMove && zone != TOperateType::otNone) {
    operation_ = zone;
    cursor_ = ZoneCursor(zone);
    return;
  }
  // Column edges are found by walking from 6 pixels and adding each width in millimetres times
  // MMpixel. With 3.78 px/mm and a first column of 20 mm, the edge is at 81.6, and X from 80 to 83
  // grabs it.
  double b = 6;
  for (int i = 0; i < ColCount(); ++i) {
    b += columns_[static_cast<size_t>(i)].Width * MMpixel();
    if (b - 2 < X && X < b + 2) {
      operation_ = TOperateType::otColSize;
      cursor_ = Qt::SplitHCursor;
      sizingCol_ = i;
      // The width at the press, in pixels, is what the drag distance is added to.
      sizingStartWidthPx_ = MMpixel() * columns_[static_cast<size_t>(i)].Width;
      moveStart_ = e.Pos;
      return;
    }
  }
  operation_ = TOperateType::otMove;
  cursor_ = Qt::SizeAllCursor;
  moveStart_ = e.Pos;
}

void TptGrid::MouseMove(const ToolMouseEvent& e) {
  // Anything other than an in-range column drag on the single selected item falls back to the base
  // handling.
  if (operation_ != TOperateType::otColSize || !EnableMouse || Selected() != TSelectState::ssSelected ||
      sizingCol_ < 0 || sizingCol_ >= ColCount()) {
    TCustomTool::MouseMove(e);
    return;
  }
  if (OnMouseMove) OnMouseMove(*this, e);
  // Start width plus pointer travel: 75.6 pixels pressed at 82 and now at 100 gives 93.6 pixels,
  // about 24.76 mm. The control's own geometry is unchanged.
  const double px = e.Pos.x() + sizingStartWidthPx_ - moveStart_.x();
  if (px > 0 && MMpixel() > 0) {
    columns_[static_cast<size_t>(sizingCol_)].Width = BoundColumnWidthMm(px / MMpixel());
    Invalidate();
  }
}

void TptGrid::MouseUp(const ToolMouseEvent& e) {
  TCustomTool::MouseUp(e);
  // This clears the column after the base class has reset the operation.
  sizingCol_ = -1;
}

// ---------------------------------------------------------------- factory

std::unique_ptr<TCustomTool> CreateTool(TToolType type) {
  switch (type) {
    // ttText gives a plain TptText item.
    case TToolType::ttText: return std::make_unique<TptText>();
    case TToolType::ttGrid: return std::make_unique<TptGrid>();
    case TToolType::ttShape: return std::make_unique<TptShape>();
    case TToolType::ttBarCode: return std::make_unique<TptBarCode>();
    case TToolType::ttImage: return std::make_unique<TptImage>();
    case TToolType::ttNone: break;
  }
  // ttNone, or a value outside the enum, gives no item.
  return nullptr;
}
