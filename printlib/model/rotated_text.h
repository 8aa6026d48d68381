#pragma once
// Writes a text in one of four rotations and nine alignments into a rectangle.
#include <QPoint>
#include <QRect>
#include <QString>

#include "printlib/model/tool_style.h"
#include "printlib/model/tools.h"

class QPainter;

// Offset of the text's starting point from the rectangle's top left, for a W x H
// rectangle and a w x h text (unrotated extent). For r090 the text runs upward from
// the point, for r180 leftward upside down, for r270 downward. Alignments outside
// 0..8 count as 0.
QPoint RotatedTextOffset(int W, int H, int w, int h, TRotation angle, int alignment);

// Extra pixels between characters that spread a w-wide text over W.
int AutoSpaceExtra(int W, int w, int charCount);
// At most maxChars characters of text, a pair of surrogates counted as one place:
// the first ones (part 0), the middle ones (1) or the last ones (2). A character
// takes at least a pixel, so a text longer than the pixels its run has on the
// device shows no more than this much of it.
QString VisibleTextPart(const QString& text, qsizetype maxChars, int part);

// The font height is the font's pixel height on the painter's device times AScale,
// cut to whole pixels. With alignment 0, no rotation and AWordWrap the text is
// word-wrapped into the rectangle; otherwise it is written from the starting point and
// may run past the rectangle. A text of the one sign "¤" is drawn as "○" with "×" over
// it at the same starting point. The painter's font is restored afterwards; its pen is
// left in the text's colour.
void DrawRotatedText(QPainter& ACanvas, const QRect& ARect, const TToolFont& AFont, const QString& AText,
                     bool AAutoSpace, TRotation AAngle, double AScale, bool AWordWrap, int AAlignment);
// The same with the font sized for a target of ADpiY dots per inch, whatever device
// the painter is on (a preview page drawn at print resolution on a screen image).
void DrawRotatedText(QPainter& ACanvas, const QRect& ARect, const TToolFont& AFont, const QString& AText,
                     bool AAutoSpace, TRotation AAngle, double AScale, bool AWordWrap, int AAlignment,
                     double ADpiY);

// A table cell's text, never drawn past the cell into its neighbours. A text that
// fits on one line is written as DrawRotatedText writes it (unturned). A wider one is
// wrapped onto as many lines as the rectangle's height holds, the block placed by the
// alignment; where even those lines cannot hold it, or the rectangle holds one line
// only, what lies past the rectangle's edge is cut, whole characters at a time, so
// no part of it reaches the next cell on paper or in a PDF's text.
void DrawTextInCell(QPainter& ACanvas, const QRect& ARect, const TToolFont& AFont, const QString& AText,
                    bool AAutoSpace, double AScale, bool AWordWrap, int AAlignment, double ADpiY);
