#include "printlib/render/barcode_errors.h"

#include "printlib/barcode/TFlatBarcode.h"
#include "printlib/helpers/lib_message.h"

BarcodeErrorScope::BarcodeErrorScope() : previous_(TFlatBarcode::ErrorReporter()) {
  TFlatBarcode::ResetReportedErrors();
  TFlatBarcode::SetErrorReporter([this](const QString& message) { pending_ << message; });
}

BarcodeErrorScope::~BarcodeErrorScope() { TFlatBarcode::SetErrorReporter(previous_); }

QStringList BarcodeErrorScope::Take() {
  QStringList out;
  out.swap(pending_);
  return out;
}

void BarcodeErrorScope::ShowPending() {
  for (const QString& message : Take()) ShowLibMessage(message);
}
