/*
 * Implements a four-function calculator that works strictly left to right, with no operator
 * precedence. acc_ holds the running value, op_ holds the pending operator (null for none), and
 * fresh_ says whether the next digit starts a new number. Buttons and keystrokes both end in
 * Press: keyPressEvent maps a key to a button label and clicks that button. Each operator applies
 * the pending one to acc_ and the display before storing itself. For example, 2 + 3 * 4 = gives
 * 20: + sets acc_ to 2, * makes it 5, and = makes it 20.
 */
#include "core/main/calculator_dialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "common/number_text.h"

TCalculatorDialog::TCalculatorDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tarvex方便计算器"));
  auto* grid = new QGridLayout(this);
  display_ = new QLineEdit(QStringLiteral("0"), this);
  display_->setReadOnly(true);
  // Keys go to the dialog, which presses the buttons; the display never takes them.
  display_->setFocusPolicy(Qt::NoFocus);
  display_->setAlignment(Qt::AlignRight);
  display_->setMinimumHeight(36);
  grid->addWidget(display_, 0, 0, 1, 4);
  const char* keys[5][4] = {{"C", "←", "/", "*"}, {"7", "8", "9", "-"}, {"4", "5", "6", "+"},
                            {"1", "2", "3", "="}, {"0", "00", ".", ""}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) {
      const QString k = QString::fromUtf8(keys[r][c]);
      // The empty cell in the last row gets no button, so Button finds nothing for an empty key.
      if (k.isEmpty()) continue;
      auto* b = new QPushButton(k, this);
      b->setMinimumSize(56, 40);
      b->setAutoDefault(false);
      // k is captured by value, so each button keeps its own label after the loop moves on.
      connect(b, &QPushButton::clicked, this, [this, k] { Press(k); });
      // Buttons are stored by their label, which lets Button and keyPressEvent find the button for
      // a key.
      buttons_.insert(k, b);
      grid->addWidget(b, r + 1, c);
    }
}

QString TCalculatorDialog::Display() const { return display_->text(); }

void TCalculatorDialog::keyPressEvent(QKeyEvent* e) {
  QString key;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal: key = QStringLiteral("="); break;
    case Qt::Key_Backspace: key = QStringLiteral("←"); break;
    case Qt::Key_Escape:
      if (fresh_ && op_.isNull() && display_->text() == QLatin1String("0")) {
        QDialog::keyPressEvent(e);  // nothing left to clear: Esc closes as in any dialog
        return;
      }
      key = QStringLiteral("C");
      break;
    default: {
      const QString text = e->text();
      // The keypad's decimal key gives "," under some keyboard layouts.
      if (text == QLatin1String(",")) key = QStringLiteral(".");
      else if (text.size() == 1 && (text[0].isDigit() || QStringLiteral(".+-*/").contains(text[0]))) key = text;
    }
  }
  // A key with no button, including the empty key left by any unmapped keystroke, goes on to
  // QDialog's own handling.
  if (QPushButton* b = Button(key)) {
    b->click();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TCalculatorDialog::Apply() {
  // The display is the right operand; the text 错误 reads as 0.
  const double v = display_->text().toDouble();
  if (op_ == QLatin1Char('+')) acc_ += v;
  else if (op_ == QLatin1Char('-')) acc_ -= v;
  else if (op_ == QLatin1Char('*')) acc_ *= v;
  else if (op_ == QLatin1Char('/')) acc_ = v == 0 ? NAN : acc_ / v;
  else acc_ = v;
  // An overflow to infinity takes the same path: 错误 is shown and acc_ goes back to 0, so the next
  // operation starts over.
  display_->setText(std::isfinite(acc_) ? FormatNumber(acc_) : QStringLiteral("错误"));
  if (!std::isfinite(acc_)) acc_ = 0;
}

void TCalculatorDialog::Press(const QString& key) {
  QString text = display_->text();
  if (key == QLatin1String("C")) {
    acc_ = 0;
    op_ = QChar();
    fresh_ = true;
    display_->setText(QStringLiteral("0"));
  } else if (key == QStringLiteral("←")) {
    // Backspace only edits a number that is still being typed; after an operator or a result it
    // does nothing. Removing the last digit leaves "0".
    if (!fresh_) display_->setText(text.size() > 1 ? text.chopped(1) : QStringLiteral("0"));
  } else if (key.size() >= 1 && (key[0].isDigit() || key == QLatin1String("."))) {
    // A new number replaces the display, and so do a lone "0" and the error text, instead of being
    // extended.
    if (fresh_ || text == QLatin1String("0") || text == QStringLiteral("错误")) text.clear();
    if (key == QLatin1String(".") && text.contains(QLatin1Char('.'))) return;
    // A "." pressed first gives "0.".
    if (key == QLatin1String(".") && text.isEmpty()) text = QStringLiteral("0");
    display_->setText(text + key);
    fresh_ = false;
  } else {  // an operator or "="
    // Pressing a second operator in a row only replaces the pending one without applying it; for
    // example, 5 + * 2 = gives 10.
    if (!fresh_) Apply();
    op_ = key == QLatin1String("=") ? QChar() : key[0];
    // After "=", acc_ is taken from the display, so a following operator continues from the
    // result. A second "=" with fresh_ set changes nothing.
    if (op_.isNull()) acc_ = display_->text().toDouble();
    fresh_ = true;
  }
}
