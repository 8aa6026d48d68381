#pragma once
// Barcode texts a symbology cannot encode, gathered while pages are drawn. A preview
// or a print job tells each of them once, in a message box after the drawing: a box
// opened from inside a paint would stop the paint, and one per label would bury the
// user in boxes.
#include <QStringList>
#include <functional>

class BarcodeErrorScope {
 public:
  // From here on every distinct error is gathered once, also one told before.
  BarcodeErrorScope();
  // The errors go back to whoever gathered them before.
  ~BarcodeErrorScope();
  BarcodeErrorScope(const BarcodeErrorScope&) = delete;
  BarcodeErrorScope& operator=(const BarcodeErrorScope&) = delete;

  bool HasPending() const { return !pending_.isEmpty(); }
  // The errors gathered since the last call.
  QStringList Take();
  // Shows the gathered errors in the library's message box.
  void ShowPending();

 private:
  std::function<void(const QString&)> previous_;
  QStringList pending_;
};
