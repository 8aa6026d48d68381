#pragma once
// The markup counts and cuts in characters (code points), and compares tag letters
// in ASCII upper case only: a locale's case mapping must never turn some other
// letter into a tag letter or change a text's length.
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace gridpanel {

using Text = std::u32string;
using TextView = std::u32string_view;

Text ToText(const QString& s);
QString ToQString(TextView t);
// A tag literal written in ASCII.
Text T(std::string_view ascii);

inline char32_t AsciiUpper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }
Text AsciiUpper(TextView t);

// Position of needle (given in upper case) in hay, letters compared in ASCII upper
// case; npos when absent.
size_t FindTag(TextView hay, TextView needle, size_t from = 0);
inline bool HasTag(TextView hay, TextView needle) { return FindTag(hay, needle) != Text::npos; }
// Takes every occurrence of needle out of t; true when there was one.
bool RemoveTag(Text& t, TextView needle);

// The longest head of t that takes at most maxBytes in UTF-8, never half a character.
Text CutToUtf8Bytes(TextView t, size_t maxBytes);
size_t Utf8Bytes(TextView t);
// The same for text that is UTF-8 already.
std::string_view Utf8Head(std::string_view utf8, size_t maxBytes);
// The same in place, for a QString (a lone surrogate counts as the 3 bytes of the
// character UTF-8 writes for it).
void HoldToUtf8Bytes(QString& s, size_t maxBytes);

// The one number reading of the markup and the cell dialog: a whole decimal number
// "-12", "+3" or "34"; anything else (decimals, "$1F" hexadecimal, blanks, overflow)
// is no number: nullopt, and 0 for WholeNumber.
std::optional<int> ParseWholeNumber(TextView t);
int WholeNumber(TextView t);

// Trims characters below 33 at both ends.
Text TrimControl(TextView t);

}  // namespace gridpanel
