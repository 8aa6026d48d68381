/*
 * Gives the menu owner-drawn items by installing a proxy style that hands item measuring and
 * drawing for this menu to its virtual MeasurePopupItem and DrawPopupItem. Each item's text
 * reaches them with its tab part and mnemonic markers removed. Separators keep the base style for
 * both; the empty area and margin keep it for drawing. ItemFont supplies the font height for both,
 * and paintEvent keeps the cursor in step with the active action.
 */
#include "core/ui/my_popup_menu.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "core/ui/scaling.h"

namespace {

QString Caption(const QString& text) {
  // Only what comes before the first tab is shown, so "&Save\tCtrl+S" becomes "Save" and "A&&B"
  // becomes "A&B".
  QString s = text.section(QLatin1Char('\t'), 0, 0);
  // Mnemonic markers are not shown: "&&" is a literal "&".
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&')) {
      // A pair emits one "&" and skips the second; a lone "&" is dropped and the character after
      // it is kept on the next turn.
      if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) out += s[++i];
      continue;
    }
    out += s[i];
  }
  return out;
}

// Routes the measuring and drawing of the menu's items to the menu's own methods.
class OwnerDrawMenuStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& cs,
                         const QWidget* w) const override {
    if (type == CT_MenuItem) {
      const auto* menu = qobject_cast<const TMyPopupMenu*>(w);
      const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
      if (menu && mi && mi->menuItemType != QStyleOptionMenuItem::Separator)
        return menu->MeasurePopupItem(Caption(mi->text));
    }
    return QProxyStyle::sizeFromContents(type, opt, cs, w);
  }

  void drawControl(ControlElement el, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
    if (el == CE_MenuItem) {
      // drawControl is const but DrawPopupItem is not, so the const is cast away.
      auto* menu = const_cast<TMyPopupMenu*>(qobject_cast<const TMyPopupMenu*>(w));
      const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
      if (menu && mi && mi->menuItemType != QStyleOptionMenuItem::Separator &&
          mi->menuItemType != QStyleOptionMenuItem::EmptyArea && mi->menuItemType != QStyleOptionMenuItem::Margin) {
        menu->DrawPopupItem(*p, Caption(mi->text), mi->icon, mi->rect, (mi->state & State_Selected) != 0,
                            (mi->state & State_Enabled) != 0);
        return;
      }
    }
    QProxyStyle::drawControl(el, opt, p, w);
  }
};

}  // namespace

TMyPopupMenu::TMyPopupMenu(QWidget* parent) : QMenu(parent) {
  auto* style = new OwnerDrawMenuStyle;
  // Parented to the menu so the style is freed with it; setStyle does not take ownership of a
  // style.
  style->setParent(this);
  setStyle(style);
}

TMyPopupMenu::~TMyPopupMenu() = default;

QFont TMyPopupMenu::ItemFont() const {
  QFont f = font();
  // A height below 1 is raised to 1 before it becomes a pixel size.
  SetFontHeight(f, std::max(1, itemFontHeight_));
  return f;
}

QSize TMyPopupMenu::MeasurePopupItem(const QString& caption) const {
  const QFontMetrics fm(ItemFont());
  // 10 px of padding around the caption, plus the image width and a 4 px gap when images are on;
  // the height is always ItemHeight, whatever the font gives.
  int width = fm.horizontalAdvance(caption) + 10;
  if (!imageSize_.isEmpty()) width += imageSize_.width() + 4;
  return QSize(width, itemHeight_);
}

void TMyPopupMenu::DrawPopupItem(QPainter& canvas, const QString& caption, const QIcon& icon, const QRect& rect,
                                 bool selected, bool enabled) {
  canvas.save();
  canvas.fillRect(rect, selected ? QColor(0x64, 0x95, 0xED) : QColor(0xFD, 0xFD, 0xF4));
  int offset = 0;
  // An action without an icon draws no image, and its caption then starts 2 px from the left edge
  // instead of after the image column.
  if (!imageSize_.isEmpty() && !icon.isNull()) {
    offset = imageSize_.width() + 4;
    const QPixmap pm = icon.pixmap(imageSize_, enabled ? QIcon::Normal : QIcon::Disabled);
    // The image sits 2 px from the left and is centred vertically within ItemHeight, measured from
    // the rect's top.
    canvas.drawPixmap(rect.left() + 2, rect.top() + (itemHeight_ - imageSize_.height()) / 2, pm);
  }
  const QFont f = ItemFont();
  canvas.setFont(f);
  canvas.setPen(enabled ? Qt::black : Qt::gray);
  const QFontMetrics fm(f);
  const int y = rect.top() + (itemHeight_ - fm.height()) / 2;
  // Clipped so a caption wider than the item does not spill onto its neighbours.
  canvas.setClipRect(rect);
  canvas.drawText(rect.left() + offset + 2, y + fm.ascent(), caption);
  canvas.restore();
}

void TMyPopupMenu::paintEvent(QPaintEvent* e) {
  QMenu::paintEvent(e);
  // The cursor follows the highlighted item, whatever order the items were repainted in.
  QAction* a = activeAction();
  if (a && !a->isSeparator() && a->isEnabled())
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}
