/*
 * Ties a widget to one design item through three callbacks on the item. Invalidation repaints the
 * widget, a bounds change moves and resizes it, and destruction clears the pointer and hides it.
 * Paint, mouse and hover events go to the item only while it is attached. Each one runs through
 * RunGuarded. After a press or a move, the cursor is read again from the item. The destructor
 * detaches, so the item never calls into a deleted widget.
 */
#include "printlib/windows/tool_control.h"

#include <QMouseEvent>
#include <QPainter>
#include <exception>

#include "printlib/helpers/lib_message.h"
#include "printlib/render/item_render.h"

ToolControl::ToolControl(TCustomTool* item, QWidget* parent) : QWidget(parent), item_(item) {
  setMouseTracking(true);  // hovering shows the cursor of the handle under the pointer
  setAttribute(Qt::WA_NoSystemBackground);
  if (!item_) return;
  item_->OnInvalidate = [this](TCustomTool&) { update(); };
  item_->OnBoundsChanged = [this](TCustomTool&) { FollowItem(); };
  item_->OnDestroy = [this](TCustomTool&) {
    // Clearing item_ first makes Guarded skip every later event and makes Detach do nothing, so
    // the freed item's callbacks are never touched.
    item_ = nullptr;
    hide();
  };
  FollowItem();
}

ToolControl::~ToolControl() { Detach(); }

void ToolControl::Detach() {
  if (!item_) return;
  item_->OnInvalidate = nullptr;
  item_->OnBoundsChanged = nullptr;
  item_->OnDestroy = nullptr;
  item_ = nullptr;
}

void ToolControl::FollowItem() {
  if (!item_) return;
  setGeometry(item_->BoundsRect());
  update();
}

template <typename F>
void ToolControl::Guarded(F&& f) {
  if (item_) RunGuarded(f);
}

static ToolMouseEvent ToToolEvent(const QMouseEvent* e) {
  ToolMouseEvent t;
  t.Button = e->button();
  t.Buttons = e->buttons();
  t.Modifiers = e->modifiers();
  t.Pos = e->position().toPoint();
  return t;
}

void ToolControl::paintEvent(QPaintEvent*) {
  Guarded([&] {
    QPainter p(this);
    PaintDesignControl(p, *item_);
  });
}

void ToolControl::mousePressEvent(QMouseEvent* e) {
  Guarded([&] {
    item_->MouseDown(ToToolEvent(e));
    // OnDestroy can clear item_ during MouseDown, so the pointer is checked again before its
    // cursor is read.
    if (item_) setCursor(item_->Cursor());
  });
}

void ToolControl::mouseMoveEvent(QMouseEvent* e) {
  Guarded([&] {
    item_->MouseMove(ToToolEvent(e));
    if (item_) setCursor(item_->Cursor());
  });
}

void ToolControl::mouseReleaseEvent(QMouseEvent* e) {
  Guarded([&] { item_->MouseUp(ToToolEvent(e)); });
}

void ToolControl::mouseDoubleClickEvent(QMouseEvent*) {
  Guarded([&] { item_->DblClick(); });
}

void ToolControl::enterEvent(QEnterEvent*) {
  Guarded([&] { item_->MouseEnter(); });
}

void ToolControl::leaveEvent(QEvent*) {
  Guarded([&] { item_->MouseLeave(); });
}
