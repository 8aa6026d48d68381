#include "common/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace screenfit {

namespace {

constexpr const char* kScrollName = "screenFitScroll";

QMargins FrameOfWindow(const QWidget& w) {
  const QRect inner = w.geometry();
  const QRect outer = w.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The smallest size the window's layout lets it take.
QSize Needed(const QWidget& w) {
  QSize need = w.minimumSize();
  const QSize hint = w.minimumSizeHint();
  if (hint.isValid() && w.layout() && w.layout()->sizeConstraint() != QLayout::SetNoConstraint)
    need = need.expandedTo(hint);
  return need;
}

// Where the children of a widget without a layout reach: its least size.
QSize ChildrenExtent(const QWidget& w) {
  QRect all;
  for (QObject* o : w.children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (c && !c->isWindow() && !c->isHidden()) all |= c->geometry();
  }
  return {std::max(0, all.right() + 1), std::max(0, all.bottom() + 1)};
}

QScrollArea* NewScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QString::fromLatin1(kScrollName));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  return scroll;
}

// Puts the content (or all the window holds) into a scroll area; false when it cannot.
bool Wrap(QWidget& window, QWidget* content) {
  if (window.findChild<QScrollArea*>(QString::fromLatin1(kScrollName), Qt::FindDirectChildrenOnly)) return false;
  if (content) {
    QWidget* parent = content->parentWidget();
    QLayout* holder = parent ? parent->layout() : nullptr;
    if (!holder || holder->indexOf(content) < 0) return false;
    if (parent != &window && parent->findChild<QScrollArea*>(QString::fromLatin1(kScrollName))) return false;
    if (!content->layout()) content->setMinimumSize(ChildrenExtent(*content));
    QScrollArea* scroll = NewScroll(parent);
    delete holder->replaceWidget(content, scroll);
    scroll->setWidget(content);
    // The window may be showing already: what is new here is shown with it.
    scroll->show();
    return true;
  }
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("screenFitContent"));
  if (QLayout* l = window.layout()) {
    inner->setLayout(l);  // takes the layout and the widgets it places
  } else {
    for (QObject* o : window.children()) {
      auto* c = qobject_cast<QWidget*>(o);
      if (c && !c->isWindow()) {
        const QRect r = c->geometry();
        const bool hidden = c->isHidden();
        c->setParent(inner);
        c->setGeometry(r);
        c->setHidden(hidden);
      }
    }
    inner->setMinimumSize(ChildrenExtent(*inner));
  }
  QScrollArea* scroll = NewScroll(&window);
  scroll->setWidget(inner);
  auto* v = new QVBoxLayout(&window);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(scroll);
  scroll->show();
  return true;
}

class ShowFitter : public QObject {
 public:
  ShowFitter(QWidget& window, QWidget* content, Place place)
      : QObject(&window), content_(content), place_(place) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent() && !event->spontaneous()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow()) {
        try {
          FitOnScreen(*w, content_, place_);
        } catch (...) {
          // a window that cannot be fitted still opens
        }
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> content_;
  Place place_;
};

}  // namespace

void FitOnScreen(QWidget& window, QWidget* content, Place place) {
  const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  if (over && !over->isVisible()) over = nullptr;
  QScreen* screen = over ? over->screen() : window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QMargins frame = FrameOfWindow(window);
  if (frame.isNull() && over && place == Place::Centre) frame = FrameOfWindow(*over);
  const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                   std::max(1, area.height() - frame.top() - frame.bottom()));
  if (QLayout* l = window.layout()) l->activate();
  QSize need = Needed(window);
  // Controls placed by hand do not tell the layout what room they need.
  if (content && !content->layout())
    need = need.expandedTo(window.size() - content->size() + ChildrenExtent(*content));
  const bool reflows = !content || content->property(kReflows).toBool();
  const bool tooBig = need.width() > room.width() || need.height() > room.height() ||
                      (!reflows && (window.width() > room.width() || window.height() > room.height()));
  const QSize drawn = content ? content->size() : QSize();
  if (tooBig && Wrap(window, content)) {
    if (!reflows) content->setMinimumSize(content->minimumSize().expandedTo(drawn));
    // The controls scroll now; only a size the window was given itself still holds.
    if (QLayout* l = window.layout()) l->activate();
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    need = Needed(window).boundedTo(room).expandedTo(window.minimumSize());
  }
  const QSize fit = window.size().boundedTo(room).expandedTo(need);
  const int outerW = fit.width() + frame.left() + frame.right();
  const int outerH = fit.height() + frame.top() + frame.bottom();
  if (place == Place::Keep) {
    const QRect outer = window.frameGeometry();
    if (fit == window.size() && area.contains(outer)) return;
    // Keep its place as far as the area allows; a window still larger than the area
    // keeps its title bar and left edge on it.
    const int x = std::max(area.left(), std::min(outer.left(), area.left() + area.width() - outerW));
    const int y = std::max(area.top(), std::min(outer.top(), area.top() + area.height() - outerH));
    window.resize(fit);
    window.move(x, y);
    return;
  }
  window.resize(fit);
  window.move(area.x() + std::max(0, (area.width() - outerW) / 2), area.y() + std::max(0, (area.height() - outerH) / 2));
}

void FitWhenShown(QWidget& window, QWidget* content, Place place) { new ShowFitter(window, content, place); }

}  // namespace screenfit
