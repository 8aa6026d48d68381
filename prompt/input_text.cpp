/*
 * Builds and runs a small modal text-input dialog. Its prompt, edit and OK/Cancel buttons are
 * placed by FlowInputRows from minimum places, so a larger text size pushes rows down and widens
 * the dialog. BuildInputTextDialog creates the widgets, adds the buttons through AddOkCancel and
 * then flows the rows. RunInputTextDialog owns the dialog for one exec and reads the edit back by
 * its object name.
 */
#include "prompt/input_text.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>

void AddOkCancel(QDialog* dlg, QPushButton** ok, QPushButton** cancel) {
  *ok = new QPushButton(QStringLiteral("确定"), dlg);
  (*ok)->setObjectName(QStringLiteral("btn_ok"));
  (*ok)->setDefault(true);
  *cancel = new QPushButton(QStringLiteral("取消"), dlg);
  (*cancel)->setObjectName(QStringLiteral("btn_cancel"));
  // The result that RunInputTextDialog tests after exec comes from these two connections.
  QObject::connect(*ok, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(*cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

void FlowInputRows(QDialog* dlg, QLabel* label, QLineEdit* edit, QPushButton* ok, QPushButton* cancel,
                   const InputRowPlaces& p) {
  label->move(p.left, p.labelTop);
  // adjustSize has to come before the label's geometry is read, so that its bottom follows the
  // actual text.
  label->adjustSize();
  // With the label at top 10 and 16 high, its bottom is 25; adding the gap of 5 gives 30, which
  // meets the design editTop of 30.
  const int editTop = std::max(p.editTop, label->geometry().bottom() + p.editGap);
  const int editHeight = std::max(p.editHeight, edit->sizeHint().height());
  const int editWidth = std::max(p.editWidth, label->width());
  edit->setGeometry(p.left, editTop, editWidth, editHeight);
  // Example: an edit top of 30 plus a height of 26 plus a gap of 9 gives 65, the design button
  // row.
  const int buttonTop = std::max(p.buttonTop, editTop + editHeight + p.buttonGap);
  const int buttonHeight = std::max({p.buttonHeight, ok->sizeHint().height(), cancel->sizeHint().height()});
  const int buttonWidth = std::max({p.buttonWidth, ok->sizeHint().width(), cancel->sizeHint().width()});
  const int clientWidth = std::max(p.clientWidth, editWidth + 2 * p.left);
  // Buttons are placed from the right edge: 300 - 25 - 75 puts "取消" at 200, and 200 - 5 - 75 puts
  // "确定" at 120.
  cancel->setGeometry(clientWidth - p.rightGap - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  ok->setGeometry(cancel->x() - p.buttonSpacing - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  // At the design sizes the height is 65 + 28 + 7 = 100.
  dlg->setFixedSize(clientWidth, std::max(p.clientHeight, buttonTop + buttonHeight + p.bottomGap));
}

QDialog* BuildInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  // The dialog has no parent, so the caller owns it and must delete it.
  auto* dlg = new QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  dlg->setWindowTitle(caption);
  auto* label = new QLabel(prompt, dlg);
  label->setObjectName(QStringLiteral("lbl_prompt"));
  auto* edit = new QLineEdit(dlg);
  edit->setObjectName(QStringLiteral("edt_text"));
  edit->setPlaceholderText(hint);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  AddOkCancel(dlg, &ok, &cancel);
  // The buttons keep their distance from the right edge (25 and 105 at the design width).
  FlowInputRows(dlg, label, edit, ok, cancel,
                {.left = 10, .labelTop = 10, .editTop = 30, .editGap = 5, .editWidth = 280, .editHeight = 26,
                 .buttonTop = 65, .buttonGap = 9, .buttonWidth = 75, .buttonHeight = 28, .buttonSpacing = 5,
                 .rightGap = 25, .clientWidth = 300, .clientHeight = 100, .bottomGap = 7});
  return dlg;
}

QString RunInputTextDialog(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  std::unique_ptr<QDialog> dlg(BuildInputTextDialog(caption, prompt, hint, masked));
  if (dlg->exec() != QDialog::Accepted) return {};
  // The edit is found by the object name set in BuildInputTextDialog, so the two names must stay
  // the same.
  return dlg->findChild<QLineEdit*>(QStringLiteral("edt_text"))->text().trimmed();
}
