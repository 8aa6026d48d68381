#include "prompt/input_text.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

QDialog* BuildInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  auto* dlg = new QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  dlg->setWindowTitle(caption);
  dlg->setFixedSize(300, 100);
  auto* label = new QLabel(prompt, dlg);
  label->setObjectName(QStringLiteral("lbl_prompt"));
  label->move(10, 10);
  label->adjustSize();
  auto* edit = new QLineEdit(dlg);
  edit->setObjectName(QStringLiteral("edt_text"));
  edit->setGeometry(10, 30, 280, 26);
  edit->setPlaceholderText(hint);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  auto* ok = new QPushButton(QStringLiteral("确定"), dlg);
  ok->setObjectName(QStringLiteral("btn_ok"));
  ok->setGeometry(120, 65, 75, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), dlg);
  cancel->setObjectName(QStringLiteral("btn_cancel"));
  cancel->setGeometry(200, 65, 75, 28);
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
  return dlg;
}

QString RunInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  std::unique_ptr<QDialog> dlg(BuildInputTextDialog(caption, prompt, hint, masked));
  if (dlg->exec() != QDialog::Accepted) return {};
  return dlg->findChild<QLineEdit*>(QStringLiteral("edt_text"))->text().trimmed();
}
