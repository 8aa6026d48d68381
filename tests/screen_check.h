#pragma once
// Whether a shown window lies on the free area of its screen, frame included, and every
// button it shows can be reached there: on the screen, or in a part that scrolls to it.
// Each fault is one readable line. The tests named "...FitsTheScreen..." run on the
// default offscreen screen and again on a 1024 x 600 one (tests/small_screen).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace screencheck {

inline QString Rect(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Faults of the shown window w; waits (with a deadline) for the frame the window
// manager puts round it.
inline QStringList Faults(QWidget& w) {
  QStringList faults;
  const QRect area = w.screen()->availableGeometry();
  if (!QTest::qWaitFor([&] { return area.contains(w.frameGeometry()); }, 5000))
    faults << QStringLiteral("%1 at %2 runs off the free area %3")
                  .arg(w.objectName(), Rect(w.frameGeometry()), Rect(area));
  for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(&w) || b->window() != &w) continue;
    bool scrolls = false;
    for (QWidget* p = b->parentWidget(); p && p != &w; p = p->parentWidget())
      scrolls = scrolls || qobject_cast<QAbstractScrollArea*>(p) != nullptr;
    const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
    if (!scrolls && !area.contains(at))
      faults << QStringLiteral("button %1 \"%2\" at %3 is off the free area %4")
                    .arg(b->objectName(), b->text(), Rect(at), Rect(area));
  }
  return faults;
}

}  // namespace screencheck
