#pragma once

class QAbstractButton;
class QString;
class QTableView;

// Captions are measured at the font a widget ends up with (configured name, scaled
// height, a style sheet's weight): a width that was right for the design font can be
// too narrow for the same caption at a larger text size.

// Width the button needs to show its caption and icon whole.
int CaptionWidth(QAbstractButton* b);
// Widens b when it is too narrow for its caption; a wide enough button is left as it
// is. A button of fixed width keeps a fixed width.
void WidenToCaption(QAbstractButton* b);

// Width a column of view needs to show its header caption (with a sort marker where
// the header draws one) and the cell text whole, at the fonts the view has now.
int ColumnWidthFor(const QTableView* view, int column, const QString& cellText);
