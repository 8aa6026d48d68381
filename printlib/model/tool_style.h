#pragma once
// Pens, brushes, fonts and colours of the printable items, in the form templates
// store them: colours are the platform colour value (red in the low byte, system
// colours negative), lengths of pens in screen pixels, font sizes in points.
#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clOlive = 0x008080;
constexpr TColor clWhite = 0xFFFFFF;
// System colours: 0xFF000000 | index of the system colour.
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The colour to paint with: plain values are taken as blue-green-red, system colours
// map to the fixed colours of a light desktop theme.
QColor ToQColor(TColor c);

// The colour text of templates: a colour name such as "clBlack" when the value has
// one, otherwise "$" and eight hexadecimal digits.
QString ColorToString(TColor c);
// Colour names, "$hex", "0xhex" and decimal integers; nothing for any other text.
std::optional<TColor> StringToColor(const QString& text);

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

struct TToolPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  int Width = 1;  // screen pixels at view scale 1
  bool operator==(const TToolPen&) const = default;
};

enum class TBrushStyle { bsSolid, bsClear };

struct TToolBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  bool operator==(const TToolBrush&) const = default;
};

struct TToolFont {
  QString Name = QStringLiteral("宋体");
  int Size = 9;  // points
  TColor Color = clWindowText;
  int Charset = 134;  // GB2312
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool operator==(const TToolFont&) const = default;

  // The font to draw with on a device of dpiY logical pixels per inch, its height
  // multiplied by scale and cut to whole pixels.
  QFont ToQFont(double dpiY, double scale = 1.0) const;
  // Character height in pixels on such a device (points rounded to pixels).
  int PixelHeight(double dpiY) const;
};
