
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
#include <string_view>
#include <vector>

#include "printlib/barcode/TFlatBarcode.h"
#include "qt_text.h"
#include "test_tools.h"

// Readable failures.

namespace {

using T = TFlatColeType;
using flatbarcode::FilterText;

// What each symbology makes of a value: the characters in the bars, the line under
// them (what a reader reads back), or the one message that refuses the value.
struct TextCase {
  T type;
  const char* value;
  const char* encoded;
  const char* shown;     // "=": the encoded text
  const char* refusal;   // "": drawn
  bool checksum = false;
};

TEST(BarcodeText, EncodedShownOrRefused) {
  const TextCase cases[] = {
      // EAN/UPC: the data digits get their check digit, a right one is kept, anything
      // else is refused with the reason.
      {T::EAN13, "690123456001", "6901234560015", "=", ""},
      {T::EAN13, "6901234560015", "6901234560015", "=", ""},
      {T::EAN13, "6901234560016", "", "", "条码无法生成：EAN-13 的校验位应为 5，输入为 6901234560016"},
      {T::EAN13, "6901234", "", "", "条码无法生成：EAN-13 应为 12 位数字，或连同校验位 13 位，输入为 6901234"},
      {T::EAN13, "69012345600150", "", "", "条码无法生成：EAN-13 应为 12 位数字，或连同校验位 13 位，输入为 69012345600150"},
      {T::EAN13, "978-0-201-37962-4", "", "", "条码无法生成：EAN-13 不能编码字符“-”，输入为 978-0-201-37962-4"},
      {T::EAN13, "01234567", "", "", "条码无法生成：EAN-13 应为 12 位数字，或连同校验位 13 位，输入为 01234567"},
      {T::EAN8, "9638507", "96385074", "=", ""},
      {T::EAN8, "96385070", "", "", "条码无法生成：EAN-8 的校验位应为 4，输入为 96385070"},
      {T::UPC_A, "03600029145", "036000291452", "=", ""},
      {T::UPC_A, "036000291453", "", "", "条码无法生成：UPC-A 的校验位应为 2，输入为 036000291453"},
      // UPC-E reads as number system, six digits, check digit.
      {T::UPC_EODD, "123456", "1234565", "01234565", ""},  // 0 123456 -> 01234500006, check 5
      {T::UPC_EVEN, "1234562", "1234562", "11234562", ""},  // 1 123456 -> 11234500006, check 2
      {T::UPC_EODD, "12345", "", "", "条码无法生成：UPC-EODD 应为 6 位数字，或连同校验位 7 位，输入为 12345"},
      // Add-ons: exactly their digits; the check only sets the parities.
      {T::UPC_S2, "34", "349", "34", ""},
      {T::UPC_S5, "52495", "524951", "52495", ""},
      {T::UPC_S5, "524951", "", "", "条码无法生成：UPC-Supp5 应为 5 位数字，输入为 524951"},
      // Text kinds: a character outside the set is refused, not dropped or turned into
      // a space; the Full ASCII kinds show the user's own characters.
      {T::Code39, "abc-1", "ABC-1", "=", ""},
      {T::Code39, "abc-1", "ABC-1", "ABC-1R", "", true},  // 10 + 11 + 12 + 36 + 1 = 70, 70 mod 43 = 27
      {T::Code39Ext, "a", "+A", "a8", "", true},          // "+" 41 + "A" 10 = 51, 51 mod 43 = 8
      {T::Code39, "a_b@c", "", "", "条码无法生成：Code 39 不能编码字符“_”，输入为 a_b@c"},
      {T::Code39Ext, "abc-1", "+A+B+C-1", "abc-1", ""},
      {T::Code39Ext, "t\xc3\xa9", "", "", "条码无法生成：Code 39 Extended 不能编码字符“\xc3\xa9”，输入为 t\xc3\xa9"},
      {T::Code93Ext, "abc-1", "}A}B}C-1", "abc-1", ""},
      {T::Code93Ext, "a$\x01/", "}A$[A/", "a$\x01/", ""},
      {T::Code93, "code 93", "CODE 93", "=", ""},
      {T::Code93, "A#B", "", "", "条码无法生成：Code 93 不能编码字符“#”，输入为 A#B"},
      {T::Code93, "A[B", "", "", "条码无法生成：Code 93 不能编码字符“[”，输入为 A[B"},
      {T::Code128A, "SKU_1\t", "SKU_1\t", "=", ""},
      {T::Code128A, "sku", "", "", "条码无法生成：Code 128A 不能编码字符“s”，输入为 sku"},
      {T::Code128B, "Hello, world ~", "Hello, world ~", "=", ""},
      {T::Code128B, "\xe4\xb8\xad\xe6\x96\x87" "ABC", "", "",
       "条码无法生成：Code 128B 不能编码字符“\xe4\xb8\xad”，输入为 \xe4\xb8\xad\xe6\x96\x87" "ABC"},
      {T::Code128B, "A\tB", "", "", "条码无法生成：Code 128B 不能编码字符“U+0009”，输入为 A\tB"},
      // Codabar: A to D are start and stop characters, a pair at the ends or none.
      {T::Codabar, "a12b", "A12B", "=", ""},
      {T::Codabar, "1234-$:/.+", "1234-$:/.+", "A1234-$:/.+B", ""},
      {T::Codabar, "12a3", "", "", "条码无法生成：Codabar 的起止符 A、B、C、D 只能成对用在首尾，输入为 12a3"},
      {T::Codabar, "c$1+2 D", "", "", "条码无法生成：Codabar 不能编码字符“ ”，输入为 c$1+2 D"},
      // Digit kinds: digits alone. Interleaved 2 of 5 shows the leading zero its
      // bars hold; code set C shows an odd count as typed.
      {T::Code25IL, "12345", "12345", "012345", ""},
      {T::Code25IL, "1234", "1234", "=", ""},
      {T::Code128C, "12345", "12345", "=", ""},
      {T::Code128C, "a1b2c3", "", "", "条码无法生成：Code 128C 不能编码字符“a”，输入为 a1b2c3"},
      {T::EAN128C, "1234", "1234", "12348", "", true},  // 1234 and its digit 8
      {T::EAN128C, "10123", "10123", "=", ""},
      {T::EAN128A, "1234", "1234", "12348", "", true},
      // GS1 batch and serial numbers carry letters; the extra digit is for digits only.
      {T::EAN128A, "10AB12", "10AB12", "=", "", true},
      {T::EAN128B, "21ab-9", "21ab-9", "=", ""},
      {T::EAN128A, "10ab", "", "", "条码无法生成：EAN-128A 不能编码字符“a”，输入为 10ab"},
      {T::CodeMSI, "\xef\xbc\x91" "7", "", "", "条码无法生成：Code MSI 不能编码字符“\xef\xbc\x91”，输入为 \xef\xbc\x91" "7"},
      {T::PostNet, "12-3", "", "", "条码无法生成：Code PostNet 不能编码字符“-”，输入为 12-3"},
      {T::Code25IT, "0123456789", "0123456789", "=", ""},
      // No value: nothing at all.
      {T::EAN13, "", "", "", ""},
      {T::Code39, "", "", "", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(flatbarcode::CodeTypeName(c.type).toStdString() + " " + c.value);
    const flatbarcode::TBarcodeText r = flatbarcode::PrepareText(c.type, QString::fromUtf8(c.value), c.checksum);
    EXPECT_EQ(r.Refusal, QString::fromUtf8(c.refusal));
    EXPECT_EQ(r.Encoded, QString::fromUtf8(c.encoded));
    EXPECT_EQ(r.Shown, QString::fromUtf8(std::string_view(c.shown) == "=" ? c.encoded : c.shown));
    // What is drawn can be drawn exactly.
    TBarPattern p;
    QString error;
    EXPECT_TRUE(flatbarcode::BuildPattern(c.type, r.Encoded, c.checksum, &p, &error)) << error.toStdString();
    EXPECT_EQ(p.empty(), r.Encoded.isEmpty());
  }
}

// A refused value's message names the symbology and the value, but not a whole page
// of it.
TEST(BarcodeText, LongValueIsShortenedInTheMessage) {
  const QString value = QString(70, QLatin1Char('7')) + QLatin1Char('x');
  EXPECT_EQ(flatbarcode::RefusalText(T::Code128C, value),
            QStringLiteral("条码无法生成：Code 128C 不能编码字符“x”，输入为 ") + QString(60, QLatin1Char('7')) +
                QStringLiteral("…"));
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
  // Code 128 C of 1..5: start, 12, 34, switch to set B, 5, check, stop.
  EXPECT_EQ(Pattern(T::Code128C, "12345").size(), 6u * 6 + 7);
  // Code 39: start, five characters, stop; the check character adds one more.
  EXPECT_EQ(Bars(Pattern(T::Code39, "abc-1")), 7 * 5);
  EXPECT_EQ(Bars(Pattern(T::Code39, "abc-1", true)), 8 * 5);
  // Codabar a12b: its own start A, 1, 2 and its own stop B; 12 gets A and B.
  EXPECT_EQ(Bars(Pattern(T::Codabar, "a12b")), 4 * 4);
  EXPECT_EQ(Pattern(T::Codabar, "a12b"), Pattern(T::Codabar, "12"));
  // Interleaved 2 of 5 of 1..5 encodes 01, 23 and 45: start 2 bars, 3 pairs of 5, stop 2.
  EXPECT_EQ(Bars(Pattern(T::Code25IL, "12345")), 2 + 15 + 2);
  EXPECT_EQ(Pattern(T::Code25IL, "12345"), Pattern(T::Code25IL, "012345"));
  // GS1-128 with the extra digit: 1234 (s = 1 + 6 + 3 + 12 = 22 -> 8) is 12348:
  // start, FNC1, 12, 34, switch to set B, 8, check, stop.
  EXPECT_EQ(Pattern(T::EAN128C, "1234", true).size(), 7u * 6 + 7);
  EXPECT_EQ(Pattern(T::EAN128C, "1234", false).size(), 5u * 6 + 7);
  // Empty text: nothing, not a bare frame that scans as an empty code.
  EXPECT_TRUE(Pattern(T::Code39, "").empty());
  EXPECT_TRUE(Pattern(T::EAN13, "").empty());
  // POSTNET: frame bars around five bars per digit, two of them tall.
  const auto post = Pattern(T::PostNet, "12");
  EXPECT_EQ(Bars(post), 2 + 10);
  int tall = 0;
  for (const TBarElement& e : post) tall += e.kind == TBarKind::Bar;
  EXPECT_EQ(tall, 2 + 4);
}

// Text handed straight to the encoder, without PrepareText, is drawn exactly as it
// stands or refused with a message: never a character dropped, made a space, padded
// or put right.
TEST(BarcodePattern, UnpreparedTextIsDrawnExactlyOrRefused) {
  const auto wellFormed = [](const TBarPattern& p) {
    for (const TBarElement& e : p)
      if (e.kind > TBarKind::ShortBar || e.cls < 1 || e.cls > 4) return false;
    return true;
  };
  const QString texts[] = {QStringLiteral("x9\u4e2d"), QStringLiteral("\u0000\uffff7"), QStringLiteral("0123"),
                           QStringLiteral("6901234560016"), QStringLiteral("a b"), QStringLiteral("A12B")};
  for (const QString& text : texts) {
    for (int t = 0; t < kFlatColeTypeCount; ++t) {
      SCOPED_TRACE(flatbarcode::CodeTypeName(T(t)).toStdString() + " " + text.toStdString());
      for (const bool checksum : {true, false}) {
        TBarPattern p{TBarElement{TBarKind::Bar, 9}};
        QString error;
        const bool built = flatbarcode::BuildPattern(T(t), text, checksum, &p, &error);
        EXPECT_EQ(built, error.isEmpty());
        EXPECT_EQ(built, !p.empty());
        EXPECT_TRUE(wellFormed(p));
        if (!built) {
          EXPECT_TRUE(error.startsWith(QStringLiteral("条码无法生成："))) << error.toStdString();
        }
      }
    }
  }
  // The ones a kind takes as they stand.
  TBarPattern p;
  QString error;
  EXPECT_FALSE(flatbarcode::BuildPattern(T::Code128A, QStringLiteral("a"), false, &p, &error));
  EXPECT_FALSE(flatbarcode::BuildPattern(T::EAN13, QStringLiteral("6901234560016"), false, &p, &error));
  EXPECT_EQ(error, QStringLiteral("条码无法生成：EAN-13 的校验位应为 5，输入为 6901234560016"));
  EXPECT_FALSE(flatbarcode::BuildPattern(T::EAN13, QStringLiteral("690123456001"), false, &p, &error));
  EXPECT_TRUE(flatbarcode::BuildPattern(T::EAN13, QStringLiteral("6901234560015"), false, &p, &error));
  EXPECT_TRUE(flatbarcode::BuildPattern(T::Codabar, QStringLiteral("A12B"), false, &p, &error));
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

// ---- refusals -------------------------------------------------------------------

bool RowIs(const QImage& img, int y, QRgb colour);

// A refused value draws the crossed box and no bars, and is reported once however
// often it is painted; an empty value draws nothing and reports nothing.
TEST(BarcodeRefusal, CrossedBoxReportedOnceEmptyDrawsNothing) {
  TFlatBarcode::ResetReportedErrors();
  QStringList reported;
  TFlatBarcode::SetErrorReporter([&](const QString& m) { reported << m; });
  const QString told = QStringLiteral("条码无法生成：Code 93 不能编码字符“#”，输入为 A#B");
  for (int paint = 0; paint < 3; ++paint) {
    // The item makes a new control for every paint.
    TFlatBarcode bc;
    bc.SetAutoSize(false);
    bc.SetCodeType(T::Code93);
    bc.SetText(QStringLiteral("A#B"));
    QImage img;
    bc.DrawMap(img);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(bc.LastError(), told);
    // The cross: its frame's corners are ink, a bar pattern's top row would be runs.
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(img.width() / 2, 5 + 35 / 2), qRgb(0, 0, 0));
  }
  EXPECT_EQ(reported, QStringList{told});

  TFlatBarcode bc;
  bc.SetCodeType(T::EAN13);
  bc.SetText(QStringLiteral("6901234560016"));
  QImage img;
  bc.DrawMap(img);
  bc.SetText(QString());
  bc.DrawMap(img);
  EXPECT_TRUE(bc.LastError().isEmpty());
  EXPECT_EQ(reported.size(), 2);
  EXPECT_EQ(reported.back(), QStringLiteral("条码无法生成：EAN-13 的校验位应为 5，输入为 6901234560016"));
  for (int y = 0; y < img.height(); ++y) ASSERT_TRUE(RowIs(img, y, 0xffffffffu)) << y;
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
  TFlatBarcode bc;  // defaults: EAN-13, Modul 1, 35 + 5, border 5
  bc.SetText(QStringLiteral("400638133393"));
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
  bc.SetText(QStringLiteral("400638133393"));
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
