// Barcode pictures read back by an outside reader (zbarimg), the way a scanner at the
// till reads a printed label: every symbology zbar reads scans to exactly the line
// printed under its bars.
#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QProcess>
#include <QTemporaryDir>

#include "printlib/barcode/TFlatBarcode.h"
#include "barcode_read.h"
#include "test_tools.h"

namespace {

using T = TFlatColeType;

// The barcode both readings below are made from: wide bars, tall enough for any reader.
void MakeBarcode(TFlatBarcode& bc, T type, const QString& text, bool checksum) {
  bc.SetCodeType(type);
  bc.SetModul(2);
  bc.SetLineHeight(60);
  bc.SetChecksum(checksum);
  bc.SetText(text);
}

// The picture the component draws, on a white quiet zone wide enough for any reader.
QImage Label(T type, const QString& text, bool checksum) {
  TFlatBarcode bc;
  MakeBarcode(bc, type, text, checksum);
  QImage bars;
  bc.DrawMap(bars);
  QImage label(bars.width() + 80, bars.height() + 40, QImage::Format_RGB32);
  label.fill(Qt::white);
  QPainter(&label).drawImage(40, 20, bars);
  return label;
}

// A device that keeps the texts painted on it, in the order painted, and nothing else.
class LineRecorder : public QPaintDevice {
 public:
  QStringList texts;
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight:
        return 4000;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      default:
        return 1000;
    }
  }

 private:
  struct Engine : QPaintEngine {
    QStringList* out;
    explicit Engine(QStringList* texts) : QPaintEngine(AllFeatures), out(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { *out << item.text(); }
    Type type() const override { return User; }
  };
  mutable Engine engine_{&texts};
};

// The line under the bars as the barcode paints it: its texts, left to right.
QString PaintedLine(T type, const QString& text, bool checksum) {
  TFlatBarcode bc;
  MakeBarcode(bc, type, text, checksum);
  LineRecorder device;
  {
    QPainter p(&device);
    bc.Draw(p, QRectF(0, 0, 1000, 200));
  }
  return device.texts.join(QString());
}

QString Decoded(const QImage& label, const char* symbologies) {
  return testtools::ZbarRead(label, QString::fromLatin1(symbologies));
}

TEST(BarcodeDecode, EverySymbologyScansToTheLineUnderItsBars) {
  SKIP_WITHOUT_TOOL("zbarimg");
  for (const testtools::ReadableBarcode& c : testtools::kReadableBarcodes) {
    SCOPED_TRACE(flatbarcode::CodeTypeName(c.type).toStdString() + " " + c.value);
    const QString value = QString::fromUtf8(c.value);
    EXPECT_EQ(Decoded(Label(c.type, value, c.checksum), c.zbar), QString::fromUtf8(c.read));
    EXPECT_EQ(PaintedLine(c.type, value, c.checksum), testtools::Line(c));
  }
}

// Interleaved 2 of 5 over every length from one digit to twelve: an odd count reads
// with the leading zero the symbol needs, and the line under the bars shows it.
TEST(BarcodeDecode, InterleavedTwoOfFiveReadsAtEveryLength) {
  SKIP_WITHOUT_TOOL("zbarimg");
  const QString digits = QStringLiteral("123456789012");
  for (int n = 1; n <= digits.size(); ++n) {
    const QString text = digits.left(n);
    SCOPED_TRACE(text.toStdString());
    const QString expected = n % 2 ? QLatin1Char('0') + text : text;
    EXPECT_EQ(Decoded(Label(T::Code25IL, text, false), "i25"), expected);
    EXPECT_EQ(PaintedLine(T::Code25IL, text, false), expected);
  }
}

}  // namespace
