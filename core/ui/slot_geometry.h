#pragma once
// The field slots of the editors whose inputs are laid out from the field
// configuration (products, partners): nine rows of 50 pixels per column, a caption
// label beside each input with a gap between them.
#include <QLabel>
#include <QRect>

struct FieldSlot {
  QRect label;
  QRect edit;
};

// Design geometry of slot n (from 0): row n mod 9, column n div 9.
FieldSlot FieldSlotAt(int n);

// A slot's caption. Captions are the user's own and may be longer than the slot: the
// font shrinks (down to a floor) until the whole text fits; a caption still too long
// is cut with "…" and its full text is the tooltip. Never drawn over its input.
class SlotLabel : public QLabel {
  Q_OBJECT
 public:
  explicit SlotLabel(QWidget* parent = nullptr);
  // The text as painted at the current size (ends in "…" when cut).
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* e) override;

 private:
  // The font the text is painted in and the text as it fits.
  std::pair<QFont, QString> Fit() const;
  void UpdateTip();
};
