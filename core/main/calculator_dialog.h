#pragma once
#include <QDialog>

class QLineEdit;

// A small four-function calculator ("Tarvex方便计算器"); its result is not used.
class TCalculatorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TCalculatorDialog(QWidget* parent = nullptr);
  // Feeds one key: digits, ".", "+", "-", "*", "/", "=", "C", "←".
  void Press(const QString& key);
  QString Display() const;

 private:
  void Apply();
  QLineEdit* display_;
  double acc_ = 0;
  QChar op_;
  bool fresh_ = true;
};
