#pragma once
// A user who prints through the built print library to a PDF file: the preview's
// "打印" is pressed once and the preview closed after; the print dialog prints to the
// file; message boxes are read and closed. One who also designs presses the designer's
// "保存" once and closes it after. Every press is queued, so no answer waits inside
// another.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QTimer>

namespace testtools {

class PdfPrintingUser {
 public:
  explicit PdfPrintingUser(QString path, bool designs = false) : path_(std::move(path)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, designs] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      auto press = [w](const char* name) {
        QMetaObject::invokeMethod(w->findChild<QAbstractButton*>(QString::fromLatin1(name)), "click",
                                  Qt::QueuedConnection);
      };
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        seen << box->text();
        box->accept();
      } else if (w->objectName() == QLatin1String("TFrmPreview")) {
        ++previews;
        if (handled_.contains(w)) {
          static_cast<QDialog*>(w)->reject();
        } else {
          Handle(w);
          press("btn7");
        }
      } else if (designs && w->objectName() == QLatin1String("TFrmDesignMain")) {
        if (handled_.contains(w)) {
          static_cast<QDialog*>(w)->reject();
        } else {
          Handle(w);
          press("BtnSave");
        }
      } else if (w->objectName() == QLatin1String("TFrmPrint") && !handled_.contains(w)) {
        Handle(w);
        w->findChild<QAbstractButton*>(QStringLiteral("ChkToFile"))->setChecked(true);
        w->findChild<QLineEdit*>(QStringLiteral("EdtFile"))->setText(path_);
        press("BtnOk");
      }
    });
    timer_.start();
  }
  QStringList seen;  // the texts of the message boxes
  int previews = 0;  // timer ticks that met a preview window

 private:
  // A window is answered once; a later one may come up at the same address.
  void Handle(QWidget* w) {
    handled_ << w;
    QObject::connect(w, &QObject::destroyed, &timer_, [this, w] { handled_.removeAll(w); });
  }
  QString path_;
  QTimer timer_;
  QList<QWidget*> handled_;
};

}  // namespace testtools
