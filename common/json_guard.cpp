#include "common/json_guard.h"

namespace common {

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

JsonTooDeep::JsonTooDeep()
    : std::runtime_error("JSON 文本嵌套超过 " + std::to_string(kMaxJsonDepth) + " 层，已拒绝读取") {}

nlohmann::ordered_json ParseGuardedJson(std::string_view text) {
  if (JsonNestingDepth(text) > kMaxJsonDepth) throw JsonTooDeep();
  return nlohmann::ordered_json::parse(text);
}

}  // namespace common
