#pragma once
// One drawing path for every device. Each item kind has one drawing function that
// takes the painter, the target's pixels per millimetre across and down, a scale and a
// mode, and draws the item's box given in millimetres. The designer draws through it
// in design mode and adds its outline and handles as an overlay; preview pages,
// picture copies, PDF and the printer draw the same functions.
#include <QRectF>
#include <QString>
#include <vector>

#include "printlib/barcode/barcode_encode.h"
#include "printlib/model/tools.h"

class QPainter;

enum class TRenderMode { Design, Preview, Print };

struct TRenderTarget {
  double PxPerMmX = 96.0 / 25.4;
  double PxPerMmY = 96.0 / 25.4;
  double Scale = 1.0;
  TRenderMode Mode = TRenderMode::Print;

  // A target of dpiX x dpiY dots per inch.
  static TRenderTarget AtDpi(double dpiX, double dpiY, double scale, TRenderMode mode);
  double MmToX(double mm) const { return mm * PxPerMmX * Scale; }
  double MmToY(double mm) const { return mm * PxPerMmY * Scale; }
  // Fonts are sized for this many dots per inch down.
  double DpiY() const { return PxPerMmY * 25.4; }
};

// The item's box on the target, in target pixels from the label cell's top left.
QRectF ItemBoxOnTarget(const TCustomTool& item, const TRenderTarget& target);

// Draws the item into its box on the target (ItemBoxOnTarget).
void DrawItem(QPainter& p, const TCustomTool& item, const TRenderTarget& target);
// Draws the item into a box given in target pixels; the kind decides the function.
void DrawItemInBox(QPainter& p, const TCustomTool& item, const QRectF& box, const TRenderTarget& target);

void DrawTextItem(QPainter& p, const TptCustomText& item, const QRectF& box, const TRenderTarget& target);
// The same showing AText (a page's data, sum or date) in place of the caption.
void DrawTextItem(QPainter& p, const TptCustomText& item, const QRectF& box, const TRenderTarget& target,
                  const QString& AText);
void DrawBarCodeItem(QPainter& p, const TptBarCode& item, const QRectF& box, const TRenderTarget& target);
// The bars of AText turned by ARotation; an empty text in display mode 1 (one data row
// per label) leaves only the box and frame.
// APrepared: AText made ready beforehand (may be null).
void DrawBarCodeItem(QPainter& p, const TptBarCode& item, const QRectF& box, const TRenderTarget& target,
                     const QString& AText, TRotation ARotation,
                     const flatbarcode::TPreparedBarcode* APrepared = nullptr);
// The background and frame every kind starts with, and nothing else.
void DrawItemFrame(QPainter& p, const TCustomTool& item, const QRectF& box, const TRenderTarget& target);
void DrawShapeItem(QPainter& p, const TptShape& item, const QRectF& box, const TRenderTarget& target);
void DrawImageItem(QPainter& p, const TptImage& item, const QRectF& box, const TRenderTarget& target);
// The picture turned by quarter turns counter-clockwise, at size (turned; at most the
// turned picture's own), with transparent the colour of the turned picture's
// bottom-left pixel left out. Made once and kept for the next call that asks the same
// of the same picture.
QImage PreparedPicture(const QImage& src, int quarterTurns, bool transparent, const QSize& size);
void DrawGridItem(QPainter& p, const TptGrid& item, const QRectF& box, const TRenderTarget& target);

// One band of a table on a page: the texts of its columns (none for a filler row).
struct TGridBand {
  enum class Kind { Header, Data, Subtotal, Total, Filler };
  Kind kind = Kind::Data;
  std::vector<QString> texts;
};
// A table on a page: header rows take the header height, the others share the rest of
// the box's height over RowCount; drawing ends after the last band. A non-empty
// AUpperTotal is written over the total row from the first column on, in a white box.
void DrawGridBands(QPainter& p, const TptGrid& item, const QRectF& box, const TRenderTarget& target,
                   const std::vector<TGridBand>& bands, const QString& AUpperTotal);

// The designer's overlay for a selected item whose box is given in surface pixels:
// the eight handles in the 7-pixel margin around the box.
void DrawDesignOverlay(QPainter& p, const TCustomTool& item, const QRectF& box);

// The designer's control of an item: the item in design mode on its box inside the
// control rectangle (at the painter's origin), then the overlay.
void PaintDesignControl(QPainter& p, const TCustomTool& item);
