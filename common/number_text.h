#pragma once
// The program's one grammar of numbers typed by the user or read from files, and the
// one way it writes a number as text.
#include <QString>
#include <optional>

// Number text as the program writes it: up to 15 significant digits, no exponent,
// "." as decimal point whatever the locale.
QString FormatNumber(double v);

// The largest magnitude the program takes as an amount, a quantity or a price. Below
// it the 15 digits FormatNumber writes still hold every fen, so what is stored, summed
// and shown is what was typed.
inline constexpr double kNumberLimit = 1e13;

// A number typed by the user or read from a file: optional blanks and sign, digits
// with an optional "." and decimals, an optional exponent; finite and below
// kNumberLimit. "nan", "inf", "1e999", "0x10", "1,000" and words are no number.
std::optional<double> ReadNumber(const QString& text);

// What a Chinese input method types for a figure, in the plain forms the grammar
// reads: full-width digits, point and minus ("１２．５", "－３") become "12.5", "-3";
// every other character stays as it is.
QString PlainNumberText(const QString& text);

// A number as the user types one: ReadNumber of its plain form.
std::optional<double> ReadTypedNumber(const QString& text);
