// The nesting guard in front of every parse of outside JSON.
#include <gtest/gtest.h>

#include <string>

#include "common/json_guard.h"

namespace {

std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonGuard, CountsNestingOutsideStringsOnly) {
  const struct {
    const char* name;
    std::string text;
    int depth;
  } cases[] = {
      {"scalar", "12", 0},
      {"empty object", "{}", 1},
      {"mixed", R"({"a":[{"b":[]}],"c":{}})", 4},
      {"siblings do not add up", "[[],[],[[]]]", 3},
      {"brackets in a string", R"(["[[[{{{"])", 1},
      {"escaped quote keeps the string open", R"(["\"[[[", "x"])", 1},
      {"escaped backslash closes it", R"(["\\", [[1]]])", 3},
      {"unbalanced closers", "]]]}[", 1},
      {"64 levels", Nested(64), 64},
      {"64 levels and a string full of brackets", Nested(64, "\"" + std::string(200, '[') + "\""), 64},
  };
  for (const auto& c : cases) EXPECT_EQ(common::JsonNestingDepth(c.text), c.depth) << c.name;
  // Counting stops just past the limit, however deep the text goes.
  EXPECT_EQ(common::JsonNestingDepth(Nested(65)), 65);
  EXPECT_EQ(common::JsonNestingDepth(Nested(60000)), 65);
}

TEST(JsonGuard, ParsesUpTo64LevelsAndRefusesDeeperBeforeParsing) {
  EXPECT_EQ(common::ParseGuardedJson(Nested(64)).dump(), Nested(64));
  EXPECT_THROW(common::ParseGuardedJson(Nested(65)), common::JsonTooDeep);
  // Deep enough to run the parser's recursion off the stack.
  EXPECT_THROW(common::ParseGuardedJson(Nested(60000)), common::JsonTooDeep);
  EXPECT_THROW(common::ParseGuardedJson(std::string(60000, '{')), common::JsonTooDeep);
  // Anything else is the parser's to judge.
  EXPECT_THROW(common::ParseGuardedJson("[1,"), nlohmann::json::exception);
}

// One object of many keys reads in linear time (the ordered map compared each new key
// with all earlier ones); a repeated key keeps its first place and its last value, as
// the ordered parser gives.
TEST(JsonGuard, ManyKeysAndRepeatedKeysReadAsTheOrderedParserReadsThem) {
  std::string many = "{";
  for (int i = 0; i < 100000; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += "\"k7\":\"again\",\"last\":[{\"k1\":1,\"k1\":2}]}";
  const nlohmann::ordered_json big = common::ParseGuardedJson(many);
  ASSERT_EQ(big.size(), 100001u);
  EXPECT_EQ(big.begin().key(), "k0");
  EXPECT_EQ(big["k7"], "again");
  EXPECT_EQ(big["k99999"], 99999);
  EXPECT_EQ(big["last"].dump(), R"([{"k1":2}])");
  EXPECT_EQ(std::next(big.begin(), 7).key(), "k7");

  // Around the size from which keys are indexed, the result is the ordered parser's.
  for (const int n : {3, 15, 16, 17, 40}) {
    std::string text = "{";
    for (int i = 0; i < n; ++i) text += "\"" + std::to_string(i % 11) + "\":{\"v\":" + std::to_string(i) + "},";
    text += "\"0\":[]}";
    EXPECT_EQ(common::ParseGuardedJson(text).dump(), nlohmann::ordered_json::parse(text).dump()) << n;
  }
}

TEST(JsonGuard, TextThatIsNoJsonSaysWhatAndWhereInChinese) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"[1,", "JSON 格式错误，第 1 行第 4 列：文本意外结束，应为一个值"},
      {"{\"a\" 1}", "JSON 格式错误，第 1 行第 6 列：此处不应有数字，应为“:”"},
      {"[1 2]", "JSON 格式错误，第 1 行第 4 列：此处不应有数字，应为“,”或“]”"},
      {"{\n  \"名称\": tru\n}", "JSON 格式错误，第 2 行第 12 列：无法识别的内容"},
      {"[\"a\x01\"]", "JSON 格式错误，第 1 行第 4 列：字符串中有未转义的控制字符"},
      {"[1] x", "JSON 格式错误，第 1 行第 5 列：无法识别的内容"},
      {"[1e999]", "JSON 格式错误，第 1 行第 6 列：数字超出范围"},
  };
  for (const auto& c : cases) {
    try {
      common::ParseGuardedJson(c.text);
      ADD_FAILURE() << c.text;
    } catch (const common::JsonSyntaxError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

}  // namespace
