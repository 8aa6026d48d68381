#pragma once
#include <QComboBox>
#include <QStringList>
#include <QVariant>
#include <vector>

struct TKeyValuePair {
  QString Key;     // the caption
  QVariant Value;  // the value text
};

// A combo box fed from lines "caption=value". Each line that splits at its "=" signs
// into exactly two parts gives a pair; its caption is listed once, however many
// lines repeat it. Other lines ("x", "a=b=c") are skipped.
class TMyComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TMyComboBox(QWidget* parent = nullptr);
  ~TMyComboBox() override;

  const QStringList& ItemsKeyValue() const { return itemsKeyValue_; }
  // Assigns the lines and rebuilds the pairs and the items.
  void SetItemsKeyValue(const QStringList& lines);
  const std::vector<TKeyValuePair>& Pairs() const { return pairs_; }

  // Value of the first pair with this caption; invalid when there is none.
  QVariant ValueOf(const QString& caption) const;
  // Value of the shown item (first pair of its caption).
  QVariant CurrentValue() const { return ValueOf(currentText()); }

  void RebuildPairs();

 protected:
  // Called whenever the lines change.
  virtual void ItemsKeyValueChanged();

 private:
  QStringList itemsKeyValue_;
  std::vector<TKeyValuePair> pairs_;
};
