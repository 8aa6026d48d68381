/*
 * Checks the exact decimal arithmetic on number texts: DecimalSum adds texts without binary drift
 * and reports whether the total is still exact, FixedProduct multiplies two texts and rounds once,
 * and the formatting helpers turn doubles into text and text into doubles. A DecimalSum takes
 * texts one by one or another sum through Add, and is then read as Text, as Money rounded to two
 * places, or as Value. Texts that are not finite numbers add nothing, and a total past the exact
 * range stays visible through Exact() and Text().
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/decimal_sum.h"
#include "common/number_text.h"

namespace {

using common::DecimalSum;

// The result of Add is ignored, so a refused text adds nothing and the case still compares the
// final total.
std::string SumText(std::initializer_list<const char*> texts, std::string* money = nullptr) {
  DecimalSum s;
  for (const char* t : texts) s.Add(t);
  if (money) *money = s.Money();
  return s.Text();
}

TEST(DecimalSum, AddsTextsExactly) {
  DecimalSum tenth;
  // Ten thousand binary 0.1 additions would drift away from 1000; the exact sum must land on
  // exactly 1000.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(tenth.Add("0.1"));
  EXPECT_EQ(tenth.Text(), "1000");
  EXPECT_EQ(tenth.Money(), "1000.00");
  EXPECT_DOUBLE_EQ(tenth.Value(), 1000.0);

  struct Case {
    std::initializer_list<const char*> texts;
    const char* text;
    const char* money;
  };
  // Money rounds half away from zero: 1.005 gives 1.01 and -1.005 gives -1.01, while -0.004 gives
  // 0.00 with no sign. Text keeps 18 decimals, so 5 in the 19th place rounds up to ...001.
  const Case cases[] = {
      {{"4669.74", "-3705.305"}, "964.435", "964.44"},  // binary: 964.43
      {{"1.005"}, "1.005", "1.01"},
      {{"-1.005"}, "-1.005", "-1.01"},
      {{"23.075", "28.725"}, "51.8", "51.80"},
      {{"-0.004"}, "-0.004", "0.00"},                    // never "-0.00"
      {{"0.1", "-0.1"}, "0", "0.00"},
      {{" +12.50 ", "1e2", "2.5E-1", ".5", "7."}, "120.25", "120.25"},
      {{"99999999999999999999.99"}, "99999999999999999999.99", "99999999999999999999.99"},
      {{"0.0000000000000000005"}, "0.000000000000000001", "0.00"},  // 19th decimal rounds
      {{"abc", "", "nan", "inf", "-", "1e", "1.2.3", "0x10", "1e999"}, "0", "0.00"},
  };
  for (const Case& c : cases) {
    std::string money;
    EXPECT_EQ(SumText(c.texts, &money), c.text) << *c.texts.begin();
    EXPECT_EQ(money, c.money) << *c.texts.begin();
  }
}

TEST(DecimalSum, RefusesWhatIsNotANumberAndLeavesTheExactRangeVisibly) {
  DecimalSum s;
  // Each refused text leaves the sum at zero and still exact.
  for (const char* bad : {"nan", "inf", "-inf", "1e999", "12abc", " ", "+", "--1"}) EXPECT_FALSE(s.Add(bad)) << bad;
  EXPECT_TRUE(s.Exact());
  EXPECT_TRUE(s.IsZero());

  EXPECT_TRUE(common::IsDecimalText("-12.5e3"));
  EXPECT_FALSE(common::IsDecimalText("1e20"));  // a number, but past the exact range
  EXPECT_FALSE(common::IsDecimalText("inf"));

  // 1e308 is finite, so Add accepts it. The sum leaves the exact range, so Exact turns false, yet
  // the sum is not taken for zero.
  DecimalSum big;
  EXPECT_TRUE(big.Add("1e308"));
  EXPECT_TRUE(big.Add("1e308"));
  EXPECT_FALSE(big.Exact());
  EXPECT_FALSE(big.IsZero());

  // Two sums each near the limit: the overflow is seen, not wrapped.
  DecimalSum a, b;
  // 99999999999999999999 + 99999999999999999999 = 199999999999999999998. The merged sum is no
  // longer exact, and Text shows the inexact 2e20 written out in full rather than a wrapped value.
  a.Add("99999999999999999999");
  b.Add("99999999999999999999");
  a.Add(b);
  EXPECT_FALSE(a.Exact());
  EXPECT_EQ(a.Text(), "200000000000000000000");
}

TEST(DecimalSum, MergesPartialSums) {
  DecimalSum a, b;
  a.Add("0.1");
  b.Add("0.2");
  a.Add(b);
  EXPECT_EQ(a.Text(), "0.3");
  EXPECT_TRUE(a.Exact());
}

// A line amount is quantity x price to the fen, worked out on the decimal texts: a
// binary product of 1.005 or 3 x 2.335 lies just below the half and rounds down.
TEST(DecimalSum, FixedProductRoundsTheExactProductOnce) {
  // decimals is the number of places to round to. Example: 3 x 2.335 is exactly 7.005, which
  // rounds to 7.01. With 0.00499999999999999999999 the rounding happens once at the second place,
  // so it does not round first to 0.005 and then up.
  const struct {
    const char* a;
    const char* b;
    int decimals;
    const char* product;  // nullptr: no number
  } cases[] = {
      {"1", "1.005", 2, "1.01"},       {"1", "2.675", 2, "2.68"},       {"1", "0.125", 2, "0.13"},
      {"1", "1.115", 2, "1.12"},       {"1", "8.345", 2, "8.35"},       {"3", "2.335", 2, "7.01"},
      {"-3", "2.335", 2, "-7.01"},     {"-2", "-1.5", 2, "3.00"},       {"2", "3.5", 2, "7.00"},
      {"0.1", "3", 2, "0.30"},         {" 4 ", "2.25", 2, "9.00"},      {"1e3", "2", 2, "2000.00"},
      {"0.0049", "1", 2, "0.00"},      {"-0.004", "1", 2, "0.00"},      {"0.005", "1", 2, "0.01"},
      {"0.00499999999999999999999", "1", 2, "0.00"},  // no rounding at a first decimal place
      {"9.995", "1", 2, "10.00"},      {"99.995", "-1", 2, "-100.00"},  {"1.2345", "1", 0, "1"},
      {"0.5", "1", 0, "1"},            {"12.5", "0.01", 3, "0.125"},    {"5e-3", "1", 2, "0.01"},
      {"1e-300", "1", 2, "0.00"},      {"0", "7.5", 2, "0.00"},         {"-0", "7.5", 2, "0.00"},
      {"123456789.123", "1000.777", 2, "123552715048.15"},
      {"abc", "1", 2, nullptr},        {"1", "", 2, nullptr},           {"12abc", "1", 2, nullptr},
      {"1", "1e", 2, nullptr},         {"1e999999", "1", 2, nullptr},   {"inf", "1", 2, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> p = common::FixedProduct(c.a, c.b, c.decimals);
    ASSERT_EQ(p.has_value(), c.product != nullptr) << c.a << " x " << c.b;
    if (p) {
      EXPECT_EQ(*p, c.product) << c.a << " x " << c.b;
    }
  }
  // The money rule of a sum and of a product is one rule in one text.
  for (const char* t : {"1.005", "-1.005", "0.125", "-0.004", "23.075", "1e2"}) {
    // With the factor 1, the product rounded to two places must equal the sum's Money for the same
    // text.
    DecimalSum s;
    s.Add(t);
    EXPECT_EQ(*common::FixedProduct(t, "1", 2), s.Money()) << t;
  }
}

// Footers and statistics read a stored text as SQLite's SUM does: by its leading number.
TEST(DecimalSum, AddLeadingNumberCountsWhatATextStartsWith) {
  DecimalSum s;
  EXPECT_TRUE(s.AddLeadingNumber(" 12abc"));
  EXPECT_TRUE(s.AddLeadingNumber("0.5kg"));
  EXPECT_TRUE(s.AddLeadingNumber("-1.25e1x"));
  EXPECT_TRUE(s.AddLeadingNumber("3"));
  // The accepted leading numbers are 12, 0.5, -12.5 and 3, which add up to 3. The refused texts
  // add nothing.
  for (const char* none : {"abc", "", " ", "-", ".", "x12", "nan"}) EXPECT_FALSE(s.AddLeadingNumber(none)) << none;
  EXPECT_EQ(s.Text(), "3");
}

TEST(FormatNumberTest, FifteenDigitsNoExponent) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {1.2, "1.2"}, {0.1 + 0.2, "0.3"}, {1e20, "100000000000000000000"},
               {1.5e-7, "0.00000015"}, {-12.5, "-12.5"}, {123456789012345678.0, "123456789012346000"}};
  // The output keeps 15 significant digits and never uses an exponent, so 123456789012345678
  // becomes 123456789012346000.
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(ReadNumberTest, TakesPlainFiniteNumbersBelowTheLimitOnly) {
  const struct {
    const char* text;
    std::optional<double> v;
  } cases[] = {
      {"12.5", 12.5},        {" -3 ", -3},           {"+.5", 0.5},          {"5.", 5},
      {"1e3", 1000},         {"9999999999999.99", 9999999999999.99},
      {"nan", {}},           {"NaN", {}},            {"inf", {}},           {"-Infinity", {}},
      {"1e999", {}},         {"1e13", {}},           {"-1e13", {}},         {"10000000000000", {}},
      {"1e-999", {}},        {"0x10", {}},           {"1,000", {}},         {"12x", {}},
      {"", {}},              {"-", {}},              {".", {}},             {"1e", {}},
      {"++1", {}},           {"１２", {}},
  };
  // The magnitude must stay below 1e13: 9999999999999.99 is read, while 1e13 and 10000000000000
  // are refused. Underflow (1e-999), thousands commas and fullwidth digits are refused too.
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(QString::fromUtf8(c.text)), c.v) << c.text;
}

}  // namespace
