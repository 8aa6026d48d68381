#include "prompt/db_error.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace {
const char kFolderReadOnly[] = "程序文件夹为只读，数据未保存";
}  // namespace

QString DbErrorText(const std::exception& e) {
  const QString text = QString::fromUtf8(e.what());
  const auto* se = dynamic_cast<const SQLite::Exception*>(&e);
  if (!se) return text;
  const char* cause = nullptr;
  // A folder that refuses new files gives the journal SQLite makes beside the file for
  // every write no place: "readonly directory" where SQLite can tell, "unable to open
  // database file" where it cannot.
  if (se->getErrorCode() == SQLITE_READONLY_DIRECTORY || se->getExtendedErrorCode() == SQLITE_READONLY_DIRECTORY)
    return QString::fromUtf8(kFolderReadOnly) + QLatin1Char('\n') + text;
  switch (se->getErrorCode() & 0xff) {
    case SQLITE_FULL:
      cause = "磁盘空间不足，数据未保存";
      break;
    case SQLITE_READONLY:
      cause = "数据库文件为只读，数据未保存";
      break;
    case SQLITE_CANTOPEN:
      cause = kFolderReadOnly;
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      cause = "数据库文件正在被其他程序使用";
      break;
    default:
      return text;
  }
  return QString::fromUtf8(cause) + QLatin1Char('\n') + text;
}
