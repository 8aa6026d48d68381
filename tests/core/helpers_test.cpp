// Bill keys, the text cipher and the date pattern language.
#include <gtest/gtest.h>

#include "core/test_support.h"

#include <QRegularExpression>
#include <set>

#include "common/datefmt.h"
#include "core/helpers/helpers.h"

namespace {

TEST(BillKey, ShapeAndNoRepeatWithinOneMillisecond) {
  // The clock is pinned to one instant, so every key comes from the same millisecond and only the
  // generator itself can keep them apart.
  const QDateTime fixed(QDate(2026, 12, 14), QTime(9, 5, 7, 42));
  BillKeyGenerator gen([&] { return fixed; }, 7);
  // A key is "D", a 15-digit stamp and a 4-digit suffix; the suffix must also be 1000 or above, so
  // it never starts with a zero.
  const QRegularExpression shape(QStringLiteral("^D\\d{15}\\d{4}$"));
  std::set<QString> seen;
  for (int i = 0; i < 10000; ++i) {
    const QString k = gen.Next();
    ASSERT_TRUE(shape.match(k).hasMatch()) << k.toStdString();
    ASSERT_GE(k.right(4).toInt(), 1000);
    ASSERT_TRUE(seen.insert(k).second) << "repeated " << k.toStdString();
  }
  // The stamp is two-digit year, month, day, hour, minute, second and milliseconds: 2026-12-14
  // 09:05:07.042 gives 261214090507042.
  EXPECT_TRUE(seen.begin()->startsWith(QStringLiteral("D261214090507042")));
  // A key from the real clock has 1 + 15 + 4 = 20 characters.
  EXPECT_EQ(NewBillKey().size(), 20);
}

TEST(TextCipher, KnownVectorsAndRoundTrip) {
  EXPECT_EQ(EncodeTextWithSeed(QStringLiteral("A"), QStringLiteral("ab"), 0x10), QStringLiteral("1030"));
  EXPECT_EQ(DecodeText(QStringLiteral("1030"), QStringLiteral("ab")), QStringLiteral("A"));
  for (const QString& key : {QStringLiteral("ab"), QStringLiteral("Trvx26"), QStringLiteral("键值")}) {
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("Tarvex 进出库单据管理"), QStringLiteral("ÿ~\x7f")}) {
      const QString enc = EncodeText(text, key);
      // Two output characters per UTF-8 byte, plus one extra byte: "abc" with any key gives 2 × (3
      // + 1) = 8, and each of the Chinese characters counts as three bytes.
      EXPECT_EQ(enc.size(), 2 * (text.toUtf8().size() + 1));
      EXPECT_EQ(DecodeText(enc, key), text);
    }
  }
  EXPECT_EQ(EncodeText(QStringLiteral("abc"), QStringLiteral("k1")).size(), 8);
}

TEST(TextCipher, MalformedInputDecodesToZero) {
  // Inputs like these, whether empty, odd in length or holding characters the decoder does not
  // accept, decode to the string "0" rather than to an empty string or a failure.
  for (const char* bad : {"", "AB", "ZZ00", "10G0", "1"}) EXPECT_EQ(DecodeText(QString::fromLatin1(bad), "ab"), "0") << bad;
}

TEST(DatePattern, Language) {
  const QDateTime t(QDate(2026, 3, 7), QTime(8, 4, 9, 5));
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyyMMdd", "20260307"},       {"yyyy/MM/dd", "2026-03-07"},   {"yyMMddhhmm", "2603070804"},
      {"hh:nn:ss.zzz", "08:04:09.005"}, {"'CK'yyyy", "CK2026"},       {"\"No.\"yymm", "No.2603"},
      {"yyyy-mm-dd", "2026-03-07"},    {"hh:mm", "08:04"},             {"YYYYmmDD", "20260307"},
      {"yymmddhhnnsszzz", "260307080409005"}, {"x_y", "x_26"},         {"'open", "open"},
  };
  // From these cases: mm is minutes after an hour field and the month elsewhere, nn is minutes,
  // letters are case-insensitive, "/" becomes "-", text in single or double quotes is copied, an
  // unclosed quote runs to the end, and a lone y gives the two-digit year.
  for (const auto& c : cases)
    EXPECT_EQ(common::FormatDateTime(QString::fromUtf8(c.pattern), t), QString::fromUtf8(c.text)) << c.pattern;
}

}  // namespace
