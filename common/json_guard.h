#pragma once
// Every JSON text that comes from outside (templates, print data, stored settings,
// layout files) goes through here. The parser recurses once per level of nesting, so
// a text nested tens of thousands of levels deep would run the stack out and end the
// process where no handler can catch it; and an ordered object that looked each new
// key up among all earlier ones would take hours over one object of a million keys.
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace common {

// Deepest nesting of arrays and objects the program reads; real templates and
// settings stay below ten.
inline constexpr int kMaxJsonDepth = 64;

// Nesting depth of the arrays and objects in a JSON text, counted without parsing:
// brackets inside strings (escapes included) do not count. Counting stops once the
// depth passes `limit`, so the answer is at most limit + 1. Malformed text is left
// to the parser.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// Refused: nested deeper than kMaxJsonDepth (before parsing, or while parsing by a
// reader that parses a file as it reads it).
class JsonTooDeep : public std::runtime_error {
 public:
  JsonTooDeep();
};

// A text that is no JSON, told in the user's language: where (line and column,
// counted from 1, the column in characters) and what is wrong. It is one of the
// parser's own exceptions, so callers that catch those catch it too.
class JsonSyntaxError : public nlohmann::json::exception {
 public:
  JsonSyntaxError(int id, size_t line, size_t column, const std::string& reason);
  // "第 3 行第 14 列：…" without the leading words of what().
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// The parser's error at position (characters read, the faulty one included) as a
// JsonSyntaxError; text is the parsed text, or at least its first position bytes.
[[noreturn]] void ThrowJsonSyntaxError(std::string_view text, size_t position, const nlohmann::detail::exception& ex);

// Builds an ordered document from the parser's events (nlohmann's SAX interface) as
// its own DOM parser does, except that a key is looked up in a hash index once its
// object grows past a few members: the ordered map underneath compares a new key
// with every earlier one. Readers that keep only part of a large text put their own
// values in with value().
class OrderedJsonBuilder {
 public:
  using Json = nlohmann::ordered_json;

  // text serves the error messages.
  OrderedJsonBuilder(Json& root, std::string_view text) : root_(root), text_(text) {}

  bool value(Json v);
  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(Json::number_integer_t v) { return value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return value(v); }
  bool string(std::string& v) { return value(std::move(v)); }
  bool binary(Json::binary_t&) { return true; }  // JSON text holds none
  bool start_object(size_t = 0);
  bool start_array(size_t = 0);
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    Key(k);
    return true;
  }
  // Where the key stands in the open object, counted from 0; a key not there yet is
  // added at the end unless the object holds maxMembers already: then nothing is
  // added, npos comes back and the value that follows must not be given.
  size_t Key(std::string& k, size_t maxMembers = std::string::npos);
  // Members of the open object.
  size_t Size() const { return open_.back().value->size(); }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    ThrowJsonSyntaxError(text_, position, ex);
  }

 private:
  using Members = std::vector<std::pair<const std::string, Json>>;  // the ordered map's storage
  struct Frame {
    Json* value;
    std::unique_ptr<std::unordered_map<std::string, size_t>> index;
  };
  Json* Place(Json v);
  bool Close();
  // The place of k among members, or npos.
  static size_t Find(Frame& f, Members& members, const std::string& k);

  Json& root_;
  std::string_view text_;
  std::vector<Frame> open_;
  Json* slot_ = nullptr;
};

// Parses outside JSON in time linear in its size: JsonTooDeep above kMaxJsonDepth,
// JsonSyntaxError for a text that is no JSON. A key repeated within one object keeps
// its first place and takes the last value, as the ordered parser always did.
nlohmann::ordered_json ParseGuardedJson(std::string_view text);

}  // namespace common
