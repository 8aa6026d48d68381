/*
 * Measures the pixel width a button caption or a table column's text needs at the widget's current
 * font and style, and widens the widget or column to that width, never narrowing it.
 * WidenToCaption builds on CaptionWidth, and GrowColumnsToText finds the widest text of each named
 * column and sizes it through ColumnWidthFor.
 */
#include "core/ui/caption_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "core/grid/list_grid.h"

int CaptionWidth(QAbstractButton* b) {
  if (!b) return 0;
  b->ensurePolished();
  QString text = b->text();
  // An ampersand marks a mnemonic and is not drawn, so "&Save" is measured as "Save".
  text.remove(QLatin1Char('&'));
  const QFontMetrics fm(b->font());
  int w = fm.horizontalAdvance(text);
  if (!b->icon().isNull()) w += b->iconSize().width() + fm.horizontalAdvance(QLatin1Char(' '));
  // Frame and margin on both sides, as the style draws a push button.
  const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
  return w + 2 * (frame + margin);
}

void WidenToCaption(QAbstractButton* b) {
  if (!b) return;
  const int need = CaptionWidth(b);
  // Equal minimum and maximum mean a fixed width: the button stays fixed and is only ever raised
  // to need, never lowered.
  if (b->minimumWidth() == b->maximumWidth()) {
    if (b->maximumWidth() < need) b->setFixedWidth(need);
  } else if (b->width() < need) {
    b->setMinimumWidth(std::max(b->minimumWidth(), need));
    b->resize(need, b->height());
  }
}

int ColumnWidthFor(const QTableView* view, int column, const QString& cellText) {
  if (!view) return 0;
  const QHeaderView* h = view->horizontalHeader();
  // Item views keep this margin on each side of a cell's text.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const int cell = QFontMetrics(view->font()).horizontalAdvance(cellText) + 2 * margin + 2;
  return std::max(cell, h ? h->sectionSizeHint(column) : 0);
}

void GrowColumnsToText(ListGrid& grid, const std::vector<TextColumn>& columns, const QStringList& keep) {
  // A long list is judged by its first rows: the texts of one column share a shape.
  constexpr int kRowsMeasured = 1000;
  const QFontMetrics fm(grid.View()->font());
  for (const TextColumn& fit : columns) {
    const QString field = QString::fromLatin1(fit.field);
    const int col = grid.ColumnOfField(field);
    if (col < 0 || !grid.IsColumnVisible(col) || keep.contains(field)) continue;
    QString widest = QString::fromLatin1(fit.sample);
    int widestPx = fm.horizontalAdvance(widest);
    const int rows = std::min(grid.RowCount(), kRowsMeasured);
    for (int r = 0; r < rows; ++r) {
      const QString t = grid.CellText(r, col);
      // Quick bound before the exact measure: a text cannot be wider than its length times the
      // widest glyph. With 5 characters and maxWidth 20 it is at most 100 px, so against a widest
      // of 120 px it is skipped unmeasured.
      if (t.size() * fm.maxWidth() <= widestPx) continue;
      if (const int px = fm.horizontalAdvance(t); px > widestPx) {
        widest = t;
        widestPx = px;
      }
    }
    // The final width adds the cell margins and is never below the header's own size hint.
    const int need = ColumnWidthFor(grid.View(), col, widest);
    if (grid.ColumnWidth(col) < need) grid.SetColumnWidth(col, need);
  }
}
