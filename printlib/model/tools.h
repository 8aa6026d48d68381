#pragma once
// The printable items of a print layout. Each item is a small control on the
// designer's page surface: its geometry is the control rectangle in surface pixels at
// the page's view scale, which is the item's box plus a 7-pixel margin on every side
// for the selection handles. Renderers never read those pixels: they take the box in
// millimetres (BoxMm) and draw it through printlib/render. Items take mouse input as
// plain calls, so a host widget (ToolControl) or a test can drive them alike.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "common/template_keys.h"
#include "printlib/model/tool_style.h"

enum class TToolType { ttNone, ttText, ttGrid, ttShape, ttBarCode, ttImage };
enum class TTextSource { tsConst, tsData, tsSum, tsCondition, tsDateTime };
enum class TRotation { rNone, r090, r180, r270 };
enum class TShapeType { stLine, stEllipse, stRectangle };
enum class TSelectState { ssNone, ssSelected, ssMultiSelected };
enum class TOperateType {
  otNone, otRight, otLeft, otDown, otUp, otLeftUp, otRightUp, otRightDown, otLeftDown, otMove, otColSize
};

// The margin around an item's box, in pixels, and the smallest control.
inline constexpr int kToolMargin = 7;
inline constexpr int kToolMinSize = 14;
// Control coordinates are kept inside this range so that scaling and turning
// never overflow, whatever a template held.
inline constexpr int kToolMaxCoord = 1000000;
// Pen widths kept by an item, in pixels.
inline constexpr int kToolMaxPenWidth = 1000;
// The widest pen the designer sets, in screen pixels.
inline constexpr int kToolMaxDesignPenWidth = 10;
// Lengths a template gives in millimetres (page, margins, label cells and gaps, item
// boxes, table headers and columns) are held to this range on reading: 2 m is longer
// than any sheet a printer takes, and every length turns into pixels and page areas
// (a page copied as a picture at screen resolution stays within 230 MB).
inline constexpr double kTemplateMaxLengthMm = 2000;
// A length held to lo..kTemplateMaxLengthMm; what is no number counts as 0. The
// template reader holds lengths so; the designer's windows refuse a typed length
// outside the range instead, so what they take prints as typed once the template is
// read again.
double BoundLengthMm(double mm, double lo = -kTemplateMaxLengthMm);

struct ToolMouseEvent {
  Qt::MouseButton Button = Qt::LeftButton;          // the button that changed (down/up)
  Qt::MouseButtons Buttons = Qt::NoButton;          // buttons held (move)
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
  QPoint Pos;                                       // control coordinates
};

// A double or integer brought into the int range of control coordinates.
int ClampCoord(double v);

class TCustomTool {
 public:
  using MouseHandler = std::function<void(TCustomTool&, const ToolMouseEvent&)>;
  using Notify = std::function<void(TCustomTool&)>;

  TCustomTool();
  virtual ~TCustomTool();
  TCustomTool& operator=(const TCustomTool&) = delete;

  TToolType ToolType() const { return toolType_; }

  // Copies the look and paging state of another item; null does nothing.
  virtual void Assign(const TCustomTool* Dest);
  // A new item of the same kind with every property of this one, unselected and
  // without the designer's handlers: a copy that belongs to whoever takes it.
  virtual std::unique_ptr<TCustomTool> Clone() const { return CloneAs(*this); }

  // --- geometry (control rectangle in surface pixels) ---
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  QRect BoundsRect() const { return QRect(left_, top_, width_, height_); }
  // A call that keeps the control's size is a move: it changes the position only.
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // (8, 8, width - 7, height - 7) in control coordinates.
  QRect WorkRect() const;

  // --- the box in millimetres ---
  // Pixels per millimetre of the design surface at view scale 1; the control
  // geometry is measured in them.
  void SetSurfaceResolution(double pxPerMmX, double pxPerMmY);
  double SurfacePxPerMmX() const { return pxPerMmX_; }
  double SurfacePxPerMmY() const { return pxPerMmY_; }
  // The item's box on the label cell. Millimetres set through SetBoxMm (a template
  // being read, a size typed in the property editor) are kept exactly until the user
  // resizes the item, so reading and writing a template never shifts what nobody
  // touched; a move or a turn shifts or turns them exactly. After a resize the box
  // follows the control.
  QRectF BoxMm() const;
  // Places the control on the box and keeps these millimetres.
  void SetBoxMm(const QRectF& mm);
  // The pen width in millimetres: kept as set until the pen width changes.
  double PenWidthMm() const;
  void SetPenWidthMm(double mm);

  // --- look ---
  const TToolPen& Pen() const { return pen_; }
  void SetPen(const TToolPen& v);
  const TToolBrush& Brush() const { return brush_; }
  void SetBrush(const TToolBrush& v);
  const TToolFont& Font() const { return font_; }
  void SetFont(const TToolFont& v);
  bool ShowBorder() const { return showBorder_; }
  void SetShowBorder(bool v);
  int CMbBorderOther() const { return borderOther_; }
  void SetCMbBorderOther(int v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool AutoSpace() const { return autoSpace_; }
  void SetAutoSpace(bool v);
  int Alignment() const { return alignment_; }
  // 0..8; any other value is ignored (the item still repaints).
  void SetAlignment(int v);
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& v);
  TRotation Angle() const { return angle_; }
  // Turning between horizontal and vertical swaps width and height around the centre.
  void SetAngle(TRotation v);
  double Scale() const { return scale_; }
  // Re-scales the control geometry from the old view scale to x (0 counts as 1).
  void SetScale(double x);
  TSelectState Selected() const { return selected_; }
  void SetSelected(TSelectState v);

  // Plain state: printed or not, stacking number kept with the template, paging
  // state of the preview, and whether the next mouse move may act.
  bool ItemVisible = true;
  bool OverPrint = false;
  int Order = 0;
  int CurRow = 0;
  int TimesPerPage = 0;
  int RowsPerPage = 0;
  bool EnableMouse = true;

  // Surface pixels per millimetre across, at the item's view scale.
  double MMpixel() const { return pxPerMmX_ * scale_; }

  // --- mouse (control coordinates) ---
  virtual void MouseDown(const ToolMouseEvent& e);
  virtual void MouseMove(const ToolMouseEvent& e);
  virtual void MouseUp(const ToolMouseEvent& e);
  void MouseEnter();
  void MouseLeave();
  void DblClick();
  bool Hovered() const { return hover_; }
  TOperateType Operation() const { return operation_; }
  Qt::CursorShape Cursor() const { return cursor_; }
  // The handle zone under a point of a W x H control (otNone when none).
  static TOperateType HitZone(int x, int y, int w, int h);
  static Qt::CursorShape ZoneCursor(TOperateType op);

  // The designer's handlers, called before the item's own handling.
  MouseHandler OnMouseDown, OnMouseMove, OnMouseUp;
  Notify OnDblClick;
  Notify OnResize;
  // For the host: the item needs repainting, or its control rectangle changed.
  Notify OnInvalidate;
  Notify OnBoundsChanged;
  // Runs first thing in the destructor, so a host can let go of the item.
  Notify OnDestroy;

  void Invalidate();

 protected:
  explicit TCustomTool(TToolType type, int width, int height);
  // Copies the properties; the copy has no host, no handlers and no selection.
  TCustomTool(const TCustomTool& other);
  template <class T>
  static std::unique_ptr<TCustomTool> CloneAs(const T& item) {
    return std::unique_ptr<TCustomTool>(new T(item));
  }
  // Edge rules of a resize drag (they keep the 14-pixel minimum).
  void DragRight(int x);
  void DragLeft(int x);
  void DragDown(int y);
  void DragUp(int y);

  TToolType toolType_ = TToolType::ttNone;
  TOperateType operation_ = TOperateType::otNone;
  Qt::CursorShape cursor_ = Qt::ArrowCursor;
  QPoint moveStart_;

 private:
  // Moves the control without letting go of the kept millimetres.
  void ApplyBounds(int left, int top, int width, int height);

  int left_ = 0, top_ = 0, width_ = 121, height_ = 30;
  TToolPen pen_;
  TToolBrush brush_;
  TToolFont font_;
  bool showBorder_ = false;
  int borderOther_ = 0;
  bool transparent_ = true;
  bool wordWrap_ = false;
  bool autoSpace_ = false;
  int alignment_ = 1;
  QString caption_;
  TRotation angle_ = TRotation::rNone;
  double scale_ = 1.0;
  TSelectState selected_ = TSelectState::ssNone;
  bool hover_ = false;
  double pxPerMmX_ = 96.0 / 25.4, pxPerMmY_ = 96.0 / 25.4;
  QRectF keptBoxMm_;
  bool boxKept_ = false;
  double keptPenMm_ = 0;
  bool penKept_ = false;
};

class TptCustomText : public TCustomTool {
 public:
  TptCustomText();
  std::unique_ptr<TCustomTool> Clone() const override { return CloneAs(*this); }

  TTextSource TextSource = TTextSource::tsConst;
  QString Grid;   // data-table name
  QString Field;  // column caption
  int SumType = 0;
  int PageRows = 0;
  QString Condition;
  QString DateFormat;
  int DisplayMode = 0;

 protected:
  TptCustomText(TToolType type, int width, int height);
};

class TptText : public TptCustomText {
 public:
  TptText() = default;
  std::unique_ptr<TCustomTool> Clone() const override { return CloneAs(*this); }
};

class TptBarCode : public TptCustomText {
 public:
  TptBarCode();
  std::unique_ptr<TCustomTool> Clone() const override { return CloneAs(*this); }

  int BarType() const { return barType_; }
  // 0..22 only; another value keeps the old one.
  void SetBarType(int v);

  bool BarCheck = false;
  int BarHeight = 0;
  int BarWidth = 0;
  TColor LineColor = clBlack;
  bool ShowText = true;
  int Modul = 1;
  double Zoom = 0;
  int ShowTextPosition = 0;

 private:
  int barType_ = 0;
};

class TptShape : public TCustomTool {
 public:
  TptShape();
  std::unique_ptr<TCustomTool> Clone() const override { return CloneAs(*this); }
  TShapeType ShapeType = TShapeType::stLine;
};

// A picture as an item holds it: the decoded image and, when it came as JPEG, the
// original bytes, which a template writes back unchanged.
// Pictures a template holds: the designer makes a chosen picture at most 500 pixels
// wide; no page shows a picture taller than this.
inline constexpr int kPictureMaxWidth = 500;
inline constexpr int kPictureMaxHeight = 4000;

class TToolPicture {
 public:
  bool HasGraphic() const { return !image_.isNull(); }
  const QImage& Image() const { return image_; }
  const QByteArray& JpegBytes() const { return jpeg_; }
  // New pixels; a picture that came as PNG or BMP stays lossless.
  void SetImage(const QImage& img);
  // False (and the picture unchanged) when the bytes are no JPEG picture.
  bool LoadJpeg(const QByteArray& bytes);
  // The same, held to maxSize: a larger picture is decoded straight at the largest
  // size that fits, keeping its proportions, and is then no longer the stored JPEG.
  bool LoadJpeg(const QByteArray& bytes, const QSize& maxSize);
  // A JPEG, PNG or BMP picture, held to maxSize like LoadJpeg; a PNG keeps its
  // transparency. False (and the picture unchanged) for anything else.
  bool LoadPicture(const QByteArray& bytes, const QSize& maxSize);
  // Any picture file Qt reads; JPEG files keep their bytes.
  bool LoadFromFile(const QString& path);
  // The picture as JPEG bytes: the original ones when it came as JPEG.
  QByteArray ToJpeg() const;
  // Whether JPEG would change the picture: it came as PNG or BMP, or has transparency.
  bool Lossless() const { return lossless_ || image_.hasAlphaChannel(); }
  // The picture as PNG bytes, transparency included.
  QByteArray ToPng() const;
  void Clear();

 private:
  bool Load(const QByteArray& bytes, const QSize& maxSize, const char* const* formats);

  QImage image_;
  QByteArray jpeg_;
  bool lossless_ = false;
};

class TptImage : public TCustomTool {
 public:
  TptImage();
  std::unique_ptr<TCustomTool> Clone() const override { return CloneAs(*this); }

  int PicDataSource() const { return picDataSource_; }
  // 0 loads the picture from PicFile when that file exists (a load error is ignored).
  void SetPicDataSource(int v);
  const TToolPicture& Picture() const { return picture_; }
  TToolPicture& MutablePicture() { return picture_; }
  void SetPicture(const TToolPicture& p);

  int PicShowType = 0;
  QString PicFile;
  QString Grid, Field, PicTable, KeyField, PicField, PicCondition;

  // The picture turned by whole quarter turns counter-clockwise.
  static QImage TurnCounterClockwise(const QImage& src, int quarterTurns);

 private:
  int picDataSource_ = 0;
  TToolPicture picture_;
};

struct TptGridColumn {
  QString Field;
  QString Caption;
  double Width = tpldef::kColWidth;  // millimetres
  int HeadAlign = tpldef::kColHeadAlign;
  int DataAlign = tpldef::kColDataAlign;
  int Precision = tpldef::kColPrecision;  // -1: as is
  bool Sum = false;
  double TotalValue = 0;
  bool AutoSpace = false;
};

// Columns and rows a table may have; counts read from elsewhere are brought into
// these ranges before anything is allocated.
inline constexpr int kGridMaxCols = 256;
inline constexpr int kGridMaxRows = 1000;
// The column that holds the sum rows' caption, as the designer offers it (1..1000;
// 0 when none), and the decimals a column may be given (-1: as stored).
inline constexpr int kGridMaxSumCol = 1000;
inline constexpr int kColMinPrecision = -1;
inline constexpr int kColMaxPrecision = 9;
// A column's decimals and width (millimetres, 0..kTemplateMaxLengthMm) as every way
// in holds them: the template reader, the property editor and dragging a column edge.
int BoundColumnPrecision(long long precision);
double BoundColumnWidthMm(double mm);

class TptGrid : public TCustomTool {
 public:
  TptGrid();
  std::unique_ptr<TCustomTool> Clone() const override { return CloneAs(*this); }
  void MouseDown(const ToolMouseEvent& e) override;
  void MouseMove(const ToolMouseEvent& e) override;
  void MouseUp(const ToolMouseEvent& e) override;

  int ColCount() const { return static_cast<int>(columns_.size()); }
  // Fewer columns drop the surplus from the end, more are appended with defaults;
  // the count is kept within 0..kGridMaxCols.
  void SetColCount(int n);
  TptGridColumn& Columns(int i) { return columns_.at(static_cast<size_t>(i)); }
  const TptGridColumn& Columns(int i) const { return columns_.at(static_cast<size_t>(i)); }
  // The column being resized, -1 when none.
  int SizingColumn() const { return sizingCol_; }

  int RowCount = tpldef::kGridRowCount;
  QString Grid;
  bool ShowHead = tpldef::kGridShowHead == 1;
  TToolFont HeadFont;
  bool Fullnull = false;
  bool ShowSum = false;
  QString SumText = QString::fromUtf8(tpldef::kGridSumText);
  bool ShowTotal = false;
  QString TotalText = QString::fromUtf8(tpldef::kGridTotalText);
  int SumCol = tpldef::kGridSumCol;
  bool ShowDaxie = false;
  QString DaxieText;
  int GridHeadRow = 0;
  int GridHeadHeight = 0;  // millimetres
  double pixel = 0;

 private:
  std::vector<TptGridColumn> columns_;
  int sizingCol_ = -1;
  double sizingStartWidthPx_ = 0;
};

// A new item of a kind (none for ttNone).
std::unique_ptr<TCustomTool> CreateTool(TToolType type);
