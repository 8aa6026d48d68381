/*
 * Each assignment clears and rebuilds both the pair list and the shown items, so neither keeps
 * entries from lines assigned before.
 */
#include "core/ui/my_combo_box.h"

TMyComboBox::TMyComboBox(QWidget* parent) : QComboBox(parent) {}

TMyComboBox::~TMyComboBox() = default;

void TMyComboBox::SetItemsKeyValue(const QStringList& lines) {
  itemsKeyValue_ = lines;
  ItemsKeyValueChanged();
}

void TMyComboBox::ItemsKeyValueChanged() { RebuildPairs(); }

void TMyComboBox::RebuildPairs() {
  pairs_.clear();
  clear();
  for (const QString& line : itemsKeyValue_) {
    const QStringList parts = line.split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() != 2) continue;
    pairs_.push_back({parts[0], QVariant(parts[1])});
    // A caption is listed once: lines "a=1" and "a=2" give two pairs but one item "a", and
    // ValueOf("a") returns 1, the value of the first pair.
    if (findText(parts[0], Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) addItem(parts[0]);
  }
}

QVariant TMyComboBox::ValueOf(const QString& caption) const {
  for (const TKeyValuePair& p : pairs_)
    if (p.Key == caption) return p.Value;
  return {};
}
