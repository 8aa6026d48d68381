#pragma once
// What the windows of the print library share: the named data tables handed over by
// the program, money in Chinese capitals, the font text of templates, device
// millimetres, the default-printer settings file and forgiving number reading.
#include <QString>
#include <memory>
#include <vector>

#include "printlib/helpers/string_grid.h"
#include "printlib/model/tool_style.h"

class QPaintDevice;

// One named data table: "主表" (master) or "子表" (detail) as the program hands them
// over; row 0 of the grid holds the column captions.
struct TGridRec {
  QString Name;
  std::unique_ptr<StringGrid> Grid;
};

// The tables of the current call in registration order. Names may repeat; lookups
// find the first.
extern std::vector<TGridRec> PrintDataGrids;

// First table named exactly AName (letter case counts), or nullptr.
StringGrid* FindGrid(const QString& AName);
// Index of the first column whose caption (row 0) equals ACaption ignoring letter
// case, or -1. A null grid has no columns.
int GridColumnIndex(const StringGrid* AGrid, const QString& ACaption);
// Cell in row ARow of that column; the empty text when there is no such column.
QString GridCellByCaption(const StringGrid* AGrid, const QString& ACaption, int ARow);

// The amount in Chinese capitals, e.g. 1234.56 → 壹仟贰佰叁拾肆元伍角陆分, rounded
// to whole fen exactly as its "#0.00" figures (common::FixedTwoDecimals), so 0.125
// reads 壹角叁分 beside "0.13". Zero is "零元整"; a negative amount is "负" and the
// text of its size; from 10 000 000 000 000 yuan on, where the units run out, the
// "#0.00" figures. Not a number: the empty text.
QString MoneyToChineseUpper(double AAmount);

// Font text of templates: face, size, colour, character set, then bold, italic,
// underline, strikeout as 1 or 0, each field followed by ",".
QString FontToText(const TToolFont& AFont);
// Font sizes in points as the designer's font dialog takes them.
inline constexpr int kFontMinSize = 1;
inline constexpr int kFontMaxSize = 512;
// Reads that text field by field; a field that is missing keeps the value of a new
// font, one that does not read as a number takes 8 (size), 0 (colour) or 134 (set).
// A size outside kFontMinSize..kFontMaxSize is held to that range. Never fails.
TToolFont TextToFont(const QString& AText);

// Logical pixels per millimetre of a device across (AHorizontal) or down. Without a
// device: the primary screen, or 96 dpi when there is no screen.
double DevicePixelsPerMm(const QPaintDevice* ADevice, bool AHorizontal);
// A length in millimetres as the property and page windows show it: two decimals.
QString MmText(double AMm);

// "vkr_set.ini" in the current directory (section "print", key "defaultPrint" holds
// the default printer). Reads give ADefault when the file, section or key is missing;
// a write replaces the file in one step.
QString VkrSetIniPath();
bool WriteIniSetting(const QString& ASection, const QString& AKey, const QString& AValue);
QString ReadIniSetting(const QString& ASection, const QString& AKey, const QString& ADefault);

// The number a text stands for ("." decimal point, surrounding blanks allowed), or 0
// for anything else, infinities and overflow included.
double StrToFloatSafe(const QString& AText);

// A length in millimetres typed into a field of the designer's windows, held to
// ALo..AHi. A field the user filled with no number, or with one out of range, is
// refused rather than read as 0 or brought into range: the message names the field
// by its caption and shows what was typed.
struct TypedLength {
  double Mm = 0;
  QString Refusal;  // empty: taken
};
TypedLength ReadTypedLength(const QString& AField, const QString& AText, double ALo, double AHi);
// The 32-bit integer (decimal, or hexadecimal after "$"), or 0.
int StrToIntSafe(const QString& AText);

class QWidget;
// The library's windows are laid out in pixels for one face and size, whatever font
// the host program runs with; a larger program font would push captions under their
// controls.
void UseLibraryFont(QWidget& window);

// Sizes a window that is about to be shown so that it, with the frame the window
// manager puts round it, lies on the free area of its screen (without panels and task
// bars), never below its minimum size, and centres it there. Before its first showing
// a window has no frame yet; the frame of the window it opens over stands in for it.
// Where its controls cannot shrink that far, they scroll (common/screen_fit.h).
void FitOnScreen(QWidget& window);
