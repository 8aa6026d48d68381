#pragma once
// Pages of a print layout filled with the call's data tables. The paging is worked out
// once per document as plain numbers (pages, label cells, which data rows each item
// shows in each cell, where totals fall), so any page is drawn straight away without
// going through the pages before it, and drawing never changes the items or the data
// (working out the paging writes reformatted cells back into the data once).
#include <QDateTime>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/decimal_sum.h"
#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/string_grid.h"
#include "printlib/model/print_scene.h"
#include "printlib/render/item_render.h"

class QPainter;

using RenderTarget = TRenderTarget;

// What one item needs for paging, fixed when the document is built.
struct ItemPaging {
  const TCustomTool* Item = nullptr;
  const StringGrid* Data = nullptr;  // the item's data table; none: null
  // Data rows the item shows per label cell: 1 for a one-row-per-cell text or barcode,
  // the table's data places for a table (0: the table shows its header only).
  int RowsPerCell = 0;
  int FirstDataRow = 1;   // first data row of the table (row 0 holds the captions)
  int DataRowCount = 0;   // data rows from FirstDataRow on
  int Pages = 0;          // pages this item needs (0: none of its own)
  QString SumText;        // a sum text's whole-table figure, worked out once
  // Tables: the data column of every table column (-1: none) and the whole table's
  // total of every summed column, added exactly over the cell texts as handed over.
  std::vector<int> Columns;
  std::vector<common::DecimalSum> ColumnTotals;
  // Tables: the header rows' texts, the same in every cell.
  std::vector<std::vector<QString>> HeaderTexts;
  // Barcodes: each value the item shows, made ready for the bars once when the
  // document is built (up to kMaxPreparedBarcodes a document; the others are made
  // ready where they are drawn).
  QHash<QString, flatbarcode::TPreparedBarcode> Barcodes;
};
inline constexpr int kMaxPreparedBarcodes = 200000;

struct PrintDocument {
  int PageCount = 1;       // never below 1
  int CellRows = 1;        // label rows per page (at least 1)
  int CellCols = 1;        // label columns per page (at least 1)
  int CellsPerPage() const { return CellRows * CellCols; }
  std::vector<ItemPaging> Items;  // in the scene's item order
  QDateTime Now;                  // date texts show this moment on every page
  // Not empty: why the document must not be printed (its pages draw nothing).
  QString Refusal;
  // Every barcode value of the document its symbology refuses, each message once, in
  // the order of the labels; those barcodes draw a crossed box.
  QStringList BarcodeRefusals;
};

// A table whose rows all go to its header and subtotal would drop every data row.
inline const QString kTableTooShortMessage = QStringLiteral("表格的行数不足，无法打印明细");

// The paper a page goes on in millimetres, width and height as the scene gives them:
// the page's own size, or A4 when the template gives it none.
QSizeF PaperSizeMm(const TprintScene& scene);

// Looks up a data table by name; the library's registry by default.
using DataTableLookup = StringGrid* (*)(const QString& name);

// A data cell as a table column with this many decimals (-1: as stored) prints it: a
// number rounded with halves away from zero on its decimal text (two decimals: the
// money rule of every amount the program shows); any other text as it stands.
QString FixedDecimalsText(const QString& text, int decimals);
// A sum shown with that many decimals (-1: its exact decimal text).
QString SumFiguresText(const common::DecimalSum& sum, int decimals);

// Works out the paging of the scene over the data tables. The total of a summed
// column, its capitals and sum texts are the exact sum of the cells as handed over,
// rounded once to the figures shown; page subtotals add the figures printed on the
// page. Figures already to the fen make the two agree; lines with more decimals than
// they print keep the total of what they hold. Afterwards each cell a table column
// reformats to its decimals is written back into the data table as printed.
// The scene's items must stay alive and unchanged while the document is used.
PrintDocument BuildPrintDocument(const TprintScene& scene, DataTableLookup lookup = nullptr,
                                 const QDateTime& now = QDateTime::currentDateTime());

// The number as a short decimal text: up to 15 significant digits, no exponent, "."
// as the point (1234.5, 3, 0.1).
QString ShortNumberText(double v);
// "%p" becomes the page number, "%P" the page count.
QString ExpandPageNumbers(const QString& text, int page, int pageCount);
// The date and time in a template's format: YYYY year, MM month, DD day, hh hours, mm
// minutes, ss seconds; every other character stands as it is.
QString FormatTemplateDate(const QDateTime& when, const QString& format);

// What a text or barcode item shows in label cell cellIndex (counted over the whole
// document), before the page numbers are put in.
QString ResolveItemText(const TptCustomText& item, const ItemPaging& paging, int cellIndex,
                        const PrintDocument& doc);

// The bands a table shows in label cell cellIndex (counted over the whole document).
std::vector<TGridBand> TableBandsInCell(const TptGrid& grid, const ItemPaging& paging, int cellIndex,
                                        QString* upperTotal);

// Draws page pageIndex (0-based; clamped to the document) of the scene with its page
// top-left at the painter's origin, at the target's resolution and scale.
void RenderPage(QPainter& painter, const TprintScene& scene, const PrintDocument& doc, int pageIndex,
                const RenderTarget& target);

// Every label cell shows the items, or the parts of them, that lie inside the label;
// what lies outside it is not drawn (on a PDF page, not even as hidden text).
// The same page drawn a part at a time, and only where it meets an area: a sheet of
// thousands of labels is drawn in steps between which a window stays live. The label
// cells the area can show are found from the sheet's grid, so a step costs what it
// draws, not the size of the sheet. The scene, the document and the target must stay
// as they are while the drawing goes on.
class PagePainter {
 public:
  // area: the part of the page to draw, in target pixels from the page's top left.
  PagePainter(const TprintScene& scene, const PrintDocument& doc, int pageIndex, const RenderTarget& target,
              const QRectF& area);
  // Draws the next items, at most maxDraws of them; true when the page is done.
  bool DrawSome(QPainter& painter, long long maxDraws);
  bool Done() const { return done_; }
  // Items drawn so far (an item counts once for each label cell it is drawn in).
  long long Drawn() const { return drawn_; }

 private:
  void DrawOne(QPainter& painter, const ItemPaging& ip, int cell, const QRectF& box);
  // Draws from here on inside the label cell at origin only (clipCell_ says which).
  void ClipToCell(QPainter& painter, int cell, const QPointF& origin);
  void EndCellClip(QPainter& painter);

  const TprintScene& scene_;
  const PrintDocument& doc_;
  RenderTarget t_;
  QRectF area_;
  int page_ = 0;
  double cellW_ = 0, cellH_ = 0, gapX_ = 0, gapY_ = 0, areaLeft_ = 0, areaTop_ = 0;
  // A label prints what lies inside it: the label as the designer shows it, in target
  // pixels (empty: a page without a label size, nothing is cut).
  QSizeF label_;
  int clipCell_ = -1;
  // The label cells that can meet the area, and where the drawing has got to.
  int row0_ = 0, row1_ = -1, col0_ = 0, col1_ = -1;
  int row_ = 0, col_ = 0;
  size_t item_ = 0;
  long long drawn_ = 0;
  bool done_ = false;
};
