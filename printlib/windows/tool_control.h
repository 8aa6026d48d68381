#pragma once
// A widget that hosts one printable item on the designer's page surface: it paints
// the item, hands it the mouse and follows its control rectangle. The item stays
// owned by the page; the widget lets go of it when the item is freed.
#include <QWidget>

#include "printlib/model/tools.h"

class ToolControl : public QWidget {
  Q_OBJECT
 public:
  ToolControl(TCustomTool* item, QWidget* parent);
  ~ToolControl() override;

  TCustomTool* Item() const { return item_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Detach();
  void FollowItem();
  template <typename F>
  void Guarded(F&& f);

  TCustomTool* item_;
};
