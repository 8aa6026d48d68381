#include <gtest/gtest.h>

#include <string>

#include "common/decimal_sum.h"

namespace {

using common::DecimalSum;

std::string SumText(std::initializer_list<const char*> texts, std::string* money = nullptr) {
  DecimalSum s;
  for (const char* t : texts) s.Add(t);
  if (money) *money = s.Money();
  return s.Text();
}

TEST(DecimalSum, AddsTextsExactly) {
  DecimalSum tenth;
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(tenth.Add("0.1"));
  EXPECT_EQ(tenth.Text(), "1000");
  EXPECT_EQ(tenth.Money(), "1000.00");
  EXPECT_DOUBLE_EQ(tenth.Value(), 1000.0);

  struct Case {
    std::initializer_list<const char*> texts;
    const char* text;
    const char* money;
  };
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
  for (const char* bad : {"nan", "inf", "-inf", "1e999", "12abc", " ", "+", "--1"}) EXPECT_FALSE(s.Add(bad)) << bad;
  EXPECT_TRUE(s.Exact());
  EXPECT_TRUE(s.IsZero());

  EXPECT_TRUE(common::IsDecimalText("-12.5e3"));
  EXPECT_FALSE(common::IsDecimalText("1e20"));  // a number, but past the exact range
  EXPECT_FALSE(common::IsDecimalText("inf"));

  DecimalSum big;
  EXPECT_TRUE(big.Add("1e308"));
  EXPECT_TRUE(big.Add("1e308"));
  EXPECT_FALSE(big.Exact());
  EXPECT_FALSE(big.IsZero());

  // Two sums each near the limit: the overflow is seen, not wrapped.
  DecimalSum a, b;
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

}  // namespace
