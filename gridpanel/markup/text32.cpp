#include "gridpanel/markup/text32.h"

#include <QList>
#include <limits>

namespace gridpanel {

Text ToText(const QString& s) {
  const QList<uint> ucs4 = s.toUcs4();
  return Text(reinterpret_cast<const char32_t*>(ucs4.constData()), static_cast<size_t>(ucs4.size()));
}

QString ToQString(TextView t) { return QString::fromUcs4(t.data(), static_cast<qsizetype>(t.size())); }

Text T(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

Text AsciiUpper(TextView t) {
  Text out(t);
  for (char32_t& c : out) c = AsciiUpper(c);
  return out;
}

size_t FindTag(TextView hay, TextView needle, size_t from) {
  if (needle.empty() || needle.size() > hay.size()) return Text::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && AsciiUpper(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return Text::npos;
}

bool RemoveTag(Text& t, TextView needle) {
  bool found = false;
  size_t p = 0;
  while ((p = FindTag(t, needle, p)) != Text::npos) {
    t.erase(p, needle.size());
    found = true;
  }
  return found;
}

static size_t Utf8Width(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

size_t Utf8Bytes(TextView t) {
  size_t n = 0;
  for (char32_t c : t) n += Utf8Width(c);
  return n;
}

Text CutToUtf8Bytes(TextView t, size_t maxBytes) {
  size_t bytes = 0, i = 0;
  for (; i < t.size(); ++i) {
    const size_t w = Utf8Width(t[i]);
    if (bytes + w > maxBytes) break;
    bytes += w;
  }
  return Text(t.substr(0, i));
}

std::string_view Utf8Head(std::string_view utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;  // not inside a character
  return utf8.substr(0, n);
}

void HoldToUtf8Bytes(QString& s, size_t maxBytes) {
  // A UTF-16 unit takes at most 3 bytes of UTF-8 (a pair of them 4): a short text
  // needs no count.
  if (static_cast<size_t>(s.size()) * 3 <= maxBytes) return;
  // Read through a const view: a text shared with other cells must not be copied
  // whole (a megabyte each) before the few hundred bytes kept are cut from it. The cut
  // copies only what it keeps.
  const QString& in = s;
  size_t bytes = 0;
  for (qsizetype i = 0; i < in.size();) {
    const bool pair = in[i].isHighSurrogate() && i + 1 < in.size() && in[i + 1].isLowSurrogate();
    const size_t w = pair ? 4 : Utf8Width(in[i].unicode());
    if (bytes + w > maxBytes) {
      s = in.left(i);
      return;
    }
    bytes += w;
    i += pair ? 2 : 1;
  }
}

std::optional<int> ParseWholeNumber(TextView t) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == U'-' || t[i] == U'+')) negative = t[i++] == U'-';
  if (i == t.size()) return std::nullopt;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < U'0' || t[i] > U'9') return std::nullopt;
    v = v * 10 + (t[i] - U'0');
    if (v > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(negative ? -v : v);
}

int WholeNumber(TextView t) { return ParseWholeNumber(t).value_or(0); }

Text TrimControl(TextView t) {
  size_t b = 0, e = t.size();
  while (b < e && t[b] < 33) ++b;
  while (e > b && t[e - 1] < 33) --e;
  return Text(t.substr(b, e - b));
}

}  // namespace gridpanel
