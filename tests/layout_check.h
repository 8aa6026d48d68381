#pragma once
// Layout checks for windows at a large text size: a caption cut by its own widget, a
// caption widget overlapping a neighbour, a widget running past its parent's edge, a
// grid title or cell text wider than its column. Each fault is one readable line, so a
// test can print them all: EXPECT_THAT(CaptionFaults(w), IsEmpty()).
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace layoutcheck {

inline QString NameOf(const QWidget* w) {
  QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  if (auto* l = qobject_cast<const QLabel*>(w)) n += QStringLiteral(" \"%1\"").arg(l->text());
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += QStringLiteral(" \"%1\"").arg(b->text());
  return n;
}

// Width a caption needs inside its widget, or -1 when the widget shows no plain
// one-line caption to measure.
inline int NeededWidth(QWidget* w) {
  w->ensurePolished();
  const QFontMetrics fm(w->font());
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
      return -1;
    return fm.horizontalAdvance(l->text()) + 2 * l->margin() + 2 * l->frameWidth() + std::max(0, l->indent());
  }
  auto* b = qobject_cast<QAbstractButton*>(w);
  if (!b || b->text().isEmpty()) return -1;
  QString text = b->text();
  text.remove(QLatin1Char('&'));
  int need = fm.horizontalAdvance(text);
  if (!b->icon().isNull()) need += b->iconSize().width() + 2;
  if (qobject_cast<QCheckBox*>(b)) {
    need += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
            b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
  } else {
    need += 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  }
  return need;
}

inline bool IsCaptionOrInput(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w);
}

// Every shown label, button and input under root (the inner parts of compound widgets
// left out): its caption fits its width and height, it lies inside its parent, and it
// overlaps no sibling of those kinds.
inline QStringList CaptionFaults(QWidget* root) {
  QStringList faults;
  const auto all = root->findChildren<QWidget*>();
  QList<QWidget*> shown;
  for (QWidget* w : all) {
    if (!w->isVisibleTo(root) || !IsCaptionOrInput(w)) continue;
    // Parts of a compound widget (the line edit of a combo box, a spin box...) are
    // placed by their owner.
    bool inner = false;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
      inner = inner || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
              qobject_cast<QAbstractItemView*>(p);
    if (inner) continue;
    shown << w;
  }
  for (QWidget* w : shown) {
    const int need = NeededWidth(w);
    if (need > w->width())
      faults << QStringLiteral("%1: caption needs %2 px, has %3").arg(NameOf(w)).arg(need).arg(w->width());
    if (need >= 0 && QFontMetrics(w->font()).height() > w->height())
      faults << QStringLiteral("%1: text %2 px high, widget %3")
                    .arg(NameOf(w))
                    .arg(QFontMetrics(w->font()).height())
                    .arg(w->height());
    if (QWidget* p = w->parentWidget(); p && !p->rect().contains(w->geometry()))
      faults << QStringLiteral("%1: runs past its parent's edge").arg(NameOf(w));
  }
  for (int i = 0; i < shown.size(); ++i)
    for (int j = i + 1; j < shown.size(); ++j) {
      QWidget* a = shown[i];
      QWidget* b = shown[j];
      if (a->parentWidget() != b->parentWidget()) continue;
      if (a->geometry().intersects(b->geometry()))
        faults << QStringLiteral("%1 overlaps %2").arg(NameOf(a), NameOf(b));
    }
  return faults;
}

// The titles of view's shown columns fit their sections; with rows > 0 also the texts
// of the first rows; with wholeWidth the shown columns fit the viewport side by side.
inline QStringList GridFaults(const QTableView* view, int rows = 0, bool wholeWidth = false) {
  QStringList faults;
  const QHeaderView* h = view->horizontalHeader();
  const QAbstractItemModel* m = view->model();
  if (!m) return faults;
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const QFontMetrics body(view->font());
  int total = 0;
  for (int c = 0; c < m->columnCount(); ++c) {
    if (view->isColumnHidden(c)) continue;
    total += h->sectionSize(c);
    const QString title = m->headerData(c, Qt::Horizontal).toString();
    const QFontMetrics head(h->font());
    // The header draws its caption inside a margin on each side.
    const int headMargin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    if (head.horizontalAdvance(title) + 2 * headMargin > h->sectionSize(c))
      faults << QStringLiteral("title \"%1\" is cut: needs %2 px, has %3")
                    .arg(title)
                    .arg(head.horizontalAdvance(title) + 2 * headMargin)
                    .arg(h->sectionSize(c));
    for (int r = 0; r < std::min(rows, m->rowCount()); ++r) {
      const QString t = m->data(m->index(r, c)).toString();
      if (body.horizontalAdvance(t) + 2 * margin > h->sectionSize(c))
        faults << QStringLiteral("cell \"%1\" under \"%2\" is cut").arg(t, title);
    }
  }
  if (wholeWidth && total > view->viewport()->width())
    faults << QStringLiteral("columns need %1 px, the grid shows %2").arg(total).arg(view->viewport()->width());
  return faults;
}

}  // namespace layoutcheck
