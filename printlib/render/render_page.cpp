/*
 * Works out how a print layout's items page over their data tables, then draws one page, or part
 * of one, label cell by label cell. BuildPrintDocument walks the scene's items once and gives each
 * an ItemPaging: its data table, rows per cell, page count, table header texts and column totals,
 * and prepared barcodes. It also takes the largest page count, writes reformatted table cells back
 * into the data and collects barcode refusals. Drawing only reads that document: ResolveItemText
 * and TableBandsInCell turn a cell index counted over the whole document into what an item shows
 * there. PagePainter narrows the label grid to the cells that can meet the visible area, then
 * steps through cells and items within a budget, keeping one clip per label; RenderPage draws a
 * whole page in a single step.
 */
#include "printlib/render/render_page.h"

#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/print_helpers.h"

namespace {

// Rounds a/b up for a positive divisor, for example CeilDiv(7, 3) = (7 + 2) / 3 = 3; a divisor of
// zero or below gives 0 instead of dividing. Callers pass a non-negative a.
long long CeilDiv(long long a, long long b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// Narrows a page count held in long long to int, bounded to the fixed ceiling so a huge table
// cannot overflow the int.
int ClampPages(long long n) { return static_cast<int>(std::clamp<long long>(n, 0, 1'000'000'000)); }

// These items take one data row per label cell, so their page count follows the table's row count.
bool OneRowPerCell(const TptCustomText& t) {
  return t.TextSource == TTextSource::tsCondition ||
         ((t.TextSource == TTextSource::tsData || t.TextSource == TTextSource::tsSum) && t.DisplayMode == 1);
}

// Starts at row 1 because row 0 of a data table holds the captions; HandedCell gives the figures
// as handed over rather than the printed text.
common::DecimalSum SumOfTexts(const StringGrid& data, int col) {
  common::DecimalSum sum;
  // Read as the program reads the figures it hands over: by the number a text starts
  // with, none counting 0.
  for (int r = 1; r < data.RowCount(); ++r) sum.AddLeadingNumber(data.HandedCell(col, r).toStdString());
  return sum;
}

// The capitals of an amount name the same fen as its two-decimal figures.
QString MoneyCapitals(const common::DecimalSum& sum) {
  // The capitals are built from the two-decimal Money() text, not the exact sum, so they round the
  // same way as the printed total.
  return MoneyToChineseUpper(QString::fromStdString(sum.Money()).toDouble());
}

// An unknown field gives an empty text, and so does any SumType other than 0 (exact figures) or 1
// (capitals).
QString SumColumnText(const StringGrid& data, const TptCustomText& t) {
  const int col = GridColumnIndex(&data, t.Field);
  if (col < 0) return {};
  const common::DecimalSum sum = SumOfTexts(data, col);
  if (t.SumType == 0) return QString::fromStdString(sum.Text());
  if (t.SumType == 1) return MoneyCapitals(sum);
  return {};
}

// Without a data table every paging field stays zero. Other text items keep Pages 0 and need no
// pages of their own.
void PageText(ItemPaging& ip, const TptCustomText& t, int cellsPerPage) {
  if (!ip.Data) return;
  if (OneRowPerCell(t)) {
    ip.RowsPerCell = 1;
    // Example: 26 rows (25 data rows) on a 2 × 3 label sheet gives CeilDiv(25, 6) = 5 pages.
    ip.Pages = ClampPages(CeilDiv(std::max(0, ip.Data->RowCount() - 1), cellsPerPage));
  }
  // Worked out once here, so each cell returns the same ip.SumText without summing again.
  if (t.TextSource == TTextSource::tsSum) ip.SumText = SumColumnText(*ip.Data, t);
}

// Header rows are rows of the table: a page model set up in code may ask for more.
int HeadRows(const TptGrid& g) { return std::clamp(g.GridHeadRow, 0, std::max(0, g.RowCount)); }

// Fills a table's ItemPaging: header texts, the data column of each table column, whole-table
// totals, data places per cell and the pages they need.
void PageTable(ItemPaging& ip, const TptGrid& g, int cellsPerPage) {
  if (!ip.Data) return;
  const StringGrid& d = *ip.Data;
  const int headRows = HeadRows(g);
  // Data starts at row 1 at least, since row 0 holds the captions; with two header rows the data
  // starts at row 2.
  ip.FirstDataRow = std::max(1, headRows);
  ip.DataRowCount = std::max(0, d.RowCount() - ip.FirstDataRow);
  // Table rows left for data once shown header rows and the subtotal row are taken out. Example:
  // 10 rows, 2 header rows shown and a subtotal give 7 data places per cell.
  ip.RowsPerCell = std::max(0, g.RowCount - (g.ShowHead ? headRows : 0) - (g.ShowSum ? 1 : 0));
  if (g.ShowHead)
    for (int r = 0; r < headRows; ++r) {
      // Header row 0 takes the template's column captions; later header rows read data row r by
      // each column's field.
      std::vector<QString>& texts = ip.HeaderTexts.emplace_back();
      for (int i = 0; i < g.ColCount(); ++i)
        texts.push_back(r == 0 ? g.Columns(i).Caption : GridCellByCaption(&d, g.Columns(i).Field, r));
    }
  ip.Columns.resize(static_cast<size_t>(g.ColCount()));
  // Every column gets an empty sum so ColumnTotals lines up with Columns; only summed columns that
  // are found in the data are filled.
  ip.ColumnTotals.assign(static_cast<size_t>(g.ColCount()), common::DecimalSum());
  for (int i = 0; i < g.ColCount(); ++i) {
    const int col = GridColumnIndex(&d, g.Columns(i).Field);
    ip.Columns[i] = col;
    if (col >= 0 && g.Columns(i).Sum) ip.ColumnTotals[i] = SumOfTexts(d, col);
  }
  // A table without room for data rows shows its header on one page (and, with data
  // rows, refuses the document: see BuildPrintDocument).
  if (ip.RowsPerCell <= 0) {
    ip.RowsPerCell = 0;
    ip.Pages = 1;
    return;
  }
  // The grand total needs a place of its own after the last data row. Example: 20 data rows plus a
  // total with 7 places per cell gives CeilDiv(21, 7) = 3 cells; with 4 cells a page that fits on
  // one page. The max keeps an empty table at one page.
  const long long places = ip.DataRowCount + (g.ShowTotal ? 1 : 0);
  ip.Pages = ClampPages(std::max(1LL, CeilDiv(CeilDiv(places, ip.RowsPerCell), cellsPerPage)));
}

// A column whose field is not in the data (-1) prints empty.
QString CellValueText(const StringGrid& d, int col, int row, int precision) {
  if (col < 0) return {};
  return FixedDecimalsText(d.Cell(col, row), precision);
}

// Writes every data cell a table column shows with fixed decimals back as it prints.
void ReformatTableCells(const TptGrid& g, StringGrid& d) {
  // Starts at the same first data row as PageTable, so header rows are never rewritten.
  const int first = std::max(1, HeadRows(g));
  for (int i = 0; i < g.ColCount(); ++i) {
    const TptGridColumn& c = g.Columns(i);
    // A negative Precision means the column prints the value as stored, so nothing is written
    // back.
    if (c.Precision < 0) continue;
    const int col = GridColumnIndex(&d, c.Field);
    if (col < 0) continue;
    for (int r = first; r < d.RowCount(); ++r) {
      const QString& cell = d.Cell(col, r);
      const QString shown = FixedDecimalsText(cell, c.Precision);
      // Only cells whose printed text differs are written, through SetPrintedCell.
      if (shown != cell) d.SetPrintedCell(col, r, shown);
    }
  }
}

// The part of the page the painter can mark, in the page's coordinates: an item
// wholly outside it shows nothing, and a sheet of many labels puts most of its cells
// there.
QRectF VisibleArea(const QPainter& p) {
  // Maps the device rectangle back through the inverse of the world transform into page
  // coordinates; a painter without a device sees nothing.
  const QPaintDevice* dev = p.device();
  if (!dev) return {};
  bool invertible = false;
  const QTransform inv = p.worldTransform().inverted(&invertible);
  // A transform that cannot be inverted gives an area large enough that every item counts as
  // inside it.
  if (!invertible) return QRectF(-1e12, -1e12, 2e12, 2e12);
  QRectF area = inv.mapRect(QRectF(0, 0, dev->width(), dev->height()));
  if (p.hasClipping()) area &= p.clipBoundingRect();
  // Widened by a pixel on each side so items that only touch the edge are still drawn.
  return area.adjusted(-1, -1, 1, 1);
}

}  // namespace

// Text that DecimalSum::Add rejects as a number comes back unchanged and untrimmed; negative
// decimals also return it as it stands.
QString FixedDecimalsText(const QString& text, int decimals) {
  if (decimals < 0) return text;
  common::DecimalSum v;
  if (!v.Add(text.trimmed().toStdString())) return text;
  return SumFiguresText(v, decimals);
}

// Negative decimals give the sum's exact text; otherwise Fixed rounds it to that many places.
QString SumFiguresText(const common::DecimalSum& sum, int decimals) {
  return QString::fromStdString(decimals < 0 ? sum.Text() : sum.Fixed(decimals));
}

QString ResolveItemText(const TptCustomText& t, const ItemPaging& ip, int cellIndex, const PrintDocument& doc) {
  switch (t.TextSource) {
    case TTextSource::tsConst: return t.Caption();
    case TTextSource::tsData: {
      if (!ip.Data) return {};
      // DisplayMode 0 shows the first data row in every cell, and 1 shows row cellIndex + 1, so
      // cell 0 gets row 1. Any other mode gives -1, which shows nothing.
      const int row = t.DisplayMode == 0 ? 1 : t.DisplayMode == 1 ? cellIndex + 1 : -1;
      // Cells past the last data row show an empty text.
      if (row < 1 || row > ip.Data->RowCount() - 1) return {};
      return GridCellByCaption(ip.Data, t.Field, row);
    }
    case TTextSource::tsSum: return ip.SumText;
    case TTextSource::tsCondition: return {};
    // Every date reads doc.Now, so all pages show the same moment.
    case TTextSource::tsDateTime: return FormatTemplateDate(doc.Now, t.DateFormat);
  }
  return {};
}

QString ShortNumberText(double v) {
  // NaN and infinities print as "0".
  if (!std::isfinite(v)) return QStringLiteral("0");
  QString s = QString::number(v, 'g', 15);
  // When the 15-digit form uses an exponent, the number is printed in fixed form with enough
  // decimals for 15 significant digits. Example: 1e-7 gives 14 + 7 = 21 decimals, and trimming the
  // trailing zeros leaves "0.0000001". Large values get 0 decimals.
  if (s.contains(QLatin1Char('e'))) {
    s = QString::number(v, 'f', std::max(0, 14 - static_cast<int>(std::floor(std::log10(std::fabs(v))))));
    if (s.contains(QLatin1Char('.'))) {
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
  }
  // Negative zero prints as "0".
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString ExpandPageNumbers(const QString& text, int page, int pageCount) {
  // Text without a '%' skips both replacements.
  if (!text.contains(QLatin1Char('%'))) return text;
  QString s = text;
  s.replace(QLatin1String("%p"), QString::number(page));
  s.replace(QLatin1String("%P"), QString::number(pageCount));
  return s;
}

QString FormatTemplateDate(const QDateTime& when, const QString& format) {
  QString out;
  const QDate d = when.date();
  const QTime tm = when.time();
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // "mm" means minutes only after an "hh" has appeared; before that it means the month, like "MM".
  // Example: "YYYY-mm-DD hh:mm" puts the month first and the minutes last.
  bool afterHour = false;
  for (int i = 0; i < format.size();) {
    const QStringView rest = QStringView(format).mid(i);
    // The year is zero-padded to four digits. Tokens are tried at each position, and any character
    // that starts none of them is copied alone.
    if (rest.startsWith(QLatin1String("YYYY"))) { out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')); i += 4; }
    else if (rest.startsWith(QLatin1String("DD"))) { out += two(d.day()); i += 2; }
    else if (rest.startsWith(QLatin1String("hh"))) { out += two(tm.hour()); afterHour = true; i += 2; }
    else if (rest.startsWith(QLatin1String("mm")) && afterHour) { out += two(tm.minute()); i += 2; }
    else if (rest.startsWith(QLatin1String("MM")) || rest.startsWith(QLatin1String("mm"))) { out += two(d.month()); i += 2; }
    else if (rest.startsWith(QLatin1String("ss"))) { out += two(tm.second()); i += 2; }
    else { out += format[i]; ++i; }
  }
  return out;
}

namespace {
// Told before any page is drawn, so a refusal on the tenth page is known on the first.
// Each value is made ready for the bars here, once; the labels that show it draw
// from that.
void CollectBarcodeRefusals(PrintDocument& doc) {
  // Holds the messages already reported, so each refusal is listed once however many labels share
  // it.
  QSet<QString> seen;
  int prepared = 0;
  for (ItemPaging& ip : doc.Items) {
    if (ip.Item->ToolType() != TToolType::ttBarCode || !ip.Item->ItemVisible) continue;
    const auto& bc = static_cast<const TptBarCode&>(*ip.Item);
    const bool perCell = bc.TextSource == TTextSource::tsData && bc.DisplayMode == 1;
    const long long rows = ip.Data ? std::max(0, ip.Data->RowCount() - 1) : 0;
    // Per-cell barcodes resolve every data row up to the number of cells in the document; every
    // other barcode shows the same value in each cell, so cell 0 is enough. The 1LL keeps pages ×
    // cells from overflowing int.
    const int cells =
        perCell ? static_cast<int>(std::min<long long>(rows, 1LL * doc.PageCount * doc.CellsPerPage())) : 1;
    const auto type = static_cast<TFlatColeType>(bc.BarType());
    for (int cell = 0; cell < cells; ++cell) {
      const QString value = ResolveItemText(bc, ip, cell, doc);
      QString refusal;
      // A value already prepared for this item reuses its stored refusal.
      if (const auto it = ip.Barcodes.constFind(value); it != ip.Barcodes.constEnd()) {
        refusal = it->Text.Refusal;
      } else if (prepared < kMaxPreparedBarcodes) {
        ++prepared;
        refusal = ip.Barcodes.insert(value, flatbarcode::PrepareBarcode(type, value, bc.BarCheck))->Text.Refusal;
      } else {
        refusal = flatbarcode::PrepareText(type, value, bc.BarCheck).Refusal;
      }
      // An empty refusal means the symbology accepted the value.
      if (refusal.isEmpty() || seen.contains(refusal)) continue;
      seen.insert(refusal);
      doc.BarcodeRefusals << refusal;
    }
  }
}
}  // namespace

PrintDocument BuildPrintDocument(const TprintScene& scene, DataTableLookup lookup, const QDateTime& now) {
  PrintDocument doc;
  doc.Now = now;
  // A null lookup falls back to FindGrid.
  if (!lookup) lookup = &FindGrid;
  // A label count below 1 would leave no cell to print in: it counts as one.
  doc.CellRows = std::max(1, ClampLabelCells(scene.LbRowCount));
  doc.CellCols = std::max(1, ClampLabelCells(scene.LbColCount));
  // Starts at 1 so a document without paged items still has one page.
  int pages = 1;
  for (const TCustomTool* item : scene.ToolList.List) {
    if (!item) continue;
    ItemPaging ip;
    ip.Item = item;
    switch (item->ToolType()) {
      case TToolType::ttText:
      case TToolType::ttBarCode: {
        const auto& t = static_cast<const TptCustomText&>(*item);
        ip.Data = lookup(t.Grid);
        PageText(ip, t, doc.CellsPerPage());
        break;
      }
      case TToolType::ttGrid: {
        const auto& g = static_cast<const TptGrid&>(*item);
        ip.Data = lookup(g.Grid);
        PageTable(ip, g, doc.CellsPerPage());
        // A table with data rows but no room for them refuses the whole document; PagePainter then
        // draws nothing on any page.
        if (ip.RowsPerCell <= 0 && ip.DataRowCount > 0) doc.Refusal = kTableTooShortMessage;
        break;
      }
      default: break;
    }
    pages = std::max(pages, ip.Pages);
    doc.Items.push_back(std::move(ip));
  }
  // A total is the exact sum of the figures handed over, rounded once, so a bill
  // prints the total the program keeps for it even when its lines carry more decimals
  // than they print; the cells written back as printed keep what was handed over.
  for (const TCustomTool* item : scene.ToolList.List)
    if (item && item->ToolType() == TToolType::ttGrid) {
      // Runs only after every item has been paged, so no paging step reads a cell already
      // rewritten. Each table's data is looked up again here because the rewrite needs a writable
      // grid.
      const auto& g = static_cast<const TptGrid&>(*item);
      if (StringGrid* data = lookup(g.Grid)) ReformatTableCells(g, *data);
    }
  doc.PageCount = pages;
  // Must follow PageCount, since the number of per-cell barcodes checked depends on it.
  CollectBarcodeRefusals(doc);
  return doc;
}

std::vector<TGridBand> TableBandsInCell(const TptGrid& g, const ItemPaging& ip, int cellIndex, QString* upperTotal) {
  using K = TGridBand::Kind;
  std::vector<TGridBand> bands;
  // Cleared first, so a cell without a capitals line hands back an empty text.
  if (upperTotal) upperTotal->clear();
  if (!ip.Data) return bands;
  const StringGrid& d = *ip.Data;
  const int n = g.ColCount();
  for (const std::vector<QString>& texts : ip.HeaderTexts) bands.push_back(TGridBand{K::Header, texts});
  const long long R = ip.RowsPerCell;
  // A header-only table shows its headers in every cell.
  if (R <= 0) return bands;
  const bool tot = g.ShowTotal;
  const long long places = ip.DataRowCount + (tot ? 1 : 0);
  // Index of the cell holding the last place. Example: 21 places at R = 7 gives (21 - 1) / 7 = 2;
  // cells past it get headers only.
  const long long lastCell = places == 0 ? 0 : (places - 1) / R;
  if (cellIndex > lastCell) return bands;
  const bool last = cellIndex == lastCell;
  const long long from = cellIndex * R;
  // Capped at the data rows: in the example the last cell runs rows 14..19, six rows, and the
  // seventh place is left for the total.
  const long long to = std::min<long long>(ip.DataRowCount, from + R);
  std::vector<common::DecimalSum> pageSums(static_cast<size_t>(n));
  for (long long k = from; k < to; ++k) {
    const int row = ip.FirstDataRow + static_cast<int>(k);
    TGridBand b{K::Data, {}};
    for (int i = 0; i < n; ++i) {
      const TptGridColumn& c = g.Columns(i);
      b.texts.push_back(CellValueText(d, ip.Columns[i], row, c.Precision));
      // A page subtotal adds the figures printed above it.
      if (c.Sum) pageSums[i].AddLeadingNumber(b.texts.back().toStdString());
    }
    bands.push_back(std::move(b));
  }
  const long long shown = std::max(0LL, to - from);
  // Fullnull pads the last cell with empty rows up to its data places, keeping one for the total:
  // with 4 rows shown and R = 7 that adds 2 fillers.
  if (last && g.Fullnull)
    for (long long k = shown; k < R - (tot ? 1 : 0); ++k) bands.push_back(TGridBand{K::Filler, {}});
  // A cell that holds only the total has no rows to sum.
  if (g.ShowSum && (shown > 0 || !last)) {
    TGridBand b{K::Subtotal, std::vector<QString>(static_cast<size_t>(n))};
    for (int i = 0; i < n; ++i)
      if (g.Columns(i).Sum) b.texts[i] = SumFiguresText(pageSums[i], g.Columns(i).Precision);
    // SumCol is 1-based; that column shows the subtotal's label in place of a figure.
    if (g.SumCol >= 1 && g.SumCol <= n) b.texts[g.SumCol - 1] = g.SumText;
    bands.push_back(std::move(b));
  }
  if (last && tot) {
    TGridBand b{K::Total, std::vector<QString>(static_cast<size_t>(n))};
    const common::DecimalSum* upper = nullptr;
    for (int i = 0; i < n; ++i) {
      const TptGridColumn& c = g.Columns(i);
      if (!c.Sum) continue;
      b.texts[i] = SumFiguresText(ip.ColumnTotals[i], c.Precision);
      // The capitals come from the first summed column whose caption matches DaxieText, ignoring
      // case; if none matches they spell a zero sum.
      if (!upper && c.Caption.compare(g.DaxieText, Qt::CaseInsensitive) == 0) upper = &ip.ColumnTotals[i];
    }
    // With capitals shown, the label cell of the total row stays empty, and the capitals line goes
    // out through upperTotal.
    if (g.SumCol >= 1 && g.SumCol <= n) b.texts[g.SumCol - 1] = g.ShowDaxie ? QString() : g.TotalText;
    if (g.ShowDaxie && upperTotal)
      *upperTotal = QStringLiteral("合计大写:") + MoneyCapitals(upper ? *upper : common::DecimalSum());
    bands.push_back(std::move(b));
  }
  return bands;
}

QSizeF PaperSizeMm(const TprintScene& scene) {
  // The negated tests also send NaN sizes to A4.
  if (!(scene.Width > 0) || !(scene.Height > 0)) return QSizeF(210, 297);
  return QSizeF(scene.Width, scene.Height);
}

namespace {

// Of n label cells a pitch apart from base (each start rounded to the pixel), the first
// and last whose items, lo..hi from the cell's start, can meet from..to; last < first
// when none can.
std::pair<int, int> CellRange(int n, double base, double pitch, double lo, double hi, double from, double to) {
  if (n <= 0 || !(lo <= hi)) return {0, -1};
  // A pitch of zero, below zero or not finite, or an unbounded area, makes every cell a candidate.
  if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(from) || !std::isfinite(to)) return {0, n - 1};
  // The rounding moves a cell's start by up to two pixels from k × pitch.
  const double slack = std::ceil(2 / pitch) + 1;
  // Cell k's items span base + k × pitch + lo through + hi. Example: base 0, pitch 100, lo 5, hi
  // 60, area 250..420 and slack 2 give first = floor(190 / 100) - 2 = -1 (clamped to 0) and last =
  // ceil(415 / 100) + 2 = 7 (clamped to n - 1).
  const double first = std::floor((from - base - hi) / pitch) - slack;
  const double last = std::ceil((to - base - lo) / pitch) + slack;
  // The whole range falls before cell 0 or after the last cell.
  if (last < 0 || first > n - 1) return {0, -1};
  return {static_cast<int>(std::max(first, 0.0)), static_cast<int>(std::min(last, double(n - 1)))};
}

// Whether an item's box has a part inside the label; a box without width or height
// (a line) counts where it lies.
bool MeetsLabel(const QRectF& box, const QRectF& label) {
  const QRectF b = box.normalized();
  auto meets = [](double lo, double hi, double from, double to) {
    // An extent with length must overlap strictly, so touching edges do not count; a zero-length
    // extent counts when its point lies within the label, edges included.
    return hi > lo ? lo < to && hi > from : lo >= from && lo <= to;
  };
  return meets(b.left(), b.right(), label.left(), label.right()) &&
         meets(b.top(), b.bottom(), label.top(), label.bottom());
}

QRectF BoxInCell(const TCustomTool& item, const RenderTarget& t, const QPointF& origin) {
  const QRectF mm = item.BoxMm();
  // Each corner is rounded to a pixel before the shift, so an item keeps the same pixel size in
  // every cell.
  return QRectF(QPointF(std::nearbyint(t.MmToX(mm.left())) + origin.x(), std::nearbyint(t.MmToY(mm.top())) + origin.y()),
                QPointF(std::nearbyint(t.MmToX(mm.right())) + origin.x(),
                        std::nearbyint(t.MmToY(mm.bottom())) + origin.y()));
}

}  // namespace

PagePainter::PagePainter(const TprintScene& scene, const PrintDocument& doc, int pageIndex, const RenderTarget& t,
                         const QRectF& area)
    : scene_(scene), doc_(doc), t_(t), area_(area) {
  // A refused document starts done and draws nothing.
  done_ = !doc.Refusal.isEmpty();
  // Clamped into 0..PageCount - 1, with at least page 0.
  page_ = std::clamp(pageIndex, 0, std::max(1, doc.PageCount) - 1);
  cellW_ = t.MmToX(scene.LbWidth);
  cellH_ = t.MmToY(scene.LbHeight);
  gapX_ = t.MmToX(scene.LbLandscape);
  gapY_ = t.MmToY(scene.Lbportrait);
  const QSizeF label = scene.SurfaceMm();
  if (label.width() > 0 && label.height() > 0)
    label_ = QSizeF(std::nearbyint(t.MmToX(label.width())), std::nearbyint(t.MmToY(label.height())));
  areaLeft_ = std::trunc(t.MmToX(scene.LeftMargin));
  areaTop_ = std::trunc(t.MmToY(scene.TopMargin));
  // Where the visible items lie in a cell, from its top left (boxes without a size
  // included).
  double left = std::numeric_limits<double>::infinity(), right = -left, top = left, bottom = -left;
  for (const ItemPaging& ip : doc.Items)
    if (ip.Item->ItemVisible) {
      const QRectF b = BoxInCell(*ip.Item, t, QPointF()).normalized();
      left = std::min(left, b.left());
      right = std::max(right, b.right());
      top = std::min(top, b.top());
      bottom = std::max(bottom, b.bottom());
    }
  // With no visible items the bounds stay infinite and this test fails, so the page is done.
  if (!(left <= right)) {
    done_ = true;
    return;
  }
  // A cell's pitch is its size plus the gap to the next cell.
  std::tie(row0_, row1_) = CellRange(doc.CellRows, areaTop_, cellH_ + gapY_, top, bottom, area.top(), area.bottom());
  std::tie(col0_, col1_) =
      CellRange(doc.CellCols, areaLeft_, cellW_ + gapX_, left, right, area.left(), area.right());
  if (row1_ < row0_ || col1_ < col0_) done_ = true;
  row_ = row0_;
  col_ = col0_;
}

bool PagePainter::DrawSome(QPainter& painter, long long maxDraws) {
  long long budget = maxDraws;
  // Items of a visible cell that lie outside the area are passed over, a few at the
  // cost of one drawn.
  long long passes = 0;
  // Bounds how many items one call looks at, including those passed over, so a step across many
  // off-area items still returns. It stays at maxDraws when multiplying would overflow.
  const long long passLimit = maxDraws > std::numeric_limits<long long>::max() / 64 ? maxDraws : maxDraws * 64;
  while (!done_ && budget > 0 && passes < passLimit) {
    ++passes;
    // Cell index over the whole document. Example: page 2 of a 3 × 4 sheet at row 1, column 2
    // gives 2 × 12 + 1 × 4 + 2 = 30.
    const int cell = page_ * doc_.CellsPerPage() + row_ * doc_.CellCols + col_;
    const QPointF origin(areaLeft_ + std::nearbyint(col_ * cellW_) + std::nearbyint(col_ * gapX_),
                         areaTop_ + std::nearbyint(row_ * cellH_) + std::nearbyint(row_ * gapY_));
    const ItemPaging& ip = doc_.Items[item_];
    if (ip.Item->ItemVisible) {
      const QRectF box = BoxInCell(*ip.Item, t_, origin);
      // A sizeless box never intersects, so its corner being inside the area is checked as well.
      if ((box.intersects(area_) || area_.contains(box.topLeft())) &&
          (label_.isEmpty() || MeetsLabel(box, QRectF(origin, label_)))) {
        ClipToCell(painter, cell, origin);
        DrawOne(painter, ip, cell, box);
        ++drawn_;
        --budget;
      }
    }
    // Moves on through items, then columns, then rows; the position stays in the members, so the
    // next call resumes where this one stopped.
    if (++item_ < doc_.Items.size()) continue;
    item_ = 0;
    if (++col_ <= col1_) continue;
    col_ = col0_;
    if (++row_ > row1_) done_ = true;
  }
  // The clip is undone at the end of every call so each step leaves the painter balanced; the next
  // call clips again because clipCell_ is back at -1.
  EndCellClip(painter);
  return done_;
}

void PagePainter::ClipToCell(QPainter& painter, int cell, const QPointF& origin) {
  // Consecutive items in the same cell reuse the clip already set.
  if (label_.isEmpty() || clipCell_ == cell) return;
  EndCellClip(painter);
  // One cut per label, not per item: a PDF page pays a saved state for each.
  painter.save();
  // IntersectClip keeps any clip already on the painter, such as the visible area.
  painter.setClipRect(QRectF(origin, label_), Qt::IntersectClip);
  clipCell_ = cell;
}

void PagePainter::EndCellClip(QPainter& painter) {
  // Nothing was saved, so there is nothing to restore.
  if (clipCell_ < 0) return;
  painter.restore();
  clipCell_ = -1;
}

void PagePainter::DrawOne(QPainter& painter, const ItemPaging& ip, int cell, const QRectF& box) {
  const TCustomTool& item = *ip.Item;
  const int page = page_;
  const PrintDocument& doc = doc_;
  const RenderTarget& t = t_;
  switch (item.ToolType()) {
    case TToolType::ttText: {
      const auto& tx = static_cast<const TptCustomText&>(item);
      // Page numbers are 1-based in the text.
      DrawTextItem(painter, tx, box, t, ExpandPageNumbers(ResolveItemText(tx, ip, cell, doc), page + 1, doc.PageCount));
      break;
    }
    case TToolType::ttBarCode: {
      const auto& bc = static_cast<const TptBarCode&>(item);
      // A ShowTextPosition of 0 to 3 sets the rotation; any other value uses the item's Angle().
      const TRotation turn = bc.ShowTextPosition >= 0 && bc.ShowTextPosition <= 3
                                 ? static_cast<TRotation>(bc.ShowTextPosition)
                                 : bc.Angle();
      const QString value = ResolveItemText(bc, ip, cell, doc);
      const auto ready = ip.Barcodes.constFind(value);
      // Passes the bars BuildPrintDocument prepared, or null when the value was not stored.
      DrawBarCodeItem(painter, bc, box, t, value, turn, ready == ip.Barcodes.constEnd() ? nullptr : &*ready);
      break;
    }
    case TToolType::ttGrid: {
      const auto& g = static_cast<const TptGrid&>(item);
      QString upper;
      std::vector<TGridBand> bands = TableBandsInCell(g, ip, cell, &upper);
      // Page numbers are put into every table text, headers and totals included.
      for (TGridBand& b : bands)
        for (QString& s : b.texts) s = ExpandPageNumbers(s, page + 1, doc.PageCount);
      DrawGridBands(painter, g, box, t, bands, upper);
      break;
    }
    default: DrawItemInBox(painter, item, box, t); break;
  }
}

void RenderPage(QPainter& painter, const TprintScene& scene, const PrintDocument& doc, int pageIndex,
                const RenderTarget& t) {
  // Clips to what the painter can show and gives an unlimited budget, so one call draws the whole
  // page.
  PagePainter(scene, doc, pageIndex, t, VisibleArea(painter)).DrawSome(painter, std::numeric_limits<long long>::max());
}
