#include "gridpanel/layout/layout_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <istream>
#include <streambuf>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "common/json_guard.h"
#include "gridpanel/text/base_files.h"
#include "platform/file_size_limit.h"

namespace gridpanel {

using nlohmann::ordered_json;

namespace {

// Positions and sizes in pixels stay within this, so sums of them never overflow.
constexpr long long kMaxPixels = 1'000'000;

std::string Utf8(const QString& s) { return s.toStdString(); }

// The grid's member in the file: its component name, held to the name's width when
// written and when looked up.
std::string GridKey(const GridModel& grid) {
  return std::string(Utf8Head(Utf8(grid.componentName), kComponentNameBytes));
}

// The cell keys in the order they are written and read, with the field each fills.
// Texts are held to the cell's byte widths, when written as when read: so what is
// written reads back as it stands, and the largest file the writer makes bounds what
// the reader accepts. A longer text in a file was edited in by hand, and would make
// every repaint walk all of it.
struct CellKey {
  const char* name;
  std::variant<int TCell::*, Colour TCell::*, bool TCell::*, QString TCell::*> field;
  long long lo = -kMaxPixels, hi = kMaxPixels;
  size_t maxBytes = std::string::npos;
};
const CellKey kCellKeys[] = {
    {"x", &TCell::x}, {"y", &TCell::y}, {"Gap", &TCell::Gap}, {"Width", &TCell::Width},
    {"Height", &TCell::Height}, {"ColMerge", &TCell::ColMerge, 0, kMaxGridCount},
    {"RowMerge", &TCell::RowMerge, 0, kMaxGridCount}, {"DispType", &TCell::DispType},
    {"str", &TCell::str, 0, 0, kStrBytes}, {"Color", &TCell::Color, 0, 0xFFFFFFFFLL}, {"Align", &TCell::Align},
    {"FontName", &TCell::FontName, 0, 0, kFontNameBytes}, {"FontSize", &TCell::FontSize},
    {"FontStyle", &TCell::FontStyle}, {"FontColor", &TCell::FontColor, 0, 0xFFFFFFFFLL},
    {"ComponentType", &TCell::ComponentType, 0, 0, kComponentTypeBytes},
    {"ComponentName", &TCell::ComponentName, 0, 0, kComponentNameBytes},
    {"Visible", &TCell::Visible}, {"DrawTop", &TCell::DrawTop}, {"DrawLeft", &TCell::DrawLeft},
    {"DrawBottom", &TCell::DrawBottom}, {"DrawRight", &TCell::DrawRight}, {"LineStyle", &TCell::LineStyle},
    {"TopLineStyle", &TCell::TopLineStyle}, {"LeftLineStyle", &TCell::LeftLineStyle},
    {"BottomLineStyle", &TCell::BottomLineStyle}, {"RightLineStyle", &TCell::RightLineStyle},
    {"TextCellColor", &TCell::TextCellColor, 0, 0xFFFFFFFFLL},
};
constexpr int kCellKeyCount = static_cast<int>(std::size(kCellKeys));
constexpr int kGapKey = 2, kTextCellColorKey = kCellKeyCount - 1;
static_assert(kCellKeyCount <= 32);

// The file's text written as it is made, member by member, in the shape the ordered
// JSON formatter gives with an indent of 2: a 500 x 500 grid is some 200 MB of text,
// which must never be held as a document as well.
class LayoutWriter {
 public:
  // spill takes the text written so far and empties it.
  explicit LayoutWriter(std::function<void(std::string&)> spill) : spill_(std::move(spill)) {}

  void Open(char bracket) {
    buf_ += bracket;
    ++depth_;
    first_ = true;
  }
  // Containers written here are never empty.
  void Close(char bracket) {
    --depth_;
    NewLine();
    buf_ += bracket;
    first_ = false;
    if (buf_.size() >= kSpillBytes) spill_(buf_);
  }
  void Key(std::string_view key) {
    Next();
    Quoted(key);
    buf_ += ": ";
  }
  void Element() { Next(); }
  void Number(std::string_view key, long long v) {
    Key(key);
    buf_ += std::to_string(v);
  }
  void Flag(std::string_view key, bool v) {
    Key(key);
    buf_ += v ? "true" : "false";
  }
  void Text(std::string_view key, const QString& v, size_t maxBytes) {
    Key(key);
    Quoted(Utf8Head(Utf8(v), maxBytes));
  }
  void Finish() { spill_(buf_); }

 private:
  static constexpr size_t kSpillBytes = 1 << 20;
  void NewLine() {
    buf_ += '\n';
    buf_.append(static_cast<size_t>(depth_) * 2, ' ');
  }
  void Next() {
    if (!first_) buf_ += ',';
    first_ = false;
    NewLine();
  }
  // Plain ASCII is written as it is; anything else is escaped by the formatter itself.
  void Quoted(std::string_view s) {
    const bool plain = std::all_of(s.begin(), s.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\'; });
    if (plain) {
      buf_ += '"';
      buf_ += s;
      buf_ += '"';
    } else {
      buf_ += ordered_json(std::string(s)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
  }

  std::function<void(std::string&)> spill_;
  std::string buf_;
  int depth_ = 0;
  bool first_ = true;
};

void WriteCell(LayoutWriter& w, const TCell& c) {
  w.Open('{');
  for (const CellKey& key : kCellKeys)
    std::visit(
        [&](auto member) {
          using Field = std::remove_cv_t<std::remove_reference_t<decltype(c.*member)>>;
          if constexpr (std::is_same_v<Field, bool>) w.Flag(key.name, c.*member);
          else if constexpr (std::is_same_v<Field, QString>) w.Text(key.name, c.*member, key.maxBytes);
          else w.Number(key.name, c.*member);
        },
        key.field);
  w.Close('}');
}

void WriteLayout(LayoutWriter& w, const GridModel& grid) {
  const GridSettings& s = grid.s;
  w.Open('{');
  w.Text("ConfigName", QString::fromLatin1(kLayoutConfigName), std::string::npos);
  w.Text("Version", QString::fromLatin1(kLayoutVersion), std::string::npos);
  w.Key(GridKey(grid));
  w.Open('{');
  w.Text("ComponentName", grid.componentName, kComponentNameBytes);
  w.Number("FRowcount", s.RowCount);
  w.Number("FColcount", s.ColCount);
  w.Number("FCellLineColor", s.CellLineColor);
  w.Flag("FColSizing", s.ColSizing);
  w.Flag("FRowSizing", s.RowSizing);
  w.Number("FCellLineStyle", s.CellLineStyle);
  w.Number("FColWidth", s.ColWidth);
  w.Number("FRowHeight", s.RowHeight);
  w.Number("FTableWidth", s.TableWidth);
  w.Number("FTableHeight", s.TableHeight);
  w.Number("FGap", s.Gap);
  w.Flag("FBorder", s.Border);
  w.Number("FEditFontFocusColor", s.EditFontFocusColor);
  w.Number("FEditFocusColor", s.EditFocusColor);
  w.Text("FBackImageFile", s.BackImageFile, kStrBytes);
  w.Flag("FShowBackImage", s.ShowBackImage);
  w.Flag("FRunEdit", s.RunEdit);
  const TCell blank;
  for (int r = 0; r < s.RowCount; ++r) {
    w.Key("row" + std::to_string(r));
    w.Open('{');
    for (int c = 0; c <= s.ColCount; ++c) {
      const TCell* cell = grid.cells.Find(r, c);
      w.Key("col" + std::to_string(c));
      w.Open('[');
      w.Element();
      WriteCell(w, cell ? *cell : blank);
      w.Close(']');
    }
    w.Close('}');
  }
  w.Close('}');
  w.Close('}');
  w.Finish();
}

[[noreturn]] void WrongType(const char* key) {
  throw std::runtime_error(std::string("布局文件中“") + key + "”的值类型不符");
}
[[noreturn]] void Missing(const char* key) { throw std::runtime_error(std::string("布局文件缺少“") + key + "”"); }

const ordered_json& Member(const ordered_json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end()) Missing(key);
  return *it;
}

// A number held to lo..hi (fractions cut off); none for a value of another type.
std::optional<long long> NumberIn(const ordered_json& v, long long lo, long long hi) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return std::clamp<long long>(v.get<long long>(), lo, hi);
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    return u > static_cast<unsigned long long>(hi) ? hi : std::max<long long>(static_cast<long long>(u), lo);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    return d <= static_cast<double>(lo) ? lo : d >= static_cast<double>(hi) ? hi : static_cast<long long>(d);
  }
  return std::nullopt;
}

// A text cut to maxBytes of UTF-8, never inside a character.
QString TextOf(const ordered_json& v, size_t maxBytes) {
  const std::string_view head = Utf8Head(v.get_ref<const std::string&>(), maxBytes);
  return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
}

long long Number(const ordered_json& obj, const char* key, long long lo, long long hi) {
  const std::optional<long long> n = NumberIn(Member(obj, key), lo, hi);
  if (!n) WrongType(key);
  return *n;
}
int Int(const ordered_json& obj, const char* key) {
  return static_cast<int>(Number(obj, key, -kMaxPixels, kMaxPixels));
}
Colour Col(const ordered_json& obj, const char* key) {
  return static_cast<Colour>(Number(obj, key, 0, 0xFFFFFFFFLL));
}
bool Bool(const ordered_json& obj, const char* key) {
  const ordered_json& v = Member(obj, key);
  if (!v.is_boolean()) WrongType(key);
  return v.get<bool>();
}
QString Str(const ordered_json& obj, const char* key) {
  const ordered_json& v = Member(obj, key);
  if (!v.is_string()) WrongType(key);
  return TextOf(v, kStrBytes);
}

int CellKeyIndex(const std::string& key) {
  static const std::unordered_map<std::string, int> index = [] {
    std::unordered_map<std::string, int> m;
    for (int i = 0; i < kCellKeyCount; ++i) m.emplace(kCellKeys[i].name, i);
    return m;
  }();
  const auto it = index.find(key);
  return it == index.end() ? -1 : it->second;
}

// A cell object as the parser met it, kept as the cell it gives and which of its
// keys were missing or of the wrong type: which of those matter depends on the file's
// version, and that may come after the cells.
struct CellRead {
  static constexpr uint32_t kAll = (1ull << kCellKeyCount) - 1;
  TCell cell;
  uint32_t missing = kAll, wrong = 0;

  void Take(int k, const ordered_json& v) {
    const uint32_t bit = 1u << k;
    missing &= ~bit;
    const CellKey& key = kCellKeys[k];
    const bool ok = std::visit(
        [&](auto member) {
          using Field = std::remove_reference_t<decltype(cell.*member)>;
          if constexpr (std::is_same_v<Field, bool>) {
            if (!v.is_boolean()) return false;
            cell.*member = v.get<bool>();
          } else if constexpr (std::is_same_v<Field, QString>) {
            if (!v.is_string()) return false;
            cell.*member = TextOf(v, key.maxBytes);
          } else {
            const std::optional<long long> n = NumberIn(v, key.lo, key.hi);
            if (!n) return false;
            cell.*member = static_cast<Field>(*n);
          }
          return true;
        },
        key.field);
    wrong = ok ? wrong & ~bit : wrong | bit;
  }
  void TakeContainer(int k) {
    missing &= ~(1u << k);
    wrong |= 1u << k;
  }
  // The cell as the version reads it, or the first fault in reading order.
  TCell Result(long long version) && {
    for (int k = 0; k < kCellKeyCount; ++k) {
      if ((k == kGapKey && version <= 90910) || (k == kTextCellColorKey && version < 1000001)) continue;
      if (missing & (1u << k)) Missing(kCellKeys[k].name);
      if (wrong & (1u << k)) WrongType(kCellKeys[k].name);
    }
    if (version <= 90910) cell.Gap = 0;
    if (version < 1000001) cell.TextCellColor = 0;
    return std::move(cell);
  }
};

// The grid object's scalar settings, looked up by name wherever they stand.
bool IsSettingKey(const std::string& key) {
  static constexpr std::string_view kSettings[] = {
      "FRowcount",      "FColcount",   "FCellLineColor", "FColSizing", "FRowSizing", "FCellLineStyle",
      "FColWidth",      "FRowHeight",  "FTableWidth",    "FTableHeight", "FGap",     "FBorder",
      "FEditFontFocusColor", "FEditFocusColor", "FBackImageFile", "FShowBackImage"};
  return std::find(std::begin(kSettings), std::end(kSettings), key) != std::end(kSettings);
}

// Rows count from the member named "row0" in any case of its letters.
bool IsRow0Key(std::string_view key) {
  return key.size() == 4 && std::equal(key.begin(), key.end(), "ROW0", [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
         });
}

// Beyond this many members the grid object is refused: a real one has 18 settings and
// at most 500 rows.
constexpr size_t kMaxGridMembers = 1'000'000;
// Cell objects that can be read: rows from "row0" on and columns by position, each
// up to the array's size.
constexpr size_t kMaxCellReads = static_cast<size_t>(kMaxGridCount + 1) * (kMaxGridCount + 1);

// The layout text as the parser reads it, with every string cut while it is read: a
// string's first kKeptStringBytes bytes pass, whole characters and escapes, and of
// the rest only a hash is passed on ("#" and 16 hex digits), so that long keys stay
// apart. The rest is still checked as the parser would check it; what the parser
// would refuse is passed on, for the parser to refuse. No text the reader keeps is
// longer than 255 bytes, which no more than 6 x 255 bytes of escapes make, so nothing
// kept changes, and a text of hundreds of megabytes costs no memory. Numbers longer
// than kMaxNumberChars are refused.
class CutStrings : public std::streambuf {
 public:
  static constexpr size_t kKeptStringBytes = 6 * 256;
  static constexpr size_t kMaxNumberChars = 1024;

  explicit CutStrings(std::streambuf& in) : in_(in) {}

  // Where the parser's position (bytes it was given) lies in the text itself.
  size_t SourcePosition(size_t position) const {
    auto it = std::upper_bound(shifts_.begin(), shifts_.end(), position,
                               [](size_t p, const Shift& s) { return p < s.from; });
    if (it == shifts_.begin()) return position;
    --it;
    return static_cast<size_t>(static_cast<long long>(position) + it->by);
  }

 protected:
  int_type underflow() override {
    out_.clear();
    while (out_.empty()) {
      const std::streamsize n = in_.sgetn(block_, sizeof block_);
      if (n <= 0) return traits_type::eof();
      for (std::streamsize i = 0; i < n; ++i) Take(static_cast<unsigned char>(block_[i]));
    }
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(out_[0]);
  }

 private:
  // Where a character stands in its string: between characters, after "\", in the
  // hex digits of "\u", in the continuation bytes of a UTF-8 sequence.
  enum class Unit { Between, Escape, Hex, Utf8 };
  struct Shift {
    size_t from;  // parser positions from here on
    long long by;  // lie this much further on in the text
  };

  void Put(char c) {
    out_.push_back(c);
    ++given_;
  }

  void Take(unsigned char b) {
    ++source_;
    if (!inString_) {
      if (b == '"') {
        inString_ = true;
        kept_ = 0;
        skipping_ = passing_ = false;
        unit_ = Unit::Between;
        high_ = false;
        hash_ = kFnvOffset;
        numberRun_ = 0;
      } else if ((b >= '0' && b <= '9') || b == '-' || b == '+' || b == '.' || b == 'e' || b == 'E') {
        if (++numberRun_ > kMaxNumberChars) throw std::runtime_error("布局文件中的数值过长，已拒绝读取");
      } else {
        numberRun_ = 0;
      }
      Put(static_cast<char>(b));
      return;
    }
    if (!skipping_) {
      const bool ends = b == '"' && unit_ == Unit::Between;
      if (!ends) Track(b);
      Put(static_cast<char>(b));
      if (ends) {
        inString_ = false;
        return;
      }
      // Past the kept bytes, at a character's end (a high surrogate waits for its pair):
      // the rest is only checked.
      if (!passing_ && ++kept_ >= kKeptStringBytes && unit_ == Unit::Between && !high_) {
        skipping_ = true;
        pending_.clear();
      }
      return;
    }
    if (b == '"' && unit_ == Unit::Between && !high_) {
      // The string's end: the hash of what was left out, then the quote.
      static constexpr char kHex[] = "0123456789abcdef";
      Put('#');
      for (int shift = 60; shift >= 0; shift -= 4) Put(kHex[(hash_ >> shift) & 0xF]);
      Put('"');
      shifts_.push_back({given_, static_cast<long long>(source_) - static_cast<long long>(given_)});
      inString_ = false;
      skipping_ = false;
      return;
    }
    pending_.push_back(static_cast<char>(b));
    if (!Track(b)) {
      // The parser would refuse this: it gets the kept bytes, then this unit (with the
      // high half before it), and stops there.
      shifts_.push_back({given_, static_cast<long long>(source_ - pending_.size()) - static_cast<long long>(given_)});
      for (char c : pending_) Put(c);
      skipping_ = false;
      passing_ = true;
      return;
    }
    hash_ = (hash_ ^ b) * kFnvPrime;
    if (unit_ == Unit::Between && !high_) pending_.clear();
  }

  // Follows one byte of a string's content; false when the parser would refuse it.
  bool Track(unsigned char b) {
    switch (unit_) {
      case Unit::Between:
        if (b == '\\') {
          unit_ = Unit::Escape;
          return true;
        }
        if (high_) return false;  // a high surrogate must be followed by its low half
        if (b < 0x20 || b == '"') return false;
        if (b < 0x80) return true;
        if (b >= 0xC2 && b <= 0xDF) return StartUtf8(1, 0x80, 0xBF);
        if (b == 0xE0) return StartUtf8(2, 0xA0, 0xBF);
        if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return StartUtf8(2, 0x80, 0xBF);
        if (b == 0xED) return StartUtf8(2, 0x80, 0x9F);
        if (b == 0xF0) return StartUtf8(3, 0x90, 0xBF);
        if (b >= 0xF1 && b <= 0xF3) return StartUtf8(3, 0x80, 0xBF);
        if (b == 0xF4) return StartUtf8(3, 0x80, 0x8F);
        return false;
      case Unit::Utf8:
        if (b < lo_ || b > hi_) return false;
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0) unit_ = Unit::Between;
        return true;
      case Unit::Escape:
        if (b == 'u') {
          unit_ = Unit::Hex;
          need_ = 4;
          code_ = 0;
          return true;
        }
        if (high_) return false;
        unit_ = Unit::Between;
        return b == '"' || b == '\\' || b == '/' || b == 'b' || b == 'f' || b == 'n' || b == 'r' || b == 't';
      case Unit::Hex: {
        int digit = -1;
        if (b >= '0' && b <= '9') digit = b - '0';
        else if (b >= 'a' && b <= 'f') digit = b - 'a' + 10;
        else if (b >= 'A' && b <= 'F') digit = b - 'A' + 10;
        if (digit < 0) return false;
        code_ = code_ * 16 + static_cast<unsigned>(digit);
        if (--need_ > 0) return true;
        unit_ = Unit::Between;
        const bool low = code_ >= 0xDC00 && code_ <= 0xDFFF;
        if (high_ != low) return false;  // a low half alone, or a high half without one
        high_ = code_ >= 0xD800 && code_ <= 0xDBFF;
        return true;
      }
    }
    return false;
  }
  bool StartUtf8(int need, unsigned char lo, unsigned char hi) {
    unit_ = Unit::Utf8;
    need_ = need;
    lo_ = lo;
    hi_ = hi;
    return true;
  }

  static constexpr std::uint64_t kFnvOffset = 14695981039346656037ull, kFnvPrime = 1099511628211ull;

  std::streambuf& in_;
  char block_[1 << 16];
  std::string out_;
  size_t source_ = 0;  // bytes of the text taken
  size_t given_ = 0;   // bytes given to the parser
  std::vector<Shift> shifts_;
  bool inString_ = false, skipping_ = false, passing_ = false, high_ = false;
  size_t kept_ = 0, numberRun_ = 0;
  Unit unit_ = Unit::Between;
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  unsigned code_ = 0;
  std::string pending_;
  std::uint64_t hash_ = kFnvOffset;
};

// A text in memory as a stream buffer, for CutStrings.
class ViewBuffer : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view text) {
    char* p = const_cast<char*>(text.data());
    setg(p, p, p + text.size());
  }
};

// The file's own members, beside the grids.
bool IsHeaderKey(std::string_view key) { return key == "ConfigName" || key == "Version"; }

// Where the reader keeps the grid's object in its document: a key no grid and no
// member of the file's own can have (a grid's key is at most kComponentNameBytes long).
const std::string& GridSlot() {
  static const std::string slot(kComponentNameBytes + 1, '*');
  return slot;
}

// Reads a layout text into an ordered document of only what the reader looks at: the
// root's "ConfigName", "Version" and this grid's object (under GridSlot()). The
// file's own members are texts and a grid is an object, so a grid whose key is
// "ConfigName" or "Version" is told from them by the shape of its value: the writer
// writes such a grid as it writes any other, and files written so before read too.
// In the grid's object the settings, and the rows from "row0" on as far as a grid can
// reach; in a row the columns a grid can have, each array with its first element.
// That element, a cell object, is read straight into a CellRead and stands in the
// document as an empty binary value whose subtype is its index. Anything else is parsed and dropped (a member whose place
// counts keeps its key, with null for its value). So a 500 x 500 layout takes tens of
// megabytes instead of a gigabyte, and a large file of other content takes none.
// Repeated keys keep their first place and take the last value, as in the document
// the whole text would give.
class LayoutSax {
 public:
  LayoutSax(ordered_json& root, std::vector<CellRead>& cells, std::string componentName, std::string_view text,
            const QString& path)
      : dom_(root, text), cells_(cells), componentName_(std::move(componentName)), text_(text), path_(path) {}

  bool null() { return Scalar(nullptr); }
  bool boolean(bool v) { return Scalar(v); }
  bool number_integer(ordered_json::number_integer_t v) { return Scalar(v); }
  bool number_unsigned(ordered_json::number_unsigned_t v) { return Scalar(v); }
  bool number_float(ordered_json::number_float_t v, const std::string&) { return Scalar(v); }
  bool string(std::string& v) { return Scalar(std::move(v)); }
  bool binary(ordered_json::binary_t&) { return true; }
  bool start_object(size_t) { return Open(true); }
  bool start_array(size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k);
  // The stream the parser reads, whose positions are mapped back to the text's.
  void ReadingFrom(const CutStrings& cut) { cut_ = &cut; }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (cut_) position = cut_->SourcePosition(position);
    if (!text_.empty() || path_.isEmpty()) common::ThrowJsonSyntaxError(text_, position, ex);
    // Read from the file: its head up to the fault gives the line and column.
    QFile f(path_);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(static_cast<qint64>(position)) : QByteArray();
    common::ThrowJsonSyntaxError(std::string_view(head.constData(), static_cast<size_t>(head.size())), position, ex);
  }

 private:
  // Depths of the open containers: root object 1, grid 2, row 3, column array 4, cell 5.
  enum { kRoot = 1, kGrid = 2, kRow = 3, kColumn = 4, kCell = 5 };
  // What becomes of the value that comes next.
  // ByShape: a member of the root that is the file's own or this grid's, whichever
  // its value's shape says (rootKey_).
  enum class Next { Keep, Placeholder, Drop, KeepScalar, ByShape };

  bool Scalar(ordered_json v);
  bool Open(bool object);
  bool Close();
  // The value that comes next, when it is an element of a column array (the callers
  // know: depth_ counts a container already opened when Open asks).
  Next ElementNext() {
    if (firstElementSeen_) return Next::Drop;  // only the first element is ever read
    firstElementSeen_ = true;
    return Next::Keep;
  }

  common::OrderedJsonBuilder dom_;
  const CutStrings* cut_ = nullptr;
  std::vector<CellRead>& cells_;
  std::string componentName_;
  std::string_view text_;
  QString path_;
  int depth_ = 0;
  int skipFrom_ = 0;  // depth of the container being dropped, 0 when none
  Next next_ = Next::Keep;
  std::string rootKey_;
  size_t row0_ = std::string::npos;  // place of "row0" in the grid object
  bool firstElementSeen_ = false;    // in the open column array
  CellRead* cell_ = nullptr;
  int field_ = -1;
};

// Keys whose place counts are kept up to a million in a grid object: a long one is
// kept as its head and a hash of the whole, so many long keys cost little memory and
// still stand apart.
std::string KeptKey(const std::string& k) {
  constexpr size_t kWhole = 64, kHead = 40;
  if (k.size() <= kWhole) return k;
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : k) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string kept = k.substr(0, kHead) + '#';
  for (int shift = 60; shift >= 0; shift -= 4) kept += kHex[(h >> shift) & 0xF];
  return kept;
}

bool LayoutSax::key(std::string& k) {
  if (skipFrom_) return true;
  if (cell_) {
    field_ = CellKeyIndex(k);
    return true;
  }
  if (depth_ == kGrid || depth_ == kRow) k = KeptKey(k);
  switch (depth_) {
    case kRoot:
      if (k != componentName_ && !IsHeaderKey(k)) {
        next_ = Next::Drop;
        return true;
      }
      rootKey_ = k;
      next_ = Next::ByShape;
      return true;
    case kGrid: {
      const bool setting = IsSettingKey(k);
      const bool row0 = row0_ == std::string::npos && IsRow0Key(k);
      const size_t at = dom_.Key(k, kMaxGridMembers);
      if (at == std::string::npos) throw std::runtime_error("布局文件中表格的成员过多，已拒绝读取");
      if (row0 && at == dom_.Size() - 1) row0_ = at;
      const bool row = row0_ != std::string::npos && at >= row0_ && at - row0_ <= static_cast<size_t>(kMaxGridCount);
      next_ = row ? Next::Keep : setting ? Next::KeepScalar : Next::Placeholder;
      return true;
    }
    case kRow: {
      // Columns past the widest grid are never read; keys already there still take a
      // later value.
      const size_t at = dom_.Key(k, static_cast<size_t>(kMaxGridCount) + 1);
      next_ = at == std::string::npos ? Next::Drop : Next::Keep;
      return true;
    }
    default:
      return dom_.key(k);
  }
}

bool LayoutSax::Scalar(ordered_json v) {
  if (skipFrom_) return true;
  if (cell_) {
    if (field_ >= 0) cell_->Take(field_, v);
    return true;
  }
  Next next = std::exchange(next_, Next::Keep);
  if (depth_ == kColumn) next = ElementNext();
  if (next == Next::Drop) return true;
  if (next == Next::ByShape) {
    std::string key = IsHeaderKey(rootKey_) ? rootKey_ : GridSlot();
    dom_.Key(key);
    return dom_.value(std::move(v));
  }
  if (next == Next::Placeholder || (depth_ == kColumn || depth_ == kRow)) return dom_.value(nullptr);
  return dom_.value(std::move(v));
}

bool LayoutSax::Open(bool object) {
  if (++depth_ > common::kMaxJsonDepth) throw common::JsonTooDeep();
  if (skipFrom_) return true;
  if (cell_) {  // an array or object as a cell key's value: of the wrong type, whatever it holds
    if (field_ >= 0) cell_->TakeContainer(field_);
    skipFrom_ = depth_;
    return true;
  }
  // depth_ now counts the container being opened; its holder is at depth_ - 1.
  const int holder = depth_ - 1;
  Next next = std::exchange(next_, Next::Keep);
  if (holder == kColumn) next = ElementNext();
  if (holder == 0) next = object ? Next::Keep : Next::KeepScalar;  // the root: an array is no layout
  if (next == Next::ByShape) {
    // An object under the grid's key is the grid; anything else is the file's own
    // member, when the key is one, and stands as null.
    const bool grid = object && rootKey_ == componentName_;
    std::string key = grid || !IsHeaderKey(rootKey_) ? GridSlot() : rootKey_;
    dom_.Key(key);
    next = grid ? Next::Keep : Next::KeepScalar;
  }
  if (next == Next::Drop) {
    skipFrom_ = depth_;
    return true;
  }
  // Containers where the reader wants an object it walks, or a cell object, are kept;
  // anywhere else only their kind counts, and null stands for them just as well.
  const bool kept = next == Next::Keep && object &&
                    (holder == 0 || holder == kRoot || holder == kGrid || holder == kColumn);
  const bool columnArray = next == Next::Keep && !object && holder == kRow;
  if (!kept && !columnArray) {
    skipFrom_ = depth_;
    return dom_.value(nullptr);
  }
  if (holder == kColumn) {
    if (cells_.size() >= kMaxCellReads) throw std::runtime_error("布局文件中的单元格过多，已拒绝读取");
    cells_.emplace_back();
    cell_ = &cells_.back();
    field_ = -1;
    return dom_.value(ordered_json::binary({}, cells_.size() - 1));
  }
  if (holder == kRoot) row0_ = std::string::npos;  // a repeated grid member starts afresh
  if (columnArray) firstElementSeen_ = false;
  return object ? dom_.start_object() : dom_.start_array();
}

bool LayoutSax::Close() {
  const int closing = depth_--;
  if (skipFrom_) {
    if (closing == skipFrom_) skipFrom_ = 0;
    return true;
  }
  if (cell_ && closing == kCell) {
    cell_ = nullptr;
    return true;
  }
  return dom_.end_object();
}

// Reads what parse left in root and cells into grid.
bool ReadParsedLayout(const ordered_json& root, std::vector<CellRead>& cells, GridModel& grid) {
  if (!root.is_object()) return false;
  const auto name = root.find("ConfigName");
  if (name == root.end() || !name->is_string() || name->get<std::string>() != kLayoutConfigName) return false;
  const auto version = root.find("Version");
  const long long v =
      version != root.end() && version->is_string() ? LayoutVersionNumber(version->get<std::string>()) : 0;
  const auto member = root.find(GridSlot());
  if (member == root.end() || !member->is_object()) return false;
  const ordered_json& g = *member;

  GridModel next;
  next.componentName = grid.componentName;
  next.s = grid.s;
  GridSettings& s = next.s;
  s.RowCount = ClampCount(Number(g, "FRowcount", 0, kMaxGridCount));
  s.ColCount = ClampCount(Number(g, "FColcount", 0, kMaxGridCount));
  s.CellLineColor = Col(g, "FCellLineColor");
  s.ColSizing = Bool(g, "FColSizing");
  s.RowSizing = Bool(g, "FRowSizing");
  s.CellLineStyle = Int(g, "FCellLineStyle");
  s.ColWidth = static_cast<int>(Number(g, "FColWidth", 0, kMaxPixels));
  s.RowHeight = static_cast<int>(Number(g, "FRowHeight", 0, kMaxPixels));
  s.TableWidth = Int(g, "FTableWidth");
  s.TableHeight = Int(g, "FTableHeight");
  s.Gap = Int(g, "FGap");
  s.Border = Bool(g, "FBorder");
  s.EditFontFocusColor = Col(g, "FEditFontFocusColor");
  s.EditFocusColor = Col(g, "FEditFocusColor");
  if (v > 90909) {
    s.BackImageFile = Str(g, "FBackImageFile");
    s.ShowBackImage = Bool(g, "FShowBackImage");
  }
  next.NewCellArray();

  int position = 0, row0 = -1;
  for (const auto& [key, value] : g.items()) {
    if (row0 < 0 && IsRow0Key(key)) row0 = position;
    ++position;
    if (row0 < 0) continue;
    const int r = position - 1 - row0;
    if (r >= next.cells.Rows()) break;
    if (!value.is_object()) WrongType(key.c_str());
    int c = 0;
    for (const auto& [colKey, col] : value.items()) {
      if (c >= next.cells.Cols()) break;
      if (!col.is_array() || col.empty() || !col.front().is_binary()) WrongType(colKey.c_str());
      next.cells.At(r, c) = std::move(cells.at(col.front().get_binary().subtype())).Result(v);
      ++c;
    }
  }
  grid = std::move(next);
  return true;
}

// Parses with parse(handler), reporting a text that is no JSON in the user's words.
template <typename Parse>
bool ReadLayoutWith(GridModel& grid, std::string_view text, const QString& path, Parse parse) {
  ordered_json root;
  std::vector<CellRead> cells;
  try {
    LayoutSax sax(root, cells, GridKey(grid), text, path);
    parse(sax);
  } catch (const common::JsonSyntaxError& e) {
    throw std::runtime_error("布局文件不是有效的 JSON，" + e.Detail());
  } catch (const common::JsonTooDeep& e) {
    throw std::runtime_error(std::string("布局文件不是有效的 JSON：") + e.what());
  } catch (const nlohmann::json::exception&) {
    // Syntax errors are told above; the parser's other messages are English.
    throw std::runtime_error("布局文件不是有效的 JSON");
  }
  return ReadParsedLayout(root, cells, grid);
}

}  // namespace

long long LayoutVersionNumber(std::string_view version) {
  static constexpr long long kWeights[] = {1000000, 10000, 100, 1};
  long long v = 0;
  size_t start = 0;
  for (int part = 0; part < 4 && start <= version.size(); ++part) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    const QString text = QString::fromUtf8(version.substr(start, dot - start));
    v += static_cast<long long>(WholeNumber(ToText(text))) * kWeights[part];
    start = dot + 1;
  }
  return v;
}

QByteArray LayoutJson(const GridModel& grid) {
  QByteArray text;
  LayoutWriter w([&](std::string& part) {
    text.append(part.data(), static_cast<qsizetype>(part.size()));
    part.clear();
  });
  WriteLayout(w, grid);
  return text;
}

qint64 LayoutJsonSize(const GridModel& grid) {
  qint64 bytes = 0;
  LayoutWriter w([&](std::string& part) {
    bytes += static_cast<qint64>(part.size());
    part.clear();
  });
  WriteLayout(w, grid);
  return bytes;
}

void WriteLayoutFile(const GridModel& grid, const QString& path) {
  // Past the file size limit the write fails and says so, in whatever program the
  // component lives; the signal would end that program.
  platform::FileSizeLimitGuard limit;
  QSaveFile file(path);
  // The system's error number of the call that failed tells the cause; Qt's own text
  // of it is English.
  int error = 0;
  auto attempt = [&](auto call) {
    errno = 0;
    const bool done = call();
    if (!done) error = errno;
    return done;
  };
  bool ok = attempt([&] { return file.open(QIODevice::WriteOnly); });
  if (ok) {
    LayoutWriter w([&](std::string& part) {
      const auto size = static_cast<qint64>(part.size());
      ok = ok && attempt([&] { return file.write(part.data(), size) == size; });
      part.clear();
    });
    WriteLayout(w, grid);
    // What the file still buffers is written out here: commit() would put a file
    // whose last part did not reach the disk in place of the earlier one.
    ok = ok && attempt([&] { return file.flush(); }) && attempt([&] { return file.commit(); });
  }
  if (!ok)
    throw std::runtime_error(
        ("保存单元格设置失败：" + path + "：" + gridpanel_detail::WriteFailureCause(path, error)).toStdString());
}

bool ReadLayoutText(std::string_view text, GridModel& grid) {
  return ReadLayoutWith(grid, text, QString(), [&](LayoutSax& sax) {
    ViewBuffer view(text);
    CutStrings cut(view);
    sax.ReadingFrom(cut);
    std::istream in(&cut);
    ordered_json::sax_parse(in, &sax);
  });
}

bool ReadLayoutFromFile(const QString& path, GridModel& grid) {
  QFileInfo info(path);
  if (info.size() > kMaxLayoutFileBytes) throw std::runtime_error("布局文件过大");
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  if (!in) throw std::runtime_error(("无法读取布局文件：" + path).toStdString());
  return ReadLayoutWith(grid, {}, path, [&](LayoutSax& sax) {
    CutStrings cut(*in.rdbuf());
    sax.ReadingFrom(cut);
    std::istream cutIn(&cut);
    ordered_json::sax_parse(cutIn, &sax);
  });
}

}  // namespace gridpanel
