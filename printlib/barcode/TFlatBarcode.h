#pragma once
// The barcode picture maker used by the barcode item, the preview and the printer.
//
// Drawing a barcode into a rectangle (what the barcode item and the page renderer do):
//
//   TFlatBarcode bc;                       // one per paint is fine, it is cheap
//   bc.SetAutoSize(false);
//   bc.SetText(item.Caption);              // the resolved text
//   bc.SetCodeType(t);                     // or SetCodeTypeOrdinal(item.BarType)
//   bc.SetChecksum(item.BarCheck);
//   bc.SetModul(item.Modul);               // 1..49, other values are refused
//   bc.SetRotate(TFlatRotation(angle));    // 0..3, same order as the item's rotation
//   bc.SetShowText(item.ShowText);
//   bc.SetFont(itemFont);                  // the human-readable text's font
//   bc.SetFontColor(itemFontColor);
//   bc.SetLineColor(item.LineColor);
//   bc.SetColor(brushColor);
//   bc.SetTransparent(item.Transparent);
//   bc.Draw(painter, targetRect);          // stretched into targetRect
//
// The picture is laid out in its own pixels (Modul pixels per narrow element,
// LineHeight pixels of bar) and then stretched over targetRect, the bars drawn as
// rectangles and the digits as text. The caller's scale
// (view zoom, printer resolution) therefore only enters through targetRect: compute
// the rectangle in the painter's device coordinates at that scale and hand it over;
// nothing else has to be scaled. Draw and DrawMap never throw. A value the symbology
// cannot take as it stands draws a framed cross in place of the bars and is reported
// once per message through the error reporter (see SetErrorReporter), not on every
// repaint; an empty value draws nothing.
#include "barcode_encode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;
class QFontMetrics;

class TFlatBarcode {
 public:
  TFlatBarcode();

  // Data and symbology.
  QString Text() const { return text_; }
  void SetText(const QString& v);
  TFlatColeType CodeType() const { return codeType_; }
  void SetCodeType(TFlatColeType v);
  // Takes an ordinal as templates store it; false (and no change) outside 0..22.
  bool SetCodeTypeOrdinal(long long ordinal);
  // The display name of the symbology (TBCData).
  QString BarCode() const;

  // Widths. Modul accepts 1..49 only (false and no change otherwise).
  int Modul() const { return modul_; }
  bool SetModul(int v);
  double Ratio() const { return ratio_; }
  void SetRatio(double v);

  // Vertical layout and margins in picture pixels.
  int LineHeight() const { return lineHeight_; }
  void SetLineHeight(int v);
  std::uint8_t LineTop() const { return lineTop_; }
  void SetLineTop(std::uint8_t v);
  std::uint8_t BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(std::uint8_t v);

  // Look.
  QColor Color() const { return color_; }
  void SetColor(const QColor& v);
  QColor LineColor() const { return lineColor_; }
  void SetLineColor(const QColor& v);
  TFlatRotation Rotate() const { return rotate_; }
  void SetRotate(TFlatRotation v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Checksum() const { return checksum_; }
  void SetChecksum(bool v);
  bool ShowText() const { return showText_; }
  void SetShowText(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  QFont Font() const { return font_; }
  void SetFont(const QFont& v);
  // The colour of the human-readable text (a QFont carries none).
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& v);

  // The control's size (100 x 50 when new); AutoSize makes it the picture's size.
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int w, int h);

  // The value made ready beforehand (see flatbarcode::PrepareBarcode); used while it
  // matches Text, CodeType and Checksum, otherwise the value is prepared anew. Not
  // owned: it must outlive the drawing.
  void SetPrepared(const flatbarcode::TPreparedBarcode* prepared) { prepared_ = prepared; }

  // Called after every change that needs a repaint (a widget wrapper hooks update()).
  std::function<void()> OnChange;

  // Builds the picture into Bitmap(), applies AutoSize and Transparent, and copies it
  // into bmp. With Transparent the background colour becomes fully transparent.
  void DrawMap(QImage& bmp);
  // The picture stretched over target as shapes: the bars as filled rectangles, the
  // digits as text, so a PDF or printer gets them at its own resolution. A transparent
  // barcode leaves its background unpainted. Applies AutoSize like DrawMap.
  void Draw(QPainter& painter, const QRectF& target);
  // The control's own paint: the picture stretched over (0, 0, Width, Height).
  void Paint(QPainter& painter);

  // The last picture DrawMap made.
  const QImage& Bitmap() const { return bitmap_; }
  // Why the last picture holds no bars ("" when it encoded or had no value).
  QString LastError() const { return lastError_; }

  // Where encoding errors go (the library routes them to its message box); each
  // distinct message is reported once per process run until ResetReportedErrors().
  static void SetErrorReporter(std::function<void(const QString&)> reporter);
  static std::function<void(const QString&)> ErrorReporter();
  static void ResetReportedErrors();
  // Counts these messages as reported: a paint that meets them passes nothing on.
  // Returns those that were not reported before.
  static QStringList MarkReported(const QStringList& messages);

  // The picture before rotation and transparency, for tests and callers that lay it
  // out themselves.
  QImage BuildBarcodeBitmap();

 private:
  // The picture in its own pixels, before rotation: where the bars and the texts go.
  struct TLayout {
    struct Text {
      QPoint pos;  // baseline start
      QString text;
    };
    int width = 1;
    int height = 1;
    bool placeholder = false;
    QRect frame;  // the placeholder's crossed frame (none: null)
    std::vector<QRect> bars;
    std::vector<Text> texts;
    QFont font;
  };

  void Changed();
  // The crossed frame of a refused value, and the empty picture of no value.
  TLayout Placeholder() const;
  TLayout Blank() const;
  TLayout Refuse(const QString& message);
  TLayout MakeLayout();
  void LayOutBars(TLayout& l, const TBarPattern& pattern, const std::array<int, 4>& mods, int x0,
                  const QFontMetrics& fm, const QString& shown) const;
  void PaintLayout(QPainter& p, const TLayout& l, bool background) const;

  QString text_ = QStringLiteral("01234567");
  TFlatColeType codeType_ = TFlatColeType::EAN13;
  int modul_ = 1;
  double ratio_ = 2.0;
  int lineHeight_ = 35;
  std::uint8_t lineTop_ = 5;
  std::uint8_t borderWidth_ = 5;
  QColor color_ = Qt::white;
  QColor lineColor_ = Qt::black;
  TFlatRotation rotate_ = TFlatRotation::raNone;
  bool autoSize_ = true;
  bool checksum_ = false;
  bool showText_ = true;
  bool transparent_ = false;
  QFont font_;
  QColor fontColor_ = Qt::black;
  int width_ = 100;
  int height_ = 50;
  QImage bitmap_;
  QString lastError_;
  const flatbarcode::TPreparedBarcode* prepared_ = nullptr;
};

namespace flatbarcode {
// Turns a picture a quarter, half or three quarters: ra090 counter-clockwise,
// ra270 clockwise; every pixel is kept.
QImage RotateImage(const QImage& src, TFlatRotation r);
}  // namespace flatbarcode
