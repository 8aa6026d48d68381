
// Filtering, check digits, widths, the Code 93 error and the picture of TFlatBarcode.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>
#include <vector>

#include "printlib/barcode/TFlatBarcode.h"
#include "qt_text.h"
#include "test_tools.h"

// Readable failures.

namespace {

using T = TFlatColeType;
using flatbarcode::FilterText;

struct FilterCase {
  T type;
  const char* text;
  const char* filtered;
};

TEST(BarcodeFilter, TextChecksAndPadding) {
  const FilterCase cases[] = {
      {T::EAN13, "01234567", "0123456700000"},       // padded to twelve, check 0
      {T::EAN13, "4006381333931", "4006381333931"},  // a valid number keeps its check
      {T::EAN13, "4006381333932", "4006381333931"},  // a wrong check is replaced
      {T::EAN13, "978-0-201-37962-4 x", "9780201379624"},
      {T::EAN8, "9638507", "96385074"},
      {T::EAN8, "963850741234", "96385074"},  // more than n + 1 digits: the first n
      {T::UPC_A, "03600029145", "036000291452"},
      {T::UPC_EODD, "123456", "1234565"},  // 0 123456 -> 01234500006, check 5
      {T::UPC_EVEN, "123456", "1234562"},  // 1 123456 -> 11234500006, check 2
      {T::UPC_EODD, "", "0000000"},
      {T::UPC_S2, "34", "349"},        // (9 * 3 + 3 * 4) mod 10
      {T::UPC_S5, "52495", "524951"},  // (3 * (5 + 4 + 5) + 9 * (2 + 9)) mod 10
      {T::Codabar, "a12b", "A12B"},
      {T::Codabar, "c$1+2 D/:.-", "$1+2/:.-"},
      {T::Code39, "abc-1", "ABC-1"},
      {T::Code93, "code 93", "CODE 93"},
      {T::Code39Ext, "a$\x7f", "+A/D%T"},
      {T::Code39Ext, "t\xc3\xa9", "+T"},  // characters above 127 are dropped
      {T::Code93Ext, "a$\x01/", "}A$[A/"},
      {T::Code128A, "abc\xe4\xb8\xad", "abc\xe4\xb8\xad"},  // unchanged
      {T::Code25IL, "12345", "12345"},
      {T::Code128C, "a1b2c3", "123"},
      {T::EAN128A, "AB12", "12"},
      {T::CodeMSI, "\xef\xbc\x91" "7", "7"},  // full-width digits are not digits
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(FilterText(c.type, QString::fromUtf8(c.text)), QString::fromUtf8(c.filtered))
        << flatbarcode::CodeTypeName(c.type).toStdString() << " " << c.text;
}

TEST(BarcodeFilter, CheckDigitHelpers) {
  EXPECT_EQ(flatbarcode::Gs1CheckDigit(QStringLiteral("400638133393")), 1);
  EXPECT_EQ(flatbarcode::ExpandUpcE(0, QStringLiteral("123453")), QStringLiteral("01230000045"));
  EXPECT_EQ(flatbarcode::ExpandUpcE(0, QStringLiteral("123454")), QStringLiteral("01234000005"));
  EXPECT_EQ(flatbarcode::ExpandUpcE(1, QStringLiteral("123457")), QStringLiteral("11234500007"));
}

std::vector<TBarElement> Pattern(T t, const QString& text, bool checksum = false) {
  TBarPattern p;
  QString error;
  EXPECT_TRUE(flatbarcode::BuildPattern(t, FilterText(t, text), checksum, &p, &error));
  return p;
}

int Bars(const std::vector<TBarElement>& p) {
  int n = 0;
  for (const TBarElement& e : p) n += e.kind != TBarKind::Space;
  return n;
}

TEST(BarcodePattern, LengthsFollowTheText) {
  // Code 128 C of 1..5: start, 01, 23, 45, check, stop.
  EXPECT_EQ(Pattern(T::Code128C, "12345").size(), 5u * 6 + 7);
  // Code 39: start, five characters, stop; the check character adds one more.
  EXPECT_EQ(Bars(Pattern(T::Code39, "abc-1")), 7 * 5);
  EXPECT_EQ(Bars(Pattern(T::Code39, "abc-1", true)), 8 * 5);
  // Codabar a12b: start A, A, 1, 2, B, stop B.
  EXPECT_EQ(Bars(Pattern(T::Codabar, "a12b")), 6 * 4);
  // Interleaved 2 of 5 of 1..5 encodes 01, 23 and 45: start 2 bars, 3 pairs of 5, stop 2.
  EXPECT_EQ(Bars(Pattern(T::Code25IL, "12345")), 2 + 15 + 2);
  EXPECT_EQ(Pattern(T::Code25IL, "12345"), Pattern(T::Code25IL, "012345"));
  // GS1-128 with the extra digit: 1234 + 0 (s = 1 + 6 + 3 + 12 = 22 -> 8) is 12348,
  // evened to 012348: start, FNC1, three pairs, check, stop.
  EXPECT_EQ(Pattern(T::EAN128C, "1234", true).size(), 6u * 6 + 7);
  EXPECT_EQ(Pattern(T::EAN128C, "1234", false).size(), 5u * 6 + 7);
  // Empty text: frame only.
  EXPECT_EQ(Bars(Pattern(T::Code39, "")), 2 * 5);
  EXPECT_EQ(Pattern(T::Code128B, "").size(), 2u * 6 + 7);
  // POSTNET: frame bars around five bars per digit, two of them tall.
  const auto post = Pattern(T::PostNet, "12");
  EXPECT_EQ(Bars(post), 2 + 10);
  int tall = 0;
  for (const TBarElement& e : post) tall += e.kind == TBarKind::Bar;
  EXPECT_EQ(tall, 2 + 4);
}

TEST(BarcodePattern, Code128OutsideTheSetIsSpace) {
  EXPECT_EQ(Pattern(T::Code128A, QStringLiteral("a\u4e2d")), Pattern(T::Code128A, QStringLiteral("  ")));
  EXPECT_EQ(Pattern(T::Code128B, QStringLiteral("\t")), Pattern(T::Code128B, QStringLiteral(" ")));
}

TEST(BarcodePattern, UnfilteredTextStaysInBounds) {
  // Text that never went through the filter must still give a well-formed symbol:
  // every element a known kind of width class 1..4, a refusal only where the kind can
  // refuse (Code 93, with its message and nothing half built), and for the kinds that
  // take digits alone the same symbol as the filtered text.
  const auto wellFormed = [](const TBarPattern& p) {
    for (const TBarElement& e : p)
      if (e.kind > TBarKind::ShortBar || e.cls < 1 || e.cls > 4) return false;
    return true;
  };
  const std::set<T> textKinds{T::Code39,  T::Code39Ext, T::Code128A, T::Code128B,
                              T::Code93,  T::Code93Ext, T::Codabar};
  for (const QString& text : {QStringLiteral("x9\u4e2d"), QString(), QStringLiteral("\u0000\uffff7")}) {
    for (int t = 0; t < kFlatColeTypeCount; ++t) {
      SCOPED_TRACE(flatbarcode::CodeTypeName(T(t)).toStdString() + " " + text.toStdString());
      for (const bool checksum : {true, false}) {
        TBarPattern p{TBarElement{TBarKind::Bar, 9}};
        QString error;
        const bool built = flatbarcode::BuildPattern(T(t), text, checksum, &p, &error);
        if (built) {
          EXPECT_FALSE(p.empty());
          EXPECT_TRUE(error.isEmpty());
          EXPECT_TRUE(wellFormed(p));
        } else {
          EXPECT_TRUE(T(t) == T::Code93 || T(t) == T::Code93Ext);
          EXPECT_TRUE(p.empty());
          EXPECT_FALSE(error.isEmpty());
        }
        if (textKinds.count(T(t))) continue;
        TBarPattern filtered;
        ASSERT_TRUE(flatbarcode::BuildPattern(T(t), FilterText(T(t), text), checksum, &filtered, &error));
        EXPECT_EQ(p, filtered);
      }
    }
  }
}

struct ModuleCase {
  T type;
  int modul;
  double ratio;
  std::array<int, 4> widths;
};

TEST(BarcodeModules, RatioForcedPerSymbology) {
  const ModuleCase cases[] = {
      {T::EAN13, 2, 3.0, {2, 4, 6, 8}},     // forced to 2.0
      {T::Code39, 1, 2.7, {1, 2, 3, 4}},    // forced to 2.0
      {T::Code25Mx, 2, 2.0, {2, 4, 6, 8}},  // raised to 2.25, Round(4.5) = 4
      {T::Code25Mx, 1, 5.0, {1, 3, 4, 6}},  // lowered to 3.0
      {T::Code25Mx, 3, 2.5, {3, 8, 12, 16}},  // Round(7.5) = 8
      {T::Code128B, 1, 2.5, {1, 2, 3, 4}},  // unchanged ratio, Round(2.5) = 2
      {T::Code93, 1, 3.5, {1, 4, 6, 8}},    // Round(3.5) = 4
      {T::CodeMSI, 3, 2.5, {3, 8, 12, 16}},
      {T::PostNet, 5, 2.0, {5, 10, 15, 20}},
  };
  for (const ModuleCase& c : cases)
    EXPECT_EQ(flatbarcode::MakeModules(c.type, c.modul, c.ratio), c.widths)
        << flatbarcode::CodeTypeName(c.type).toStdString() << " " << c.modul << " " << c.ratio;
}

TEST(BarcodeModules, ModulSetterAndTemplateClamp) {
  TFlatBarcode bc;
  EXPECT_TRUE(bc.SetModul(2));
  EXPECT_FALSE(bc.SetModul(0));
  EXPECT_FALSE(bc.SetModul(50));
  EXPECT_EQ(bc.Modul(), 2);
  EXPECT_TRUE(bc.SetModul(49));
  EXPECT_EQ(flatbarcode::ClampTemplateModul(0), 1);
  EXPECT_EQ(flatbarcode::ClampTemplateModul(-7), 1);
  EXPECT_EQ(flatbarcode::ClampTemplateModul(4), 4);
  EXPECT_EQ(flatbarcode::ClampTemplateModul(2147483648LL), 9);
}

TEST(BarcodeNames, OrdinalsAndNames) {
  EXPECT_EQ(int(T::Code25IL), 0);
  EXPECT_EQ(int(T::Code93), 8);
  EXPECT_EQ(int(T::EAN13), 14);
  EXPECT_EQ(int(T::UPC_S5), 22);
  EXPECT_STREQ(TBCData[int(T::Code25IL)].Name, "Code InterLeaved 2.5");
  EXPECT_STREQ(TBCData[int(T::UPC_S2)].Name, "UPC-Supp2");
  TFlatColeType t{};
  ASSERT_TRUE(flatbarcode::CodeTypeFromName(QStringLiteral("Code128B"), &t));
  EXPECT_EQ(t, T::Code128B);
  EXPECT_FALSE(flatbarcode::CodeTypeFromName(QStringLiteral("Code 128B"), &t));
  TFlatBarcode bc;
  EXPECT_EQ(bc.BarCode(), QStringLiteral("EAN-13"));
  EXPECT_FALSE(bc.SetCodeTypeOrdinal(30));
  EXPECT_FALSE(bc.SetCodeTypeOrdinal(-1));
  EXPECT_EQ(bc.CodeType(), T::EAN13);
  EXPECT_TRUE(bc.SetCodeTypeOrdinal(7));
  EXPECT_EQ(bc.BarCode(), QStringLiteral("Code 128C"));
}

// ---- Code 93 error ------------------------------------------------------------------

TEST(BarcodeCode93, BadCharacterDrawsPlaceholderAndReportsOnce) {
  TFlatBarcode::ResetReportedErrors();
  QStringList reported;
  TFlatBarcode::SetErrorReporter([&](const QString& m) { reported << m; });

  for (int paint = 0; paint < 3; ++paint) {
    // The item makes a new control for every paint.
    TFlatBarcode bc;
    bc.SetAutoSize(false);
    bc.SetCodeType(T::Code93);
    bc.SetText(QStringLiteral("ab!c"));
    QImage img;
    bc.DrawMap(img);
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(bc.LastError(), QStringLiteral("TFlatBarcode:Code93 bad Data <AB!C>"));
  }
  ASSERT_EQ(reported.size(), 1);
  EXPECT_EQ(reported[0], QStringLiteral("TFlatBarcode:Code93 bad Data <AB!C>"));

  // Another bad text is a new report; a good one none.
  TFlatBarcode bc;
  bc.SetCodeType(T::Code93);
  bc.SetText(QStringLiteral("\u4e2d"));
  QImage img;
  bc.DrawMap(img);
  bc.SetCodeType(T::Code93Ext);  // Full ASCII drops what it cannot take
  bc.DrawMap(img);
  EXPECT_TRUE(bc.LastError().isEmpty());
  EXPECT_EQ(reported.size(), 2);
  TFlatBarcode::SetErrorReporter(nullptr);
}

// ---- picture --------------------------------------------------------------------------

// Columns of row y that hold the colour, as runs [start, end).
std::vector<std::pair<int, int>> Runs(const QImage& img, int y, QRgb colour) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < img.width(); ++x) {
    if ((img.pixel(x, y) & RGB_MASK) != (colour & RGB_MASK)) continue;
    if (!runs.empty() && runs.back().second == x)
      ++runs.back().second;
    else
      runs.push_back({x, x + 1});
  }
  return runs;
}

bool RowIs(const QImage& img, int y, QRgb colour) {
  for (int x = 0; x < img.width(); ++x)
    if ((img.pixel(x, y) & RGB_MASK) != (colour & RGB_MASK)) return false;
  return true;
}

struct Metrics {
  int w1, t;
};
Metrics FontMetrics(const QFont& f) {
  QFont font = f;
  font.setStyleStrategy(QFont::NoAntialias);
  QImage probe(1, 1, QImage::Format_RGB32);
  QFontMetrics fm(font, &probe);
  return {fm.horizontalAdvance(QLatin1Char('1')), fm.height()};
}

TEST(BarcodePicture, Ean13Layout) {
  TFlatBarcode bc;  // defaults: EAN-13 of "01234567", Modul 1, 35 + 5, border 5
  const QImage img = bc.BuildBarcodeBitmap();
  const Metrics m = FontMetrics(bc.Font());
  const int lead = 2 * m.w1 + 5 / 2;
  EXPECT_EQ(img.width(), lead + 95 + lead);
  EXPECT_EQ(img.height(), 5 + 35 + m.t / 2);
  for (int y = 0; y < 5; ++y) EXPECT_TRUE(RowIs(img, y, 0xffffffu)) << y;
  // At the top of the bars: 30 bars, the first (the guard) at x0 = lead.
  const auto top = Runs(img, 5, 0xff000000u);
  ASSERT_EQ(top.size(), 30u);
  EXPECT_EQ(top.front().first, lead);
  EXPECT_EQ(top.back().second, lead + 95);
  // Lower down the digit boxes cover the halves; guards stay long.
  const auto low = Runs(img, 5 + 35 - 1, 0xff000000u);
  bool guardSeen = false;
  for (auto [a, b] : low) guardSeen |= a == lead;
  EXPECT_TRUE(guardSeen);
  EXPECT_EQ((img.pixel(lead + 3 + 1, 5 + 35 - m.t / 2) & RGB_MASK), 0xffffffu & RGB_MASK);
  EXPECT_TRUE(bc.AutoSize());
  QImage out;
  bc.DrawMap(out);
  EXPECT_EQ(bc.Width(), img.width());
  EXPECT_EQ(bc.Height(), img.height());
}

TEST(BarcodePicture, OtherKindsWithAndWithoutText) {
  TFlatBarcode bc;
  bc.SetCodeType(T::Code128B);
  bc.SetText(QStringLiteral("A"));
  bc.SetModul(2);
  const Metrics m = FontMetrics(bc.Font());
  // start, A, check, stop = 3 * 11 + 13 modules
  const int bars = (3 * 11 + 13) * 2;
  QImage img = bc.BuildBarcodeBitmap();
  EXPECT_EQ(img.width(), 5 + bars + 5);
  EXPECT_EQ(img.height(), 40 + m.t);
  const auto top = Runs(img, 5, 0xff000000u);
  EXPECT_EQ(top.front().first, 5);
  EXPECT_EQ(top.back().second, 5 + bars);
  // The text sits below the bars, centred.
  const auto text = Runs(img, 40 + m.t / 2, 0xff000000u);
  ASSERT_FALSE(text.empty());
  EXPECT_NEAR((text.front().first + text.back().second) / 2.0, img.width() / 2.0, m.w1 + 1);

  bc.SetShowText(false);
  img = bc.BuildBarcodeBitmap();
  EXPECT_EQ(img.width(), 5 + bars + 5);
  EXPECT_EQ(img.height(), 40);
  // The bottom band of LineTop rows is background again.
  EXPECT_FALSE(RowIs(img, 34, 0xffffffffu));
  for (int y = 35; y < 40; ++y) EXPECT_TRUE(RowIs(img, y, 0xffffffffu)) << y;
}

TEST(BarcodePicture, PostNetShortBarsStandOnTheBaseline) {
  TFlatBarcode bc;
  bc.SetCodeType(T::PostNet);
  bc.SetText(QStringLiteral("1"));  // 00011: three short, two tall
  bc.SetShowText(true);
  const QImage img = bc.BuildBarcodeBitmap();
  const int h0 = 40, shortH = h0 * 2 / 5;
  EXPECT_EQ(Runs(img, 5, 0xff000000u).size(), 2u + 2u);                 // tall ones
  EXPECT_EQ(Runs(img, h0 - shortH, 0xff000000u).size(), 2u + 5u);       // all
  EXPECT_EQ(Runs(img, h0 - shortH - 1, 0xff000000u).size(), 2u + 2u);
  EXPECT_EQ(Runs(img, h0 - 1, 0xff000000u).size(), 2u + 5u);
}

TEST(BarcodePicture, RotationsKeepEveryPixel) {
  QImage src(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.setPixel(x, y, qRgb(x * 50, y * 50, 7));
  const QImage r90 = flatbarcode::RotateImage(src, TFlatRotation::ra090);
  const QImage r180 = flatbarcode::RotateImage(src, TFlatRotation::ra180);
  const QImage r270 = flatbarcode::RotateImage(src, TFlatRotation::ra270);
  ASSERT_EQ(r90.size(), QSize(2, 3));
  ASSERT_EQ(r180.size(), QSize(3, 2));
  ASSERT_EQ(r270.size(), QSize(2, 3));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(r90.pixel(y, 3 - 1 - x), src.pixel(x, y));
      EXPECT_EQ(r180.pixel(3 - 1 - x, 2 - 1 - y), src.pixel(x, y));
      EXPECT_EQ(r270.pixel(2 - 1 - y, x), src.pixel(x, y));
    }

  TFlatBarcode bc;
  const QImage plain = bc.BuildBarcodeBitmap();
  bc.SetRotate(TFlatRotation::ra270);
  QImage turned;
  bc.DrawMap(turned);
  EXPECT_EQ(turned.size(), plain.size().transposed());
  EXPECT_EQ(turned, flatbarcode::RotateImage(plain, TFlatRotation::ra270));
}

TEST(BarcodePicture, TransparentAndDrawIntoRect) {
  TFlatBarcode bc;
  bc.SetAutoSize(false);
  bc.SetCodeType(T::Code39);
  bc.SetText(QStringLiteral("A"));
  bc.SetShowText(false);
  bc.SetColor(QColor(0, 0, 255));
  bc.SetLineColor(QColor(255, 0, 0));
  bc.SetTransparent(true);
  QImage pic;
  bc.DrawMap(pic);
  EXPECT_EQ(bc.Width(), 100);  // no AutoSize: the control keeps its size
  EXPECT_EQ(qAlpha(pic.pixel(0, 0)), 0);
  EXPECT_EQ(pic.pixel(5, 5), qRgb(255, 0, 0));  // start bar of "*"

  // Stretched into a rectangle of a page that is green underneath: the background
  // stays green, the bars are red, nothing is smoothed into a mixed colour.
  QImage page(400, 200, QImage::Format_RGB32);
  page.fill(QColor(0, 255, 0));
  {
    QPainter p(&page);
    bc.Draw(p, QRectF(100, 50, pic.width() * 2, pic.height() * 2));
  }
  EXPECT_EQ(page.pixel(99, 60), qRgb(0, 255, 0));
  EXPECT_EQ(page.pixel(100 + 2 * 5, 50 + 2 * 5), qRgb(255, 0, 0));
  EXPECT_EQ(page.pixel(100, 52), qRgb(0, 255, 0));
  for (int x = 100; x < 100 + pic.width() * 2; ++x) {
    const QRgb c = page.pixel(x, 60);
    EXPECT_TRUE(c == qRgb(0, 255, 0) || c == qRgb(255, 0, 0)) << x;
  }
}

// Drawn as shapes, the barcode on a picture looks as the bitmap stretched without
// smoothing; only the digits differ, being written at the target's own resolution.
TEST(BarcodeShapes, BarsMatchTheStretchedBitmapInEveryTurn) {
  for (const TFlatRotation turn :
       {TFlatRotation::raNone, TFlatRotation::ra090, TFlatRotation::ra180, TFlatRotation::ra270}) {
    SCOPED_TRACE(int(turn));
    TFlatBarcode bc;
    bc.SetCodeType(T::Code128B);
    bc.SetText(QStringLiteral("TARVEX-42"));
    bc.SetShowText(false);
    bc.SetRotate(turn);
    QImage bitmap;
    bc.DrawMap(bitmap);
    const QSize target = bitmap.size() * 3;
    QImage drawn(target, QImage::Format_RGB32);
    drawn.fill(Qt::green);
    {
      QPainter p(&drawn);
      bc.Draw(p, QRectF(QPointF(0, 0), target));
    }
    EXPECT_EQ(drawn, bitmap.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(
                         QImage::Format_RGB32));
  }
}

// The digits of an EAN stand in gaps cut into the bars: on a transparent barcode the
// gaps show what lies beneath, like the bitmap's cleared background did.
TEST(BarcodeShapes, TransparentEanGapsShowThePage) {
  TFlatBarcode bc;
  bc.SetText(QStringLiteral("690123456789"));
  bc.SetTransparent(true);
  QImage bitmap;
  bc.DrawMap(bitmap);
  QImage page(bitmap.size(), QImage::Format_RGB32);
  page.fill(Qt::green);
  {
    QPainter p(&page);
    bc.Draw(p, QRectF(QPointF(0, 0), bitmap.size()));
  }
  const Metrics m = FontMetrics(bc.Font());
  const int lead = 2 * m.w1 + 5 / 2;
  // Just under the tops of the digit gaps, in the left half: bars and page only.
  const int y = 5 + 35 - m.t / 2;
  int green = 0;
  for (int x = lead + 3; x < bitmap.width() / 2 - 2; ++x) {
    const QRgb c = page.pixel(x, y);
    EXPECT_NE(c, qRgb(255, 255, 255)) << x;
    green += c == qRgb(0, 255, 0);
  }
  EXPECT_GT(green, 0);
  // Bars above the gaps are there.
  EXPECT_FALSE(Runs(page, 10, 0xff000000u).empty());
}

// A PDF holds the bars as paths and the digits as text, no picture.
TEST(BarcodeShapes, PdfHoldsVectorsAndText) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("code.pdf"));
  {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QSizeF(60, 30), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    QPainter p(&pdf);
    TFlatBarcode bc;
    bc.SetAutoSize(false);
    bc.SetText(QStringLiteral("6901234567892"));
    bc.Draw(p, QRectF(50, 50, 600, 250));
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("/Subtype /Image"));
  SKIP_WITHOUT_TOOL("pdftotext");
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified().remove(QLatin1Char(' '));
  EXPECT_EQ(out, QStringLiteral("6901234567892"));
}

TEST(BarcodePicture, SettersRepaintAsTold) {
  TFlatBarcode bc;
  int repaints = 0;
  bc.OnChange = [&] { ++repaints; };
  bc.SetText(bc.Text());          // same value: no repaint
  bc.SetRotate(TFlatRotation::raNone);
  EXPECT_EQ(repaints, 0);
  bc.SetText(QStringLiteral("9"));
  bc.SetShowText(true);           // always repaints
  bc.SetModul(0);                 // refused
  EXPECT_EQ(repaints, 2);
}

TEST(BarcodePicture, OversizedTextGetsPlaceholder) {
  TFlatBarcode bc;
  bc.SetCodeType(T::Code128B);
  bc.SetModul(49);
  bc.SetText(QString(200, QLatin1Char('x')));
  QImage img;
  bc.DrawMap(img);
  EXPECT_FALSE(img.isNull());
  EXPECT_LT(img.width(), 1000);
  EXPECT_FALSE(bc.LastError().isEmpty());
}

}  // namespace
