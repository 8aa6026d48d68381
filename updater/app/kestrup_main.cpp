// Kestrup: downloads a new program file and puts it in place of the old one.
#include <QApplication>
#include <QScreen>

#include "platform/publisher_key.h"
#include "updater/window/tf_update.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("软件升级和修复工具"));
  kestrup::Tf_update w(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1),
                       platform::PublisherKey(), kestrup::ShowUpdaterMessage);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    w.move(area.center() - QPoint(w.width() / 2, w.height() / 2));
  }
  w.show();
  return app.exec();
}
