#pragma once
// Pages with data for the paging and rendering tests: data tables registered under a
// name for the length of a test, and items placed in millimetres.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <memory>

#include "app_support.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/print_scene.h"
#include "printlib/render/render_page.h"

namespace rendertest {

inline void EnsureGui() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testsupport::EnsureApp("printlib_render_tests");
}

// Registers a table: captions, then rows of values; removed when the test ends.
class DataTables {
 public:
  DataTables() { PrintDataGrids.clear(); }
  ~DataTables() { PrintDataGrids.clear(); }
  StringGrid& Add(const QString& name, const QStringList& captions, const std::vector<QStringList>& rows) {
    auto g = std::make_unique<StringGrid>(static_cast<int>(rows.size()) + 1, static_cast<int>(captions.size()));
    for (int c = 0; c < captions.size(); ++c) g->SetCell(c, 0, captions[c]);
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c) g->SetCell(c, static_cast<int>(r) + 1, rows[r][c]);
    PrintDataGrids.push_back({name, std::move(g)});
    return *PrintDataGrids.back().Grid;
  }
  // n rows "品名k", quantity k.
  StringGrid& Numbered(const QString& name, int n) {
    std::vector<QStringList> rows;
    for (int k = 1; k <= n; ++k) rows.push_back({QStringLiteral("品名%1").arg(k), QString::number(k)});
    return Add(name, {QStringLiteral("品名"), QStringLiteral("数量")}, rows);
  }
};

template <class T>
T* Place(TprintScene& s, const QRectF& mm) {
  auto item = std::make_unique<T>();
  item->SetSurfaceResolution(s.PixelPerMmX, s.PixelPerMmY);
  item->SetBoxMm(mm);
  return static_cast<T*>(s.AddTool(std::move(item)));
}

// A table over "子表" with the columns 品名 and 数量 (summed).
inline TptGrid* PlaceTable(TprintScene& s, const QRectF& mm, int rowCount) {
  TptGrid* g = Place<TptGrid>(s, mm);
  g->Grid = QStringLiteral("子表");
  g->RowCount = rowCount;
  g->ShowHead = true;
  g->GridHeadRow = 1;
  g->GridHeadHeight = 8;
  g->SetColCount(2);
  g->Columns(0).Field = g->Columns(0).Caption = QStringLiteral("品名");
  g->Columns(0).Width = 40;
  g->Columns(1).Field = g->Columns(1).Caption = QStringLiteral("数量");
  g->Columns(1).Width = 30;
  g->Columns(1).Sum = true;
  g->SumCol = 1;
  return g;
}

inline TptText* PlaceDataText(TprintScene& s, const QRectF& mm, const QString& field) {
  TptText* t = Place<TptText>(s, mm);
  t->TextSource = TTextSource::tsData;
  t->Grid = QStringLiteral("子表");
  t->Field = field;
  t->DisplayMode = 1;
  return t;
}

// The page drawn at dpi and scale into a white picture of the page's size.
inline QImage DrawPage(const TprintScene& s, const PrintDocument& doc, int page, double dpi, double scale) {
  EnsureGui();
  const RenderTarget t = RenderTarget::AtDpi(dpi, dpi, scale, TRenderMode::Print);
  QImage img(int(std::ceil(t.MmToX(s.Width))), int(std::ceil(t.MmToY(s.Height))), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  RenderPage(p, s, doc, page, t);
  return img;
}

}  // namespace rendertest
