#pragma once
#include <QDialog>
#include <QMap>

class QLineEdit;
class QPushButton;

// A small four-function calculator ("Tarvex方便计算器"); its result is not used.
class TCalculatorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TCalculatorDialog(QWidget* parent = nullptr);
  // Feeds one key: digits, ".", "+", "-", "*", "/", "=", "C", "←".
  void Press(const QString& key);
  QString Display() const;
  // The button that shows key (as Press takes it); null for none.
  QPushButton* Button(const QString& key) const { return buttons_.value(key); }

 protected:
  // The keyboard presses the buttons: digits, ".", + - * /, Enter and "=",
  // Backspace ("←") and Esc ("C"; on a cleared calculator Esc closes it).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Apply();
  QLineEdit* display_;
  QMap<QString, QPushButton*> buttons_;
  double acc_ = 0;
  QChar op_;
  bool fresh_ = true;
};
