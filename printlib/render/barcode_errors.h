#pragma once
// Barcode values a symbology refuses, told to the user once. A preview or a print
// job works out every refusal of its document before drawing and tells them in one
// message box; what a paint meets beyond those is gathered and told after the paint:
// a box opened from inside a paint would stop it, and one per label would bury the
// user in boxes.
#include <QStringList>
#include <functional>
#include <memory>

class QObject;

// One message for many refusals: each on its own line, the first kRefusalLinesShown
// of them and how many more there are.
inline constexpr int kRefusalLinesShown = 10;
QString BarcodeRefusalMessage(const QStringList& refusals);

class BarcodeErrorScope {
 public:
  // From here on every distinct refusal is gathered once, also one told before. With
  // a context, what a paint gathers is told when the paint is over (a posted call on
  // the context's thread); without, the owner tells it (ShowPending).
  explicit BarcodeErrorScope(QObject* tellAfterPaint = nullptr);
  // The refusals go back to whoever gathered them before.
  ~BarcodeErrorScope();
  BarcodeErrorScope(const BarcodeErrorScope&) = delete;
  BarcodeErrorScope& operator=(const BarcodeErrorScope&) = delete;

  bool HasPending() const { return !pending_.isEmpty(); }
  // The refusals gathered since the last call.
  QStringList Take();
  // Shows the gathered refusals in one message box of the library.
  void ShowPending();
  // Gathers those of the refusals not gathered yet (a document's, worked out before
  // its pages are drawn), so that no paint reports them again.
  void Hold(const QStringList& refusals);

 private:
  std::function<void(const QString&)> previous_;
  QStringList pending_;
  bool posted_ = false;
  std::shared_ptr<bool> alive_;  // a posted telling does nothing once the scope is gone
};
