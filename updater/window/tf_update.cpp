/*
 * Builds the borderless update window in code and ties it to an Updater the window owns. The
 * download button starts the updater, and the updater's status text, progress and busy signals
 * drive the status bar, the progress bar and the button. An event filter on the title panel and
 * its label lets the user drag the window. ShowUpdaterMessage shows one message in a box, choosing
 * its icon from the text.
 */
#include "updater/window/tf_update.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace kestrup {

Tf_update::Tf_update(const QString& appDir, const QStringList& args, const platform::PublicKey& publisher, Updater::Say say,
                     QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window),
      updater_(new Updater(appDir, args, publisher, std::move(say), this)) {
  // The widgets must exist before the connections below, which use StatusBar1 and Button2 as
  // context objects; the lambdas are dropped when those widgets are destroyed.
  FormCreate();
  connect(updater_, &Updater::statusText, StatusBar1, [this](const QString& t) { StatusBar1->showMessage(t); });
  connect(updater_, &Updater::progress, this, &Tf_update::OnProgress);
  // The button is disabled for the whole download and comes back with busyChanged(false) after the
  // download is dealt with; a Start that returns false never sets busy, so the button stays
  // enabled.
  connect(updater_, &Updater::busyChanged, Button2, [this](bool busy) { Button2->setEnabled(!busy); });
}

void Tf_update::FormCreate() {
  setObjectName(QStringLiteral("Tf_update"));
  setWindowTitle(QStringLiteral("软件在线升级"));
  setFixedSize(761, 499);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  Pnl_title = new QWidget(this);
  Pnl_title->setObjectName(QStringLiteral("Pnl_title"));
  Pnl_title->setFixedHeight(46);
  Pnl_title->setAutoFillBackground(true);
  QPalette tp = Pnl_title->palette();
  tp.setColor(QPalette::Window, QColor(0x64, 0x95, 0xED));
  tp.setColor(QPalette::WindowText, Qt::white);
  Pnl_title->setPalette(tp);
  auto* title = new QHBoxLayout(Pnl_title);
  title->setContentsMargins(14, 0, 8, 0);
  l_title = new QLabel(QStringLiteral("软件在线升级工具 2.0"), Pnl_title);
  l_title->setObjectName(QStringLiteral("l_title"));
  QFont tf = l_title->font();
  tf.setPointSizeF(tf.pointSizeF() + 2);
  l_title->setFont(tf);
  title->addWidget(l_title, 1);
  cySkinButton1 = new QToolButton(Pnl_title);
  cySkinButton1->setObjectName(QStringLiteral("cySkinButton1"));
  cySkinButton1->setText(QStringLiteral("✕"));
  cySkinButton1->setAutoRaise(true);
  title->addWidget(cySkinButton1);
  root->addWidget(Pnl_title);
  // Both the panel and its label are filtered, so a drag can start from either part of the title
  // bar.
  Pnl_title->installEventFilter(this);
  l_title->installEventFilter(this);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(40, 30, 40, 20);
  body->setSpacing(14);
  body->addWidget(new QLabel(QStringLiteral("升级说明："), this));
  lbl1 = new QLabel(QStringLiteral("请确认要升级的软件已关闭，点击下面的【下载升级文件】"), this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  body->addWidget(lbl1);
  lbl2 = new QLabel(QStringLiteral("按钮进行升级，升级成功后，关闭本窗口。"), this);
  lbl2->setObjectName(QStringLiteral("lbl2"));
  body->addWidget(lbl2);
  body->addSpacing(20);
  body->addWidget(new QLabel(QStringLiteral("当前下载进度："), this));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  body->addWidget(ProgressBar1);
  body->addStretch(1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  Button2 = new QPushButton(QStringLiteral("下载升级文件"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setMinimumSize(140, 40);
  buttons->addWidget(Button2);
  buttons->addSpacing(20);
  Button3 = new QPushButton(QStringLiteral("关闭"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setMinimumSize(140, 40);
  buttons->addWidget(Button3);
  buttons->addStretch(1);
  body->addLayout(buttons);
  root->addLayout(body, 1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->showMessage(msg::kReady);
  root->addWidget(StatusBar1);

  connect(Button2, &QPushButton::clicked, this, &Tf_update::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &Tf_update::Button3Click);
  // The title bar's cross closes the window just as the close button does.
  connect(cySkinButton1, &QToolButton::clicked, this, &Tf_update::Button3Click);
}

void Tf_update::Button2Click() {
  try {
    updater_->Start();
  } catch (...) {
    // Nothing may leave the handler; the button must come back for another try.
    Button2->setEnabled(true);
  }
}

void Tf_update::Button3Click() { close(); }

void Tf_update::OnProgress(qint64 received, qint64 total) {
  // Sizes are capped far below the bar's range, but an unknown total shows as busy.
  if (total <= 0) {
    // Once bytes arrive with no known total, a range of 0 to 0 turns the bar into a busy
    // indicator; before the first byte, the range 0 to 1 with value 0 shows an empty bar.
    ProgressBar1->setRange(0, received > 0 ? 0 : 1);
    ProgressBar1->setValue(0);
    return;
  }
  // With a known total, the bar's range is the byte count itself, so 1,500,000 of 3,000,000 shows
  // as half. The progress(0, 1) the updater sends after a failed download lands here and empties
  // the bar.
  ProgressBar1->setRange(0, int(std::min<qint64>(total, INT_MAX)));
  ProgressBar1->setValue(int(std::min<qint64>(received, INT_MAX)));
}

bool Tf_update::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Pnl_title && watched != l_title) return QWidget::eventFilter(watched, event);
  // Only mouse events are mouse events: look at the type before the cast.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) {
        dragging_ = true;
        // The cursor's offset from the frame's corner keeps the window from jumping under the
        // cursor: pressing at (500, 300) with the frame at (400, 250) gives (100, 50), and moving
        // to (600, 320) puts the frame at (500, 270).
        dragOffset_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
      }
      break;
    }
    case QEvent::MouseMove:
      if (dragging_) move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
      break;
    case QEvent::MouseButtonRelease:
      // Releasing any mouse button ends the drag.
      dragging_ = false;
      break;
    default:
      break;
  }
  // Falling through to the base filter lets the watched widgets still get every event, the ones
  // used for the drag included.
  return QWidget::eventFilter(watched, event);
}

void ShowUpdaterMessage(const QString& text) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(QStringLiteral("提示"));
  box.setText(text);
  // Every message but the success and the hint to start from the program reports a
  // failure (network, signature, replacing the file).
  const bool failure = text != msg::kUpgraded && text != msg::kStartFromProgram;
  box.setIcon(failure ? QMessageBox::Critical : QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

}  // namespace kestrup
