/*
 * Guards the parsing of outside JSON text. A bracket scan bounds the nesting depth before the
 * parser runs. A SAX builder then assembles the ordered document, giving each large object a hash
 * index so key lookups stay cheap. ParseGuardedJson runs the depth check first, then feeds the
 * parser's events to OrderedJsonBuilder. The builder keeps a stack of open containers and a slot
 * pointer that each key sets for the value after it. Parser errors reach parse_error, which turns
 * the byte position into a line and character column plus a reason in the user's language, and
 * throws JsonSyntaxError.
 */
#include "common/json_guard.h"

#include <algorithm>

namespace common {

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      // A backslash makes the next character literal, so an escaped quote stays inside the string
      // and a double backslash ends the escape; brackets met meanwhile are never counted.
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
          // Returning at the first level above limit keeps the scan short on a text of thousands
          // of opening brackets: with limit 64 the answer is 65 at most.
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // A stray closing bracket leaves depth at zero instead of letting it go negative, so later
        // openings are still counted in full.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

JsonTooDeep::JsonTooDeep()
    : std::runtime_error("JSON 文本嵌套超过 " + std::to_string(kMaxJsonDepth) + " 层，已拒绝读取") {}

namespace {

std::string Where(size_t line, size_t column) {
  return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The parser's names of what it met or expected, as the user reads them.
std::string TokenName(std::string_view token) {
  static constexpr struct {
    std::string_view parser, shown;
  } kNames[] = {
      {"'[', '{', or a literal", "一个值"}, {"end of input", "文本结尾"}, {"string literal", "字符串"},
      {"number literal", "数字"}, {"true literal", "true"}, {"false literal", "false"},
      {"null literal", "null"}, {"'['", "“[”"}, {"'{'", "“{”"}, {"']'", "“]”"}, {"'}'", "“}”"},
      {"':'", "“:”"}, {"','", "“,”"},
  };
  for (const auto& n : kNames)
    if (token == n.parser) return std::string(n.shown);
  // Any token the table does not list is shown as unrecognised content.
  return "无法识别的内容";
}

// What the parser's English message says is wrong.
std::string Reason(const nlohmann::detail::exception& ex) {
  const std::string_view m = ex.what();
  // Id 406 is the parser's number-overflow error; it is tested before any wording of the message.
  if (ex.id == 406) return "数字超出范围";
  if (Has(m, "last read:")) {  // the scanner could not read a token
    if (Has(m, "unexpected end of input") || Has(m, "missing closing quote")) return "文本意外结束";
    if (Has(m, "control character")) return "字符串中有未转义的控制字符";
    if (Has(m, "UTF-8")) return "含有无效的 UTF-8 字节";
    if (Has(m, "invalid string")) return "字符串中的转义序列无效";
    if (Has(m, "invalid number")) return "数字格式无效";
    if (Has(m, "BOM")) return "文本开头的字节顺序标记无效";
    return "无法识别的内容";
  }
  const size_t u = m.find("unexpected ");
  if (u == std::string_view::npos) return "格式错误";
  // 11 is the length of both "unexpected " and "; expected ". E.g. "unexpected ']'; expected '[',
  // '{', or a literal" gives met "']'" and expected "'[', '{', or a literal".
  std::string_view met = m.substr(u + 11), expected;
  if (const size_t e = met.find("; expected "); e != std::string_view::npos) {
    expected = met.substr(e + 11);
    met = met.substr(0, e);
  }
  // After a member or element the parser names only the closing bracket, though a
  // comma would do as well.
  std::string want = expected.empty() ? "" : "，应为" + TokenName(expected);
  if (expected == "'}'" || expected == "']'") want = "，应为“,”或" + TokenName(expected);
  if (met == "end of input") return "文本意外结束" + want;
  return "此处不应有" + TokenName(met) + want;
}

}  // namespace

JsonSyntaxError::JsonSyntaxError(int id, size_t line, size_t column, const std::string& reason)
    : nlohmann::json::exception(id, ("JSON 格式错误，" + Where(line, column) + "：" + reason).c_str()),
      detail_(Where(line, column) + "：" + reason) {}

void ThrowJsonSyntaxError(std::string_view text, size_t position, const nlohmann::detail::exception& ex) {
  const size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
  const std::string_view before = text.substr(0, end);
  const size_t newline = before.rfind('\n');
  const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  size_t column = 1;
  for (size_t i = lineStart; i < end; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;  // characters, not bytes
  throw JsonSyntaxError(ex.id, line, column, Reason(ex));
}

// Small objects are searched in place; larger ones keep an index of their keys.
constexpr size_t kIndexFrom = 16;

// The index is built the first time a lookup finds the object holding kIndexFrom members, and Key
// keeps it in step from then on; smaller objects are scanned in order.
size_t OrderedJsonBuilder::Find(Frame& f, Members& members, const std::string& k) {
  if (!f.index && members.size() >= kIndexFrom) {
    f.index = std::make_unique<std::unordered_map<std::string, size_t>>();
    f.index->reserve(members.size() * 2);
    for (size_t i = 0; i < members.size(); ++i) f.index->emplace(members[i].first, i);
  }
  if (f.index) {
    const auto it = f.index->find(k);
    return it == f.index->end() ? std::string::npos : it->second;
  }
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].first == k) return i;
  return std::string::npos;
}

size_t OrderedJsonBuilder::Key(std::string& k, size_t maxMembers) {
  Frame& f = open_.back();
  Members& members = *f.value->get_ptr<Json::object_t*>();
  // A repeated key reuses its slot, so the next value overwrites the earlier one in place and the
  // object keeps one member per key.
  if (const size_t at = Find(f, members, k); at != std::string::npos) {
    slot_ = &members[at].second;  // first place, last value
    return at;
  }
  // At the limit nothing is added and slot_ still points at the previous key's value, which is why
  // the caller must not give the value that follows.
  if (members.size() >= maxMembers) return std::string::npos;
  members.emplace_back(std::move(k), nullptr);
  // The index stores positions and its own copies of the keys, so growing the vector does not
  // disturb it; without an index, Find builds one later from all members.
  if (f.index) f.index->emplace(members.back().first, members.size() - 1);
  slot_ = &members.back().second;
  return members.size() - 1;
}

// Returns where the value now lives, so start_object and start_array can open a frame on it. The
// pointer stays valid while that container is open, because nothing is added to its parent until
// it closes.
OrderedJsonBuilder::Json* OrderedJsonBuilder::Place(Json v) {
  if (open_.empty()) {
    root_ = std::move(v);
    return &root_;
  }
  Json& holder = *open_.back().value;
  if (holder.is_array()) {
    auto& elements = *holder.get_ptr<Json::array_t*>();
    elements.push_back(std::move(v));
    return &elements.back();
  }
  *slot_ = std::move(v);
  return slot_;
}

bool OrderedJsonBuilder::value(Json v) {
  Place(std::move(v));
  return true;
}

bool OrderedJsonBuilder::start_object(size_t) {
  open_.push_back(Frame{Place(Json::value_t::object), nullptr});
  return true;
}

bool OrderedJsonBuilder::start_array(size_t) {
  open_.push_back(Frame{Place(Json::value_t::array), nullptr});
  return true;
}

bool OrderedJsonBuilder::Close() {
  // Popping the frame drops its key index too; the finished container stays in its parent.
  open_.pop_back();
  return true;
}

nlohmann::ordered_json ParseGuardedJson(std::string_view text) {
  // Deep text is refused here, before the recursive parser can run out of stack.
  if (JsonNestingDepth(text) > kMaxJsonDepth) throw JsonTooDeep();
  nlohmann::ordered_json root;
  OrderedJsonBuilder builder(root, text);
  // Syntax errors leave through the builder's parse_error as JsonSyntaxError, so root is returned
  // only for a text that parsed.
  nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

}  // namespace common
