#pragma once
// How a numeric cell reads as text: by the kind of its number format (plain number,
// date, time of day) and the workbook's date system.
#include <QString>
#include <QStringView>

namespace excelfmt {

enum class NumberKind { Number, Date, Time };

// The kind of a number format code such as "yyyy-mm-dd;@" or "h:mm AM/PM": letters
// inside quotes, brackets and escapes do not count; a y, d or (without h or s) an m
// makes a date, an h or s alone a time.
NumberKind ClassifyFormatCode(QStringView code);

// The kind of a format id the workbook does not define itself: Excel's built-in ids,
// the Chinese-locale date and time ids included.
NumberKind BuiltinFormatKind(int id);

// The day of a serial date as "yyyy-mm-dd" (its time of day dropped). The 1900 system
// keeps Excel's fictitious 1900-02-29 (serial 60); the 1904 system counts from
// 1904-01-01. An empty text when the serial is outside 1 .. 9999-12-31 (0 in 1904).
QString SerialToDate(double serial, bool date1904);

// The time of day of a serial as "hh:mm:ss", rounded to the second; empty when the
// value is negative or not finite.
QString SerialToTime(double serial);

// Text of a cell value as the program shows numbers: up to 15 significant digits,
// no exponent.
QString NumberText(double v);

// Excel's escape for characters XML cannot carry, "_xHHHH_", decoded.
QString DecodeOoxmlEscapes(const QString& s);

}  // namespace excelfmt
