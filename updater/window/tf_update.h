#pragma once
// The updater's one window "软件在线升级": borderless with its own title bar, the
// instructions, the progress bar following the download, and its two buttons.
#include <QPoint>
#include <QWidget>

#include "updater/core/updater.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace kestrup {

class Tf_update : public QWidget {
  Q_OBJECT
 public:
  // say shows a message (a message box in the program, a recorder in tests).
  Tf_update(const QString& appDir, const QStringList& args, const platform::PublicKey& publisher, Updater::Say say,
            QWidget* parent = nullptr);

  Updater& updater() { return *updater_; }

  QWidget* Pnl_title = nullptr;
  QLabel* l_title = nullptr;
  QToolButton* cySkinButton1 = nullptr;
  QLabel* lbl1 = nullptr;
  QLabel* lbl2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 public slots:
  void Button2Click();
  void Button3Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void OnProgress(qint64 received, qint64 total);

  Updater* updater_ = nullptr;
  QPoint dragOffset_;
  bool dragging_ = false;
};

// Message box for the updater's messages.
void ShowUpdaterMessage(const QString& text);

}  // namespace kestrup
