/*
 * Both answers come from the running program's file path, taken from Qt when an application object
 * exists and from /proc/self/exe otherwise.
 */
#include "platform/program_dir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

static QString ExePath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ProgramDir() { return QFileInfo(ExePath()).absolutePath(); }

QString ProgramBaseName() { return QFileInfo(ExePath()).completeBaseName(); }

}  // namespace platform
