#include "core/data/db_check.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

namespace {

bool IsLockError(const SQLite::Exception& e) {
  const int code = e.getErrorCode() & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

}  // namespace

DbState CheckProgramTables(SQLite::Database& db) {
  static const std::set<std::string> kTables = {"jy_sys",   "jy_spbase", "jy_company", "jy_kuf",
                                                "jy_kus",   "jy_jzb",    "jy_fenlei",  "order_number_rules"};
  try {
    std::set<std::string> tables;
    bool view = false;
    SQLite::Statement q(db, "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view')");
    while (q.executeStep()) {
      const std::string type = q.getColumn(0).getString(), name = q.getColumn(1).getString();
      if (type == "table" && kTables.count(name)) tables.insert(name);
      if (type == "view" && name == "v_kuall") view = true;
    }
    if (tables.size() != kTables.size() || !view) return DbState::Damaged;
    SQLite::Statement row(db, "SELECT 1 FROM jy_sys WHERE s_id = 1");
    return row.executeStep() ? DbState::Ok : DbState::Damaged;
  } catch (const SQLite::Exception& e) {
    return IsLockError(e) ? DbState::InUse : DbState::Damaged;
  } catch (const std::exception&) {
    return DbState::Damaged;
  }
}

namespace {

DbState RunCheck(SQLite::Database& db, const char* checkSql) {
  bool ok = false;
  SQLite::Statement q(db, checkSql);
  while (q.executeStep())
    if (q.getColumn(0).getString() == "ok") ok = true;
  return ok ? DbState::Ok : DbState::Damaged;
}

template <class OnOpen>
DbState OpenAndCheck(const std::string& path, int busyMs, const char* checkSql, OnOpen onOpen) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY, busyMs);
    if (!onOpen(db)) return DbState::Damaged;
    return RunCheck(db, checkSql);
  } catch (const SQLite::Exception& e) {
    return IsLockError(e) ? DbState::InUse : DbState::Damaged;
  } catch (const std::exception&) {
    return DbState::Damaged;
  }
}

}  // namespace

DbState CheckDatabaseFile(const std::string& path, int busyMs, const char* checkSql) {
  return OpenAndCheck(path, busyMs, checkSql, [](SQLite::Database&) { return true; });
}

bool DatabaseWritable(SQLite::Database& db, const std::string& path) {
  if (sqlite3_db_readonly(db.getHandle(), "main") == 1) return false;
  const QString dir = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
  return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

void BackgroundCheck::Start(std::string path, int busyMs, const char* checkSql) {
  Cancel();
  done_ = false;
  cancelled_ = false;
  thread_ = std::thread([this, path = std::move(path), busyMs, checkSql] {
    const DbState r = OpenAndCheck(path, busyMs, checkSql, [this](SQLite::Database& db) {
      std::lock_guard<std::mutex> lock(mutex_);
      conn_ = db.getHandle();
      return !cancelled_;
    });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      conn_ = nullptr;
    }
    result_ = r;
    done_ = true;
  });
}

DbState BackgroundCheck::Wait() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void BackgroundCheck::Cancel() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (conn_) sqlite3_interrupt(conn_);
  }
  thread_.join();
}
