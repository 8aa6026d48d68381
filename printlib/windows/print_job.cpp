#include "printlib/windows/print_job.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <exception>

#include "printlib/helpers/lib_message.h"
#include "printlib/model/print_scene.h"
#include "printlib/render/render_page.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_dialog.h"

std::function<void(QPainter&, int)> RenderingDrawer(const TprintScene& scene, const PrintDocument& doc) {
  return [&scene, &doc](QPainter& painter, int page) {
    // The device's own resolution: the same renderer as on screen, only finer.
    const QPaintDevice* device = painter.device();
    const RenderTarget target =
        RenderTarget::AtDpi(device->logicalDpiX(), device->logicalDpiY(), 1.0, TRenderMode::Print);
    RenderPage(painter, scene, doc, page - 1, target);
  };
}

bool PrintDocumentPages(QWidget* owner, const TprintScene& scene, const PrintDocument& doc, int curPage,
                        bool showDialog) {
  const std::optional<PrintRequest> request =
      ChoosePrint(owner, scene, doc.PageCount, curPage, /*selectWay=*/false, showDialog);
  if (!request) return false;
  PrintPages(scene, doc.PageCount, *request, RenderingDrawer(scene, doc));
  return true;
}

void PrintFromPreview(TFrmPreview& preview) {
  if (!preview.CurScene()) return;
  try {
    PrintDocumentPages(&preview, *preview.CurScene(), preview.Document(), preview.PageIndex(), true);
  } catch (const std::exception& e) {
    // The preview stays open: the user may pick another printer.
    ShowLibMessage(QString::fromUtf8(e.what()));
  }
}

bool ShowPrintWindow(TprintScene& scene, bool showDialog) {
  const PrintDocument doc = BuildPrintDocument(scene);
  PrintDocumentPages(QApplication::activeWindow(), scene, doc, 1, showDialog);
  return true;
}
