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

}  // namespace
