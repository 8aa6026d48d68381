#include "printlib/render/render_page.h"

#include <QPainter>

#include "printlib/helpers/print_helpers.h"

PrintDocument BuildPrintDocument(const TprintScene&, DataTableLookup, const QDateTime& now) {
  PrintDocument doc;
  doc.Now = now;
  return doc;
}

void RenderPage(QPainter&, const TprintScene&, const PrintDocument&, int, const RenderTarget&) {}
