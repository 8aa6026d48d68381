#pragma once
#include <QStringList>
#include <vector>

class ListGrid;
class QAbstractButton;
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

// A column whose text must show whole, and a typical text of it that sizes the column
// while the grid has no rows.
struct TextColumn {
  const char* field;
  const char* sample;
};
// Grows the shown columns of grid named in columns to their widest text (among the
// first rows, at least the sample), at the fonts the grid has now. A column never
// shrinks here, and the fields in keep (widths the user saved) are left as they are.
void GrowColumnsToText(ListGrid& grid, const std::vector<TextColumn>& columns, const QStringList& keep);
