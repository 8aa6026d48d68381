// Barcode pictures read back by an outside reader (zbarimg), the way a scanner at the
// till reads a printed label.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "printlib/barcode/TFlatBarcode.h"
#include "test_tools.h"

namespace {

// The picture the component draws, on a white quiet zone wide enough for any reader.
QImage Label(TFlatColeType type, const QString& text) {
  TFlatBarcode bc;
  bc.SetCodeType(type);
  bc.SetModul(2);
  bc.SetLineHeight(60);
  bc.SetText(text);
  QImage bars;
  bc.DrawMap(bars);
  QImage label(bars.width() + 80, bars.height() + 40, QImage::Format_RGB32);
  label.fill(Qt::white);
  QPainter(&label).drawImage(40, 20, bars);
  return label;
}

// What zbarimg reads from the picture with only the given symbology enabled, or the
// empty text when it reads nothing.
QString Decoded(const QImage& label, const char* symbology) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("label.png"));
  EXPECT_TRUE(label.save(path));
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"),
             {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
              QStringLiteral("-S%1.enable").arg(QLatin1String(symbology)),
              // zbar refuses interleaved codes under six digits unless told otherwise.
              QStringLiteral("-S%1.min-length=0").arg(QLatin1String(symbology)), path});
  EXPECT_TRUE(zbar.waitForFinished(20000));
  return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

// Interleaved 2 of 5 over every length from one digit to twelve: an odd count reads
// with the leading zero the symbol needs, an even count as typed, and the line under
// the bars keeps the user's own digits.
TEST(BarcodeDecode, InterleavedTwoOfFiveReadsAtEveryLength) {
  SKIP_WITHOUT_TOOL("zbarimg");
  const QString digits = QStringLiteral("123456789012");
  for (int n = 1; n <= digits.size(); ++n) {
    const QString text = digits.left(n);
    SCOPED_TRACE(text.toStdString());
    const QString expected = n % 2 ? QLatin1Char('0') + text : text;
    EXPECT_EQ(Decoded(Label(TFlatColeType::Code25IL, text), "i25"), expected);
    EXPECT_EQ(flatbarcode::FilterText(TFlatColeType::Code25IL, text), text);
  }
}

}  // namespace
