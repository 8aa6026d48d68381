/*
 * Converts the stored colour values of templates to Qt colours and to and from colour text, and
 * gives font sizes in pixels. Named colours come from one table that both directions read, so a
 * name written by ColorToString reads back to the same value. Values with a top byte of 0xFF are
 * system colours, resolved through a fixed light-theme table by their low byte.
 */
#include "printlib/model/tool_style.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// One entry of the colour name table; the value is the stored TColor bits.
struct NamedColor {
  const char* name;
  uint32_t value;
};

// The colour names templates use, in the order the colour text prefers them.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

// Fixed RGB values of the system colours (light theme), by system colour index.
constexpr uint32_t kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

}  // namespace

// Ordinary values keep red in the low byte, so 0x0000FF (clRed) gives red 255. System colours past
// the table's end, e.g. index 0x40, come out black.
QColor ToQColor(TColor c) {
  const auto u = static_cast<uint32_t>(c);
  if (c == clNone) return QColor(Qt::transparent);
  if (c == clDefault) return QColor(Qt::black);
  if ((u & 0xFF000000u) == 0xFF000000u) {
    const uint32_t index = u & 0xFFu;
    const uint32_t rgb = index < std::size(kSystemRgb) ? kSystemRgb[index] : 0;
    return QColor::fromRgb(static_cast<QRgb>(rgb));  // stored as RRGGBB
  }
  return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// The first table entry with equal bits wins; any other value becomes "$" with eight upper-case
// hex digits, e.g. 0x123456 gives "$00123456".
QString ColorToString(TColor c) {
  for (const auto& n : kNamedColors)
    if (static_cast<uint32_t>(c) == n.value) return QString::fromLatin1(n.name);
  return QStringLiteral("$%1").arg(static_cast<uint32_t>(c), 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts a table name in any letter case, or a number with an optional leading minus and then "$"
// or "0x" for hexadecimal. A second sign after these is refused, so "-$-1" and "+5" give no
// colour; so do empty text and digits that do not parse.
std::optional<TColor> StringToColor(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  for (const auto& n : kNamedColors)
    if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return static_cast<TColor>(n.value);
  QString digits = t;
  bool negative = false;
  if (digits.startsWith(QLatin1Char('-'))) {
    negative = true;
    digits = digits.mid(1);
  }
  int base = 10;
  if (digits.startsWith(QLatin1Char('$'))) {
    base = 16;
    digits = digits.mid(1);
  } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    digits = digits.mid(2);
  }
  if (digits.isEmpty() || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
    return std::nullopt;
  bool ok = false;
  const qulonglong v = digits.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  // Hexadecimal texts carry the 32 bits of the value; decimal ones the signed value.
  if (base == 16) {
    if (v > 0xFFFFFFFFull) return std::nullopt;
    // The 32 bits are read as a signed value, so "$FFFFFFFF" gives -1 and "-$1" also gives -1.
    const auto bits = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    return static_cast<TColor>(negative ? -bits : bits);
  }
  const int64_t s = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  // The test on v comes first so that values above the int64 range never reach the sign check;
  // "-2147483648" is the lowest text accepted.
  if (v > 0x80000000ull || s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<TColor>(s);
}

// Size is in points, 72 to the inch, rounded to the nearest pixel: 9 pt at 96 dpi gives 12.
int TToolFont::PixelHeight(double dpiY) const {
  return static_cast<int>(std::lround(Size * dpiY / 72.0));
}

QFont TToolFont::ToQFont(double dpiY, double scale) const {
  QFont f(Name);
  // The scaled height is truncated, not rounded: 12 px at scale 0.55 gives 6. The clamp keeps the
  // size between 1 and 100000 pixels.
  const double px = std::trunc(PixelHeight(dpiY) * scale);
  f.setPixelSize(std::max(1, static_cast<int>(std::clamp(px, 1.0, 100000.0))));
  f.setBold(Bold);
  f.setItalic(Italic);
  f.setUnderline(Underline);
  f.setStrikeOut(StrikeOut);
  return f;
}
