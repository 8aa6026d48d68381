#pragma once
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

#include "printlib/windows/print_dialog.h"

namespace rendertest {

// Answers the print dialog as a user printing to a PDF file would; any other window
// that comes up is closed and noted.
struct PdfAnswer {
  explicit PdfAnswer(QString path) : path(std::move(path)) {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (auto* dialog = qobject_cast<TFrmPrint*>(d)) {
        ++dialogs;
        dialog->ChkToFile->setChecked(true);
        dialog->EdtFile->setText(this->path);
        dialog->BtnOkClick();
      } else if (d) {
        others << QString::fromLatin1(d->metaObject()->className());
        d->reject();
      }
    });
    timer.start();
  }
  QString path;
  QTimer timer;
  int dialogs = 0;
  QStringList others;
};

}  // namespace rendertest
