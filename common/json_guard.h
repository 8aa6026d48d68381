#pragma once
// Every JSON text that comes from outside (templates, print data, stored settings)
// goes through here before the parser sees it. The parser recurses once per level of
// nesting, so a text nested tens of thousands of levels deep would run the stack out
// and end the process where no handler can catch it.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace common {

// Deepest nesting of arrays and objects the program reads; real templates and
// settings stay below ten.
inline constexpr int kMaxJsonDepth = 64;

// Nesting depth of the arrays and objects in a JSON text, counted without parsing:
// brackets inside strings (escapes included) do not count. Counting stops once the
// depth passes `limit`, so the answer is at most limit + 1. Malformed text is left
// to the parser.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// Refused before parsing: nested deeper than kMaxJsonDepth.
class JsonTooDeep : public std::runtime_error {
 public:
  JsonTooDeep();
};

// Parses outside JSON: JsonTooDeep above kMaxJsonDepth, otherwise the parser's own
// errors (nlohmann::json::exception).
nlohmann::ordered_json ParseGuardedJson(std::string_view text);

}  // namespace common
