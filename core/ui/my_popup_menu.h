#pragma once
#include <QMenu>
#include <QSize>

class QStyleOptionMenuItem;

// Pop-up menu with large owner-drawn items: every item ItemHeight pixels high, its
// caption ItemFontHeight pixels, the selected item $ED9564 (#6495ED) under a hand
// cursor, the others $F4FDFD (#FDFDF4). Separators keep the style's look.
// Setting a size only stores it; it applies the next time the menu lays out its items.
class TMyPopupMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TMyPopupMenu(QWidget* parent = nullptr);
  ~TMyPopupMenu() override;

  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v) { itemHeight_ = v; }
  int ItemFontHeight() const { return itemFontHeight_; }
  void SetItemFontHeight(int v) { itemFontHeight_ = v; }
  // Size of the item images (the menu's image list); empty: the menu has no images
  // and the actions' icons are not drawn.
  QSize ImageSize() const { return imageSize_; }
  void SetImageSize(const QSize& s) { imageSize_ = s; }

  // Size of one item with this caption.
  virtual QSize MeasurePopupItem(const QString& caption) const;
  // Draws one item into rect.
  virtual void DrawPopupItem(QPainter& canvas, const QString& caption, const QIcon& icon, const QRect& rect,
                             bool selected, bool enabled);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QFont ItemFont() const;
  int itemHeight_ = 34;
  int itemFontHeight_ = 26;
  QSize imageSize_;
};
