#include "prompt/db_error.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <vector>

namespace {
const char kFolderReadOnly[] = "程序文件夹为只读，数据未保存";
const char kInUse[] = "数据库文件正在被其他程序使用";
const char kRestore[] = "，请还原备份文件。";
const char kDiskFull[] = "磁盘空间不足，数据未保存";

std::mutex watchedMutex;
std::vector<sqlite3*>& Watched() {
  static std::vector<sqlite3*> handles;
  return handles;
}

// The system's error number of a connection's last failed file call. The engine keeps
// it for the statement that failed; a failure in the commit, where the pages are
// written, is kept by the database file itself, or by its journal while that is open.
int SystemErrnoOf(sqlite3* db) {
  if (const int e = sqlite3_system_errno(db); e != 0) return e;
  int e = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &e) == SQLITE_OK && e != 0) return e;
  sqlite3_file* journal = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal &&
      journal->pMethods && journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &e) == SQLITE_OK)
    return e;
  return 0;
}

// The system's error number of the newest watched connection that has one.
int WatchedSystemErrno() {
  std::lock_guard lock(watchedMutex);
  for (auto it = Watched().rbegin(); it != Watched().rend(); ++it)
    if (const int e = SystemErrnoOf(*it); e != 0) return e;
  return 0;
}
}  // namespace

void WatchDbConnection(sqlite3* handle) {
  if (!handle) return;
  std::lock_guard lock(watchedMutex);
  Watched().push_back(handle);
}

void UnwatchDbConnection(sqlite3* handle) {
  std::lock_guard lock(watchedMutex);
  auto& w = Watched();
  w.erase(std::remove(w.begin(), w.end(), handle), w.end());
}

QString DbErrorCause(int code, int systemErrno) {
  // A disk error that is the file size limit or a full disk harms nothing: the engine
  // rolled the write back, and a restore would only lose the work since the backup.
  if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_FULL) {
    if (systemErrno == EFBIG) return QString::fromUtf8(kMsgDbFileTooLarge);
    if (systemErrno == ENOSPC || systemErrno == EDQUOT) return QString::fromUtf8(kDiskFull);
  }
  // A folder that refuses new files gives the journal SQLite makes beside the file for
  // every write no place: "readonly directory" where SQLite can tell, "unable to open
  // database file" where it cannot.
  if (code == SQLITE_READONLY_DIRECTORY) return QString::fromUtf8(kFolderReadOnly);
  const char* cause = nullptr;
  switch (code & 0xff) {
    case SQLITE_ERROR:
      cause = "数据库结构与本软件不符或操作有误，数据未能读写；如数据库文件已损坏，请还原备份文件。";
      break;
    case SQLITE_INTERNAL:
      cause = "数据库内部出错，操作未完成，请重新启动软件后再试。";
      break;
    case SQLITE_PERM:
      cause = "没有访问数据库文件的权限，操作未完成，请检查文件的权限。";
      break;
    case SQLITE_ABORT:
      cause = "数据库操作被中止，数据未保存，请重试。";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      cause = kInUse;
      break;
    case SQLITE_NOMEM:
      cause = "内存不足，数据库操作未完成，请关闭其他程序后重试。";
      break;
    case SQLITE_READONLY:
      cause = "数据库文件为只读，数据未保存";
      break;
    case SQLITE_INTERRUPT:
      cause = "数据库操作被中断，请重试。";
      break;
    case SQLITE_IOERR:
      cause = "读写数据库文件时发生磁盘错误，请检查磁盘后重试；如仍不行，请还原备份文件。";
      break;
    case SQLITE_CORRUPT:
      return QStringLiteral("数据库文件已损坏") + QString::fromUtf8(kRestore);
    case SQLITE_NOTFOUND:
      cause = "数据库未找到操作所需的内容，请重新启动软件后再试。";
      break;
    case SQLITE_FULL:
      cause = kDiskFull;
      break;
    case SQLITE_CANTOPEN:
      cause = kFolderReadOnly;
      break;
    case SQLITE_PROTOCOL:
      cause = "数据库文件的锁定出错，操作未完成，请重试。";
      break;
    case SQLITE_EMPTY:
      cause = "数据库中没有所需的数据，请重新启动软件后再试。";
      break;
    case SQLITE_SCHEMA:
      cause = "数据库结构在操作期间被更改，请重试。";
      break;
    case SQLITE_TOOBIG:
      cause = "内容过大，超出了数据库能保存的上限，数据未保存。";
      break;
    case SQLITE_CONSTRAINT:
      cause = "数据与已有记录冲突或不符合数据库的要求（如编号重复），数据未保存。";
      break;
    case SQLITE_MISMATCH:
      cause = "数据类型与数据库不符，数据未保存。";
      break;
    case SQLITE_MISUSE:
      cause = "软件对数据库的调用有误，操作未完成，请重新启动软件后再试。";
      break;
    case SQLITE_NOLFS:
      cause = "系统不支持大文件，数据库文件无法再增大，数据未保存。";
      break;
    case SQLITE_AUTH:
      cause = "没有执行该数据库操作的授权。";
      break;
    case SQLITE_FORMAT:
      return QStringLiteral("数据库文件格式错误") + QString::fromUtf8(kRestore);
    case SQLITE_RANGE:
      cause = "数据库操作的参数超出范围，请重新启动软件后再试。";
      break;
    case SQLITE_NOTADB:
      return QStringLiteral("该文件不是数据库文件，或数据库文件已损坏") + QString::fromUtf8(kRestore);
    case SQLITE_NOTICE:
      cause = "数据库发出提示，操作可能未完成，请检查数据。";
      break;
    case SQLITE_WARNING:
      cause = "数据库发出警告，操作可能未完成，请检查数据。";
      break;
    default:  // SQLITE_OK, SQLITE_ROW, SQLITE_DONE and codes of later versions
      cause = "数据库操作未能完成，请重试。";
      break;
  }
  return QString::fromUtf8(cause);
}

QString DbErrorText(const std::exception& e) {
  const QString text = QString::fromUtf8(e.what());
  if (dynamic_cast<const std::bad_alloc*>(&e)) return DbErrorCause(SQLITE_NOMEM);
  const auto* se = dynamic_cast<const SQLite::Exception*>(&e);
  if (!se) return text;
  QString cause;
  if (se->getErrorCode() == SQLITE_READONLY_DIRECTORY || se->getExtendedErrorCode() == SQLITE_READONLY_DIRECTORY) {
    cause = DbErrorCause(SQLITE_READONLY_DIRECTORY);
  } else if (se->getErrorCode() < 0) {
    // The wrapper's own checks: a column the statement does not have is the one that
    // meets the user (a table of an older or foreign file).
    cause = QString::fromUtf8(text.startsWith(QLatin1String("Unknown column name")) ? kMsgDbMissingColumn
                                                                                   : kMsgDbWrapperFailed);
  } else {
    const int primary = se->getErrorCode() & 0xff;
    cause = DbErrorCause(se->getErrorCode(), primary == SQLITE_IOERR ? WatchedSystemErrno() : 0);
  }
  return cause + QLatin1Char('\n') + text;
}
