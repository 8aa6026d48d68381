/*
 * Gathers barcode refusals while a scope lives: the constructor installs a reporter that appends
 * each message to pending_ and, given a context, posts one zero-delay call per batch to show them;
 * the destructor restores the earlier reporter.
 */
#include "printlib/render/barcode_errors.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "printlib/barcode/TFlatBarcode.h"
#include "printlib/helpers/lib_message.h"

QString BarcodeRefusalMessage(const QStringList& refusals) {
  QStringList lines = refusals.mid(0, kRefusalLinesShown);
  // With 13 refusals, the first 10 lines are kept and one more line counts the other 3.
  if (refusals.size() > kRefusalLinesShown)
    lines << QStringLiteral("……另有 %1 个条码无法生成").arg(refusals.size() - kRefusalLinesShown);
  return lines.join(QLatin1Char('\n'));
}

BarcodeErrorScope::BarcodeErrorScope(QObject* tellAfterPaint)
    : previous_(TFlatBarcode::ErrorReporter()), alive_(std::make_shared<bool>(true)) {
  TFlatBarcode::ResetReportedErrors();
  QPointer<QObject> context(tellAfterPaint);
  TFlatBarcode::SetErrorReporter([this, context](const QString& message) {
    pending_ << message;
    // posted_ stays true until the posted call runs, so one paint's burst makes one box.
    if (!context || posted_) return;
    posted_ = true;
    QTimer::singleShot(0, context.data(), [this, alive = std::weak_ptr<bool>(alive_)] {
      // alive_ dies with the scope, so a late call sees it expired and never touches the freed
      // object.
      if (alive.expired()) return;
      posted_ = false;
      RunGuarded([this] { ShowPending(); });
    });
  });
}

BarcodeErrorScope::~BarcodeErrorScope() { TFlatBarcode::SetErrorReporter(previous_); }

QStringList BarcodeErrorScope::Take() {
  QStringList out;
  out.swap(pending_);
  return out;
}

void BarcodeErrorScope::ShowPending() {
  const QStringList all = Take();
  if (!all.isEmpty()) ShowLibMessage(BarcodeRefusalMessage(all));
}

void BarcodeErrorScope::Hold(const QStringList& refusals) { pending_ << TFlatBarcode::MarkReported(refusals); }
