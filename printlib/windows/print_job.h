#pragma once
// Printing a document: the print dialog's choice, then every chosen page drawn by the
// one page renderer on the printer's (or the PDF file's) resolution.
#include <functional>

class QPainter;
class QWidget;
class TFrmPreview;
class TprintScene;
struct PrintDocument;

// Draws page n (from 1) of doc through the page renderer at the painter's device
// resolution: what the print loop calls for every sheet.
std::function<void(QPainter&, int)> RenderingDrawer(const TprintScene& scene, const PrintDocument& doc);

// Asks what to print (with or without the dialog) and prints it; false when nothing
// was printed (cancelled, no printer). Throws when the job cannot start.
bool PrintDocumentPages(QWidget* owner, const TprintScene& scene, const PrintDocument& doc, int curPage,
                        bool showDialog);

// The preview's "打印" button.
void PrintFromPreview(TFrmPreview& preview);

// SetInit's "ShowDialog" mode: the page is counted as for the preview and printed
// after the print dialog, without showing the preview.
bool ShowPrintWindow(TprintScene& scene, bool showDialog);
