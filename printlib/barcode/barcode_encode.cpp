#include "barcode_encode.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <string_view>

const std::array<TBCDataRec, kFlatColeTypeCount> TBCData = {{
    {"Code InterLeaved 2.5", true},
    {"Code Industrial 2.5", true},
    {"Code Matrix 2.5", true},
    {"Code 39", false},
    {"Code 39 Extended", false},
    {"Code 128A", false},
    {"Code 128B", false},
    {"Code 128C", true},
    {"Code 93", false},
    {"Code 93 Extended", false},
    {"Code MSI", true},
    {"Code PostNet", true},
    {"Codabar", false},
    {"EAN-8", true},
    {"EAN-13", true},
    {"EAN-128A", false},
    {"EAN-128B", false},
    {"EAN-128C", true},
    {"UPC-A", true},
    {"UPC-EODD", true},
    {"UPC-EVEN", true},
    {"UPC-Supp2", true},
    {"UPC-Supp5", true},
}};

namespace flatbarcode {
namespace {

using T = TFlatColeType;

constexpr std::array<const char*, kFlatColeTypeCount> kIdentNames = {
    "Code25IL", "Code25IT",  "Code25Mx", "Code39",  "Code39Ext", "Code128A", "Code128B", "Code128C",
    "Code93",   "Code93Ext", "CodeMSI",  "PostNet", "Codabar",   "EAN8",     "EAN13",    "EAN128A",
    "EAN128B",  "EAN128C",   "UPC_A",    "UPC_EODD", "UPC_EVEN", "UPC_S2",   "UPC_S5"};

// ---- tables of the published symbologies ------------------------------------------

// 2 of 5 family: the five elements of a digit, '1' wide.
constexpr std::array<std::string_view, 10> k25 = {"00110", "10001", "01001", "11000", "00101",
                                                  "10100", "01100", "00011", "10010", "01010"};

// Code 39: the nine elements (bar first), '1' wide.
constexpr std::string_view kC39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr std::array<std::string_view, 44> kC39 = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000",
    "000100101", "100100100", "001100100", "100001001", "001001001", "101001000", "000011001",
    "100011000", "001011000", "000001101", "100001100", "001001100", "000011100", "100000011",
    "001000011", "101000010", "000010011", "100010010", "001010010", "000000111", "100000110",
    "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000",
    "011010000", "010000101", "110000100", "011000100", "010101000", "010100010", "010001010",
    "000101010",
    "010010100"};  // the start/stop character "*"

// Full ASCII: the one- or two-character sequence of each code 0..127, written with
// the Code 39 shift letters "$", "%", "/", "+".
constexpr std::array<std::string_view, 128> kFullAscii = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T"};

// Code 93: 43 characters and the four shifts ($) (%) (/) (+), written "[", "]", "{", "}".
constexpr std::string_view kC93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
constexpr std::array<std::string_view, 47> kC93 = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211",
    "141111", "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212",
    "112311", "122112", "132111", "111123", "111222", "111321", "121122", "131121", "212112",
    "212211", "211122", "211221", "221121", "222111", "112122", "112221", "122121", "123111",
    "121131", "311112", "311211", "321111", "112131", "113121", "211131", "121221", "312111",
    "311121", "122211"};
constexpr std::string_view kC93StartStop = "111141";

// Code 128: values 0..102, then the starts A, B, C (103..105); the stop apart.
constexpr std::array<std::string_view, 106> kC128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr std::string_view kC128Stop = "2331112";
constexpr int kC128StartA = 103, kC128StartB = 104, kC128StartC = 105, kFnc1 = 102;
// In code set C: switch to code set B for the characters that follow.
constexpr int kC128CodeB = 100;

// Codabar: seven elements (bar first), '1' wide.
constexpr std::string_view kCodabarChars = "0123456789-$:/.+ABCD";
constexpr std::array<std::string_view, 20> kCodabar = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
    "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
    "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

// POSTNET: five bars per digit, '1' a full bar.
constexpr std::array<std::string_view, 10> kPostNet = {"11000", "00011", "00101", "00110", "01001",
                                                       "01010", "01100", "10001", "10010", "10100"};

// EAN/UPC: module widths of the odd-parity set (space first); the even set is it
// reversed, the right-hand set the same widths bar first.
constexpr std::array<std::string_view, 10> kEanL = {"3211", "2221", "2122", "1411", "1132",
                                                    "1231", "1114", "1312", "1213", "3112"};
// EAN-13: parity of digits 2..7 by the first digit ('G' even).
constexpr std::array<std::string_view, 10> kEan13Parity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL",
                                                           "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG",
                                                           "LGLGGL", "LGGLGL"};
// UPC-E with number system 0: parity by the check digit; number system 1 the inverse.
constexpr std::array<std::string_view, 10> kUpcEParity = {"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG",
                                                          "GLGGLL", "GLLGGL", "GLLLGG", "GLGLGL",
                                                          "GLGLLG", "GLLGLG"};
constexpr std::array<std::string_view, 4> kAddOn2Parity = {"LL", "LG", "GL", "GG"};
constexpr std::array<std::string_view, 10> kAddOn5Parity = {"GGLLL", "GLGLL", "GLLGL", "GLLLG",
                                                            "LGGLL", "LLGGL", "LLLGG", "LGLGL",
                                                            "LGLLG", "LLGLG"};

// ---- helpers ------------------------------------------------------------------------

QString AsciiUpper(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return r;
}

int Digit(const QString& s, int i) { return s.at(i).unicode() - '0'; }

QString FullAscii(const QString& text, bool code93) {
  QString r;
  for (char32_t cp : text.toUcs4()) {
    if (cp > 127) continue;
    std::string_view seq = kFullAscii[cp];
    if (code93) {
      // Code 93 has "$", "%", "/" and "+" as plain characters and its own shifts.
      if (cp == '$' || cp == '%' || cp == '/' || cp == '+') {
        r += QChar(char16_t(cp));
        continue;
      }
      if (seq.size() == 2) {
        const char shift = seq[0] == '$' ? '[' : seq[0] == '%' ? ']' : seq[0] == '/' ? '{' : '}';
        r += QLatin1Char(shift);
        r += QLatin1Char(seq[1]);
        continue;
      }
    }
    r += QString::fromLatin1(seq.data(), qsizetype(seq.size()));
  }
  return r;
}

// Appends elements alternating bar/space from a width string ('1'..'4').
void AddWidths(TBarPattern& p, std::string_view widths, bool barFirst) {
  bool bar = barFirst;
  for (char w : widths) {
    p.push_back({bar ? TBarKind::Bar : TBarKind::Space, std::uint8_t(w - '0')});
    bar = !bar;
  }
}

// Appends elements alternating bar/space from a wide mask ('1' wide = class 2).
void AddWide(TBarPattern& p, std::string_view mask, bool barFirst) {
  bool bar = barFirst;
  for (char m : mask) {
    p.push_back({bar ? TBarKind::Bar : TBarKind::Space, std::uint8_t(m == '1' ? 2 : 1)});
    bar = !bar;
  }
}

void Narrow(TBarPattern& p, TBarKind k) { p.push_back({k, 1}); }

// One EAN/UPC digit in set 'L', 'G' or 'R'.
void AddEanDigit(TBarPattern& p, int d, char set) {
  std::string_view w = kEanL[d];
  if (set == 'G') {
    const char rev[4] = {w[3], w[2], w[1], w[0]};
    AddWidths(p, std::string_view(rev, 4), false);
  } else {
    AddWidths(p, w, set == 'R');
  }
}

void NormalGuard(TBarPattern& p) { AddWidths(p, "111", true); }
void CentreGuard(TBarPattern& p) { AddWidths(p, "11111", false); }

// Data digits of the EAN/UPC kinds and the add-ons (0: not one of them).
int DataDigits(T t) {
  switch (t) {
    case T::EAN8: return 7;
    case T::EAN13: return 12;
    case T::UPC_A: return 11;
    case T::UPC_EODD:
    case T::UPC_EVEN: return 6;
    case T::UPC_S2: return 2;
    case T::UPC_S5: return 5;
    default: return 0;
  }
}

bool IsAddOn(T t) { return t == T::UPC_S2 || t == T::UPC_S5; }

// The check digit of exactly DataDigits(t) digits.
QChar CheckDigitOf(T t, const QString& d) {
  int check = 0;
  switch (t) {
    case T::UPC_EODD: check = Gs1CheckDigit(ExpandUpcE(0, d)); break;
    case T::UPC_EVEN: check = Gs1CheckDigit(ExpandUpcE(1, d)); break;
    case T::UPC_S2: check = (9 * Digit(d, 0) + 3 * Digit(d, 1)) % 10; break;
    case T::UPC_S5:
      check = (3 * (Digit(d, 0) + Digit(d, 2) + Digit(d, 4)) + 9 * (Digit(d, 1) + Digit(d, 3))) % 10;
      break;
    default: check = Gs1CheckDigit(d); break;
  }
  return QChar(char16_t('0' + check));
}

bool AllDigits(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Whether GS1-128 with Checksum appends its digit: a digit over part of a value with
// letters would check nothing a reader could verify, so only all-digit values get it.
bool TakesGs1_128Digit(T t, const QString& data, bool checksum) {
  return checksum && (t == T::EAN128A || t == T::EAN128B || t == T::EAN128C) && !data.isEmpty() &&
         AllDigits(data);
}

// The digit GS1-128 appends with Checksum: weights 1, 3, 1, ... from the first digit.
QChar Gs1_128Digit(const QString& digits) {
  int sum = 0;
  for (int i = 0; i < digits.size(); ++i) sum += Digit(digits, i) * (i % 2 == 0 ? 1 : 3);
  return QChar(char16_t('0' + (10 - sum % 10) % 10));
}

constexpr std::string_view kCodabarStops = "ABCD";

bool IsCodabarStop(QChar c) {
  return c.unicode() < 128 && kCodabarStops.find(char(c.unicode())) != std::string_view::npos;
}

// Whether a character is in the set the encoder of the kind takes.
bool InAlphabet(T t, char32_t cp) {
  const auto in = [cp](std::string_view set) {
    return cp > 0 && cp < 128 && set.find(char(cp)) != std::string_view::npos;
  };
  switch (t) {
    case T::Code39:
    case T::Code39Ext: return in(kC39Chars);
    case T::Code93: return in(kC93Chars.substr(0, 43));
    case T::Code93Ext: return in(kC93Chars);
    // GS1 batch and serial numbers carry letters; code sets A and B encode them.
    case T::Code128A:
    case T::EAN128A: return cp <= 95;
    case T::Code128B:
    case T::EAN128B: return cp >= 32 && cp <= 127;
    case T::Codabar: return in(kCodabarChars);
    default: return cp >= '0' && cp <= '9';
  }
}

QString Refused(T t, const QString& value, const QString& reason) {
  // A value of a whole paragraph would make a box no screen holds.
  constexpr int kShownValue = 60;
  const QString shown = value.size() > kShownValue ? value.left(kShownValue) + QStringLiteral("…") : value;
  return QStringLiteral("条码无法生成：%1 %2，输入为 %3")
      .arg(QString::fromUtf8(TBCData[int(t)].Name), reason, shown);
}

QString CharacterName(char32_t cp) {
  if (cp < 32 || cp == 127 || cp > 0x10FFFF)
    return QStringLiteral("U+%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper();
  return QString::fromUcs4(&cp, 1);
}

// The first character of s outside the kind's set (checked against what the kind
// takes before any conversion: Full ASCII kinds take every code up to 127).
QString BadCharacterRefusal(T t, const QString& value, const QString& s, bool fullAscii) {
  for (char32_t cp : s.toUcs4()) {
    const bool ok = fullAscii ? cp <= 127 : InAlphabet(t, cp);
    if (!ok) return Refused(t, value, QStringLiteral("不能编码字符“%1”").arg(CharacterName(cp)));
  }
  return {};
}

// Codabar's letters A to D are start and stop characters: either the value brings
// both, at its ends, or it has none and gets A and B.
QString CodabarRefusal(const QString& value, const QString& upper) {
  bool letters = false;
  for (QChar c : upper) letters |= IsCodabarStop(c);
  if (!letters) return {};
  const bool framed = upper.size() >= 2 && IsCodabarStop(upper.front()) && IsCodabarStop(upper.back());
  bool inner = false;
  for (int i = 1; framed && i + 1 < upper.size(); ++i) inner |= IsCodabarStop(upper.at(i));
  if (framed && !inner) return {};
  return Refused(T::Codabar, value, QStringLiteral("的起止符 A、B、C、D 只能成对用在首尾"));
}

// An EAN/UPC number (digits only) takes its data digits or those and the right check
// digit; an add-on exactly its digits. withCheck: only the form with the check digit.
QString NumberRefusal(T t, const QString& value, const QString& digits, bool withCheck) {
  const int n = DataDigits(t);
  if (IsAddOn(t)) {
    if (digits.size() == n + (withCheck ? 1 : 0) &&
        (!withCheck || digits.back() == CheckDigitOf(t, digits.left(n))))
      return {};
    return Refused(t, value, QStringLiteral("应为 %1 位数字").arg(n));
  }
  if (digits.size() == n && !withCheck) return {};
  if (digits.size() != n + 1)
    return Refused(t, value, QStringLiteral("应为 %1 位数字，或连同校验位 %2 位").arg(n).arg(n + 1));
  const QChar check = CheckDigitOf(t, digits.left(n));
  if (digits.back() != check) return Refused(t, value, QStringLiteral("的校验位应为 %1").arg(check));
  return {};
}

// Why an encoded text cannot be turned into bars exactly as it stands ("" when it can).
QString EncodedRefusal(T t, const QString& s) {
  QString r = BadCharacterRefusal(t, s, s, false);
  if (!r.isEmpty() || s.isEmpty()) return r;
  if (t == T::Codabar) return CodabarRefusal(s, s);
  if (DataDigits(t) > 0) return NumberRefusal(t, s, s, true);
  return {};
}

// ---- encoders --------------------------------------------------------------------

void Enc25Interleaved(TBarPattern& p, const QString& digits) {
  // The digits go in pairs. An odd count gets a leading zero, as readers and other
  // encoders expect; dropping the last digit instead made a symbol no reader decodes.
  const QString s = digits.size() % 2 ? QLatin1Char('0') + digits : digits;
  AddWidths(p, "1111", true);
  for (int i = 0; i + 1 < s.size(); i += 2) {
    std::string_view a = k25[Digit(s, i)], b = k25[Digit(s, i + 1)];
    for (int k = 0; k < 5; ++k) {
      p.push_back({TBarKind::Bar, std::uint8_t(a[k] == '1' ? 2 : 1)});
      p.push_back({TBarKind::Space, std::uint8_t(b[k] == '1' ? 2 : 1)});
    }
  }
  AddWidths(p, "211", true);
}

void Enc25Industrial(TBarPattern& p, const QString& s) {
  AddWidths(p, "212111", true);
  for (QChar c : s) {
    for (char m : k25[c.unicode() - '0']) {
      p.push_back({TBarKind::Bar, std::uint8_t(m == '1' ? 2 : 1)});
      Narrow(p, TBarKind::Space);
    }
  }
  AddWidths(p, "21112", true);
}

void Enc25Matrix(TBarPattern& p, const QString& s) {
  // The frame bar is wider than a wide element.
  AddWidths(p, "311111", true);
  for (QChar c : s) {
    AddWide(p, k25[c.unicode() - '0'], true);
    Narrow(p, TBarKind::Space);
  }
  AddWidths(p, "31111", true);
}

// The Code 39 values of a text of its characters.
std::vector<int> Code39Values(const QString& s) {
  std::vector<int> values;
  for (QChar c : s) {
    const auto pos = c.unicode() < 128 ? kC39Chars.find(char(c.unicode())) : std::string_view::npos;
    if (pos != std::string_view::npos) values.push_back(int(pos));
  }
  return values;
}

int Code39Check(const std::vector<int>& values) {
  int sum = 0;
  for (int v : values) sum += v;
  return sum % 43;
}

void Enc39(TBarPattern& p, const QString& s, bool checksum) {
  std::vector<int> values = Code39Values(s);
  if (checksum) values.push_back(Code39Check(values));
  AddWide(p, kC39[43], true);
  for (int v : values) {
    Narrow(p, TBarKind::Space);
    AddWide(p, kC39[v], true);
  }
  Narrow(p, TBarKind::Space);
  AddWide(p, kC39[43], true);
}

void Enc93(TBarPattern& p, const QString& s) {
  std::vector<int> values;
  for (QChar c : s) values.push_back(int(kC93Chars.find(char(c.unicode()))));
  auto weighted = [&](int maxWeight) {
    int sum = 0, w = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      sum += *it * w;
      w = w == maxWeight ? 1 : w + 1;
    }
    return sum % 47;
  };
  values.push_back(weighted(20));
  values.push_back(weighted(15));
  AddWidths(p, kC93StartStop, true);
  for (int v : values) AddWidths(p, kC93[v], true);
  AddWidths(p, kC93StartStop, true);
  Narrow(p, TBarKind::Bar);  // termination bar
}

void Enc128(TBarPattern& p, T t, const QString& s, bool checksum) {
  const bool gs1 = t == T::EAN128A || t == T::EAN128B || t == T::EAN128C;
  const bool setC = t == T::Code128C || t == T::EAN128C;
  const bool setA = t == T::Code128A || t == T::EAN128A;
  std::vector<int> values;
  values.push_back(setC ? kC128StartC : setA ? kC128StartA : kC128StartB);
  if (gs1) values.push_back(kFnc1);

  QString data = s;
  if (TakesGs1_128Digit(t, data, checksum)) data += Gs1_128Digit(data);
  if (setC) {
    // An odd count is encoded as typed: a leading "0" would change the number a
    // reader gives (under GS1 even the application identifier). The pairs go in set
    // C, the last digit after a switch to set B.
    for (int i = 0; i + 1 < data.size(); i += 2) values.push_back(Digit(data, i) * 10 + Digit(data, i + 1));
    if (data.size() % 2 != 0) {
      values.push_back(kC128CodeB);
      values.push_back(int(data.back().unicode()) - 32);
    }
  } else {
    for (char32_t cp : data.toUcs4()) {
      int v = 0;  // outside the code set: the space character
      if (setA) {
        if (cp < 32) v = int(cp) + 64;
        else if (cp <= 95) v = int(cp) - 32;
      } else if (cp >= 32 && cp <= 127) {
        v = int(cp) - 32;
      }
      values.push_back(v);
    }
  }
  long long sum = values[0];
  for (size_t i = 1; i < values.size(); ++i) sum += (long long)i * values[i];
  values.push_back(int(sum % 103));
  for (int v : values) AddWidths(p, kC128[v], true);
  AddWidths(p, kC128Stop, true);
}

void EncMsi(TBarPattern& p, const QString& s) {
  // Modulo 10: every second digit from the right doubled, digit sums added.
  int sum = 0;
  for (int i = int(s.size()) - 1, k = 0; i >= 0; --i, ++k) {
    int d = Digit(s, i);
    if (k % 2 == 0) {
      d *= 2;
      d = d / 10 + d % 10;
    }
    sum += d;
  }
  const QString all = s + QChar(char16_t('0' + (10 - sum % 10) % 10));
  AddWidths(p, "21", true);
  for (QChar c : all) {
    const int d = c.unicode() - '0';
    for (int bit = 3; bit >= 0; --bit) AddWidths(p, (d >> bit) & 1 ? "21" : "12", true);
  }
  AddWidths(p, "121", true);
}

void EncPostNet(TBarPattern& p, const QString& s) {
  Narrow(p, TBarKind::Bar);
  Narrow(p, TBarKind::Space);
  for (QChar c : s) {
    for (char m : kPostNet[c.unicode() - '0']) {
      Narrow(p, m == '1' ? TBarKind::Bar : TBarKind::ShortBar);
      Narrow(p, TBarKind::Space);
    }
  }
  Narrow(p, TBarKind::Bar);
}

void EncCodabar(TBarPattern& p, const QString& s) {
  // A text that brings its own start and stop letters is drawn with them; any other
  // gets A and B.
  const QString all = IsCodabarStop(s.front()) ? s : QLatin1Char('A') + s + QLatin1Char('B');
  for (int i = 0; i < all.size(); ++i) {
    if (i > 0) Narrow(p, TBarKind::Space);
    AddWide(p, kCodabar[kCodabarChars.find(char(all.at(i).unicode()))], true);
  }
}

void EncEan(TBarPattern& p, T t, const QString& s) {
  NormalGuard(p);
  switch (t) {
    case T::EAN13: {
      std::string_view parity = kEan13Parity[Digit(s, 0)];
      for (int i = 1; i <= 6; ++i) AddEanDigit(p, Digit(s, i), parity[i - 1]);
      CentreGuard(p);
      for (int i = 7; i <= 12; ++i) AddEanDigit(p, Digit(s, i), 'R');
      NormalGuard(p);
      break;
    }
    case T::EAN8:
    case T::UPC_A: {
      const int half = t == T::EAN8 ? 4 : 6;
      for (int i = 0; i < half; ++i) AddEanDigit(p, Digit(s, i), 'L');
      CentreGuard(p);
      for (int i = half; i < 2 * half; ++i) AddEanDigit(p, Digit(s, i), 'R');
      NormalGuard(p);
      break;
    }
    default: {  // UPC-E
      std::string_view parity = kUpcEParity[Digit(s, 6)];
      for (int i = 0; i < 6; ++i) {
        char set = parity[i];
        if (t == T::UPC_EVEN) set = set == 'G' ? 'L' : 'G';
        AddEanDigit(p, Digit(s, i), set);
      }
      AddWidths(p, "111111", false);
      break;
    }
  }
}

void EncAddOn(TBarPattern& p, T t, const QString& s) {
  std::string_view parity = t == T::UPC_S2 ? kAddOn2Parity[(Digit(s, 0) * 10 + Digit(s, 1)) % 4]
                                           : kAddOn5Parity[Digit(s, 5)];
  AddWidths(p, "112", true);
  for (size_t i = 0; i < parity.size(); ++i) {
    if (i > 0) AddWidths(p, "11", false);
    AddEanDigit(p, Digit(s, int(i)), parity[i]);
  }
}

}  // namespace

bool IsCodeTypeOrdinal(long long ordinal) { return ordinal >= 0 && ordinal < kFlatColeTypeCount; }

QString CodeTypeName(TFlatColeType t) {
  const int i = int(t);
  return IsCodeTypeOrdinal(i) ? QString::fromLatin1(kIdentNames[i]) : QString();
}

bool CodeTypeFromName(const QString& name, TFlatColeType* out) {
  for (int i = 0; i < kFlatColeTypeCount; ++i) {
    if (name == QLatin1String(kIdentNames[i])) {
      if (out) *out = TFlatColeType(i);
      return true;
    }
  }
  return false;
}

int ClampTemplateModul(long long stored) {
  return int(std::clamp<long long>(stored, kTemplateModulMin, kTemplateModulMax));
}

bool IsEanUpc(TFlatColeType t) {
  return t == T::EAN8 || t == T::EAN13 || t == T::UPC_A || t == T::UPC_EODD || t == T::UPC_EVEN;
}

int Gs1CheckDigit(const QString& digits) {
  int sum = 0;
  int w = 3;
  for (int i = int(digits.size()) - 1; i >= 0; --i) {
    sum += Digit(digits, i) * w;
    w = w == 3 ? 1 : 3;
  }
  return (10 - sum % 10) % 10;
}

QString ExpandUpcE(int numberSystem, const QString& six) {
  const QString d = six.left(6).leftJustified(6, QLatin1Char('0'));
  const QString ns = QString::number(numberSystem);
  const QChar last = d.at(5);
  const QString z = QStringLiteral("0000");
  if (last <= QLatin1Char('2')) return ns + d.left(2) + last + z + d.mid(2, 3);
  if (last == QLatin1Char('3')) return ns + d.left(3) + z + QLatin1Char('0') + d.mid(3, 2);
  if (last == QLatin1Char('4')) return ns + d.left(4) + z + QLatin1Char('0') + d.mid(4, 1);
  return ns + d.left(5) + z + last;
}

TBarcodeText PrepareText(TFlatColeType t, const QString& text, bool checksum) {
  TBarcodeText r;
  if (text.isEmpty()) return r;
  const bool upper = t == T::Code39 || t == T::Code93 || t == T::Codabar;
  const bool fullAscii = t == T::Code39Ext || t == T::Code93Ext;
  const QString source = upper ? AsciiUpper(text) : text;
  r.Refusal = BadCharacterRefusal(t, text, source, fullAscii);
  if (r.Refusal.isEmpty() && t == T::Codabar) r.Refusal = CodabarRefusal(text, source);
  if (r.Refusal.isEmpty() && DataDigits(t) > 0) r.Refusal = NumberRefusal(t, text, source, false);
  if (!r.Refusal.isEmpty()) return r;
  r.Encoded = source;
  r.Shown = source;
  switch (t) {
    // A reader gives the start and stop letters back with the data.
    case T::Codabar:
      if (!IsCodabarStop(source.front())) r.Shown = QLatin1Char('A') + source + QLatin1Char('B');
      break;
    // The reader gives back the user's own characters, not the shift pairs.
    case T::Code39Ext: r.Encoded = FullAscii(text, false); break;
    case T::Code93Ext: r.Encoded = FullAscii(text, true); break;
    case T::EAN128A:
    case T::EAN128B:
    case T::EAN128C:
      // The appended digit is data the reader reads, not a check it takes off.
      if (TakesGs1_128Digit(t, source, checksum)) r.Shown += Gs1_128Digit(source);
      break;
    default:
      if (DataDigits(t) > 0 && source.size() == DataDigits(t)) r.Encoded += CheckDigitOf(t, source);
      // An add-on's check digit only sets the parities; no digit of it is drawn.
      if (!IsAddOn(t)) r.Shown = r.Encoded;
      // UPC-E is read as its number system, six digits and check digit.
      if (t == T::UPC_EODD || t == T::UPC_EVEN) r.Shown.prepend(QLatin1Char(t == T::UPC_EODD ? '0' : '1'));
      break;
  }
  // The optional Code 39 check character is read with the data.
  if ((t == T::Code39 || t == T::Code39Ext) && checksum)
    r.Shown += QLatin1Char(kC39Chars[size_t(Code39Check(Code39Values(r.Encoded)))]);
  // Interleaved 2 of 5 has only digit pairs: an odd count gets the leading zero the
  // bars then hold. Code set C ends an odd count in set B and shows it as typed.
  if (t == T::Code25IL && r.Shown.size() % 2 != 0) r.Shown.prepend(QLatin1Char('0'));
  return r;
}

QString SampleText(TFlatColeType t) {
  switch (t) {
    case T::Code39:
    case T::Code39Ext:
    case T::Code93:
    case T::Code93Ext:
    case T::Code128A:
    case T::Code128B:
    case T::EAN128A:
    case T::EAN128B: return QStringLiteral("ABC123");
    case T::Codabar: return QStringLiteral("A123456B");
    case T::EAN8: return QStringLiteral("9638507");
    case T::EAN13: return QStringLiteral("690123456789");
    case T::UPC_A: return QStringLiteral("03600029145");
    case T::UPC_EODD:
    case T::UPC_EVEN: return QStringLiteral("123456");
    case T::UPC_S2: return QStringLiteral("12");
    case T::UPC_S5: return QStringLiteral("12345");
    default: return QStringLiteral("12345678");
  }
}

QString FilterText(TFlatColeType t, const QString& text) { return PrepareText(t, text, false).Encoded; }

QString RefusalText(TFlatColeType t, const QString& text) { return PrepareText(t, text, false).Refusal; }

bool BuildPattern(TFlatColeType t, const QString& encoded, bool checksum, TBarPattern* out, QString* error) {
  if (error) error->clear();
  if (out) out->clear();
  // Whatever the caller hands in is drawn exactly or not at all: no character is
  // dropped, padded or put right on the way to the bars.
  const QString refusal = EncodedRefusal(t, encoded);
  if (!refusal.isEmpty()) {
    if (error) *error = refusal;
    return false;
  }
  TBarPattern p;
  if (encoded.isEmpty()) {
    if (out) *out = std::move(p);
    return true;
  }
  const QString& s = encoded;
  switch (t) {
    case T::Code25IL: Enc25Interleaved(p, s); break;
    case T::Code25IT: Enc25Industrial(p, s); break;
    case T::Code25Mx: Enc25Matrix(p, s); break;
    case T::Code39:
    case T::Code39Ext: Enc39(p, s, checksum); break;
    case T::Code128A:
    case T::Code128B:
    case T::Code128C:
    case T::EAN128A:
    case T::EAN128B:
    case T::EAN128C: Enc128(p, t, s, checksum); break;
    case T::Code93:
    case T::Code93Ext: Enc93(p, s); break;
    case T::CodeMSI: EncMsi(p, s); break;
    case T::PostNet: EncPostNet(p, s); break;
    case T::Codabar: EncCodabar(p, s); break;
    case T::EAN8:
    case T::EAN13:
    case T::UPC_A:
    case T::UPC_EODD:
    case T::UPC_EVEN: EncEan(p, t, s); break;
    case T::UPC_S2:
    case T::UPC_S5: EncAddOn(p, t, s); break;
  }
  if (out) *out = std::move(p);
  return true;
}

TPreparedBarcode PrepareBarcode(TFlatColeType t, const QString& value, bool checksum) {
  TPreparedBarcode r;
  r.Type = t;
  r.Checksum = checksum;
  r.Value = value;
  r.Text = PrepareText(t, value, checksum);
  if (r.Text.Refusal.isEmpty() && !r.Text.Encoded.isEmpty()) {
    QString error;
    if (!BuildPattern(t, r.Text.Encoded, checksum, &r.Pattern, &error)) {
      r.Text.Refusal = error;
      r.Text.Encoded.clear();
      r.Text.Shown.clear();
    }
  }
  return r;
}

double ForcedRatio(TFlatColeType t, double ratio) {
  switch (t) {
    case T::Code25IL:
    case T::Code25IT:
    case T::Code39:
    case T::Code39Ext:
    case T::Codabar:
    case T::EAN8:
    case T::EAN13:
    case T::UPC_A:
    case T::UPC_EODD:
    case T::UPC_EVEN:
    case T::UPC_S2:
    case T::UPC_S5: return 2.0;
    case T::Code25Mx: return std::isnan(ratio) ? 2.25 : std::clamp(ratio, 2.25, 3.0);
    default: return ratio;
  }
}

std::array<int, 4> MakeModules(TFlatColeType t, int modul, double ratio) {
  const double r = ForcedRatio(t, ratio);
  const int m1 = modul;
  double w = std::nearbyint(double(modul) * r);
  // A ratio no template can give (NaN, negative, absurdly large) must not make
  // elements vanish or a picture beyond any page.
  if (!(w >= 1.0)) w = 1.0;
  if (w > 1000.0) w = 1000.0;
  const int m2 = int(w);
  return {m1, m2, m2 * 3 / 2, m2 * 2};
}

QString TooLongText(TFlatColeType t, const QString& text) {
  return Refused(t, text, QStringLiteral("的内容过长"));
}

}  // namespace flatbarcode
