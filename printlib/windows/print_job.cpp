#include "printlib/windows/print_job.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <exception>
#include <optional>

#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/model/print_scene.h"
#include "printlib/render/barcode_errors.h"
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

namespace {
// A document that would lose its data on paper is said so, and nothing is printed.
bool Refused(const PrintDocument& doc) {
  if (doc.Refusal.isEmpty()) return false;
  ShowLibMessage(doc.Refusal);
  return true;
}
}  // namespace

bool BeginPrint(TFrmPreview& preview, bool selectWay, bool showDialog) {
  if (!preview.CurScene()) return false;
  // Nothing in the dialog offers a way yet, so a reloaded page is read under no way
  // name, and what it would print is known before the dialog as well: a document that
  // cannot be printed is said so before any choice is asked for.
  std::optional<TFrmPreview::ReadPage> reloaded;
  if (selectWay) {
    reloaded = preview.ReadPreviewPage(PrintTemplateText, preview.CurScene()->ModuleName, QString());
    if (Refused(reloaded->doc)) return false;
  } else if (Refused(preview.Document())) {
    return false;
  }
  const std::optional<PrintRequest> request = ChoosePrint(&preview, *preview.CurScene(), preview.PageCount(),
                                                          preview.PageIndex(), selectWay, showDialog);
  if (!request) return false;
  if (reloaded) preview.ShowReadPage(std::move(*reloaded));
  BarcodeErrorScope barcodeErrors;
  barcodeErrors.Hold(preview.Document().BarcodeRefusals);
  struct Tell {
    BarcodeErrorScope& errors;
    ~Tell() {
      try {
        errors.ShowPending();
      } catch (...) {
        // The job is over either way; nothing left to tell the user with.
      }
    }
  } tell{barcodeErrors};
  return PrintPages(*preview.CurScene(), preview.PageCount(), *request,
                    RenderingDrawer(*preview.CurScene(), preview.Document())) > 0;
}

void PrintFromPreview(TFrmPreview& preview) {
  try {
    BeginPrint(preview, false, true);
  } catch (const std::exception& e) {
    // The preview stays open: the user may pick another printer.
    ShowLibFailure(QString::fromUtf8(e.what()));
  }
}

bool ShowPrintWindow(TprintScene& scene, bool showDialog) {
  TFrmPreview preview(QApplication::activeWindow());
  preview.SetInit(scene);
  BeginPrint(preview, true, showDialog);
  return true;
}
