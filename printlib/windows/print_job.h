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

// The preview's print run: asks what to print (the dialog, or the defaults without
// it), and with selectWay (the dialog's way panel shown) first reads the page again
// from the call's template text, then prints the preview's document. A document that
// cannot be printed is refused with its reason; barcode texts that cannot be encoded
// are told once after the job. False when nothing was printed. Throws when the page
// cannot be read or the job cannot start.
bool BeginPrint(TFrmPreview& preview, bool selectWay, bool showDialog);

// The preview's "打印" button.
void PrintFromPreview(TFrmPreview& preview);

// SetInit's "ShowDialog" mode: a hidden preview of the page prints after the print
// dialog with its way panel, the page read again from the template text.
bool ShowPrintWindow(TprintScene& scene, bool showDialog);
