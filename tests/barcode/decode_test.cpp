// Barcode pictures read back by an outside reader (zbarimg), the way a scanner at the
// till reads a printed label: every symbology zbar reads scans to exactly the line
// printed under its bars.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "printlib/barcode/TFlatBarcode.h"
#include "barcode_read.h"
#include "test_tools.h"

namespace {

using T = TFlatColeType;

// The picture the component draws, on a white quiet zone wide enough for any reader.
QImage Label(T type, const QString& text, bool checksum) {
  TFlatBarcode bc;
  bc.SetCodeType(type);
  bc.SetModul(2);
  bc.SetLineHeight(60);
  bc.SetChecksum(checksum);
  bc.SetText(text);
  QImage bars;
  bc.DrawMap(bars);
  QImage label(bars.width() + 80, bars.height() + 40, QImage::Format_RGB32);
  label.fill(Qt::white);
  QPainter(&label).drawImage(40, 20, bars);
  return label;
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
    EXPECT_EQ(flatbarcode::PrepareText(c.type, value, c.checksum).Shown, testtools::Line(c));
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
    EXPECT_EQ(flatbarcode::PrepareText(T::Code25IL, text, false).Shown, expected);
  }
}

}  // namespace
