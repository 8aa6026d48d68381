#include "core/ui/my_object_panel.h"

#include <QPainterPath>
#include <QRegion>

TmyObjectPanel::TmyObjectPanel(QWidget* parent) : QFrame(parent) {}

TmyObjectPanel::~TmyObjectPanel() = default;

void TmyObjectPanel::SetExtObj(QObject* obj) {
  if (obj == extObj_.get()) return;
  extObj_.reset(obj);
}

void TmyObjectPanel::SetIsRound(bool v) {
  if (v == isRound_) return;
  isRound_ = v;
  UpdateMask();
  update();
}

void TmyObjectPanel::SetRound(int v) {
  if (v == round_) return;
  round_ = v;
  UpdateMask();
  update();
}

void TmyObjectPanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  UpdateMask();
}

// The window's region follows the size, so it is set whenever the size or the
// corner settings change (not from the paint handler).
void TmyObjectPanel::UpdateMask() {
  if (!isRound_) {
    clearMask();
    return;
  }
  QPainterPath path;
  const qreal r = round_ / 2.0;
  path.addRoundedRect(QRectF(rect()), r, r);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}
