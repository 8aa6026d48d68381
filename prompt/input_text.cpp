#include "prompt/input_text.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>

QDialog* BuildInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  auto* dlg = new QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  dlg->setWindowTitle(caption);
  auto* label = new QLabel(prompt, dlg);
  label->setObjectName(QStringLiteral("lbl_prompt"));
  auto* edit = new QLineEdit(dlg);
  edit->setObjectName(QStringLiteral("edt_text"));
  edit->setPlaceholderText(hint);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  auto* ok = new QPushButton(QStringLiteral("确定"), dlg);
  ok->setObjectName(QStringLiteral("btn_ok"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), dlg);
  cancel->setObjectName(QStringLiteral("btn_cancel"));
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);

  // The places below are those of a small font; the program's text size can be
  // several times larger, so each row starts below the one above it and the dialog
  // grows around its rows instead of letting the prompt run under the edit.
  label->move(10, 10);
  label->adjustSize();
  const int editTop = std::max(30, label->geometry().bottom() + 5);
  const int editHeight = std::max(26, edit->sizeHint().height());
  const int editWidth = std::max(280, label->width());
  edit->setGeometry(10, editTop, editWidth, editHeight);
  const int buttonTop = std::max(65, editTop + editHeight + 9);
  const int buttonHeight = std::max({28, ok->sizeHint().height(), cancel->sizeHint().height()});
  const int buttonWidth = std::max({75, ok->sizeHint().width(), cancel->sizeHint().width()});
  const int clientWidth = std::max(300, editWidth + 20);
  // The buttons keep their distance from the right edge (25 and 105 at the design width).
  cancel->setGeometry(clientWidth - 25 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  ok->setGeometry(cancel->x() - 5 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  dlg->setFixedSize(clientWidth, std::max(100, buttonTop + buttonHeight + 7));
  return dlg;
}

QString RunInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  std::unique_ptr<QDialog> dlg(BuildInputTextDialog(caption, prompt, hint, masked));
  if (dlg->exec() != QDialog::Accepted) return {};
  return dlg->findChild<QLineEdit*>(QStringLiteral("edt_text"))->text().trimmed();
}
