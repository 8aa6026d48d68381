#include "core/ui/slot_geometry.h"

#include <QEvent>
#include <QPainter>

#include "core/ui/scaling.h"

FieldSlot FieldSlotAt(int n) {
  const int row = n % 9;
  const int col = n / 9;
  const int top = row * 50 + 21;
  const int labelLeft = col == 0 ? 24 : 464;
  const int editLeft = col == 0 ? 128 : 568;
  // 100 wide: 4 pixels stay free between a caption and its input.
  return {QRect(labelLeft, top + 3, 100, 30), QRect(editLeft, top, 260, 36)};
}

SlotLabel::SlotLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::pair<QFont, QString> SlotLabel::Fit() const {
  QFont f = font();
  // Pixel sizes are the finest steps; the floor is a font height of 8.
  int px = f.pixelSize() > 0 ? f.pixelSize() : PixelSizeForHeight(f, FontHeight(f));
  f.setPixelSize(px);
  const int floorPx = PixelSizeForHeight(f, 8);
  const int room = contentsRect().width();
  while (px > floorPx && QFontMetrics(f).horizontalAdvance(text()) > room) f.setPixelSize(--px);
  return {f, QFontMetrics(f).elidedText(text(), Qt::ElideRight, room)};
}

QString SlotLabel::ShownText() const { return Fit().second; }

void SlotLabel::UpdateTip() {
  const QString shown = ShownText();
  setToolTip(shown == text() ? QString() : text());
}

bool SlotLabel::event(QEvent* e) {
  // The caption may change without this label knowing (setText is not virtual): the
  // tip is settled when it is asked for and whenever the caption is painted.
  if (e->type() == QEvent::ToolTip) UpdateTip();
  return QLabel::event(e);
}

void SlotLabel::paintEvent(QPaintEvent*) {
  const auto [f, shown] = Fit();
  const QString tip = shown == text() ? QString() : text();
  if (toolTip() != tip) setToolTip(tip);
  QPainter p(this);
  p.setFont(f);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect(), static_cast<int>(alignment()), shown);
}
