/*
 * Runs the start-up checks and the background integrity check. CheckProgramTables and
 * CheckDatabaseFile turn a SQLite lock error into InUse and any other failure into Damaged.
 * RunCheck is shared by the file check and each background pass. BackgroundCheck::Start launches
 * Run on a worker thread, which calls RunOnce until a pass answers. A pass publishes its
 * connection in conn_ under mutex_ so that LockWanted and Cancel can interrupt it, and a stopped
 * pass starts again only once lastWriteNs_ lies quietMs in the past.
 */
#include "core/data/db_check.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <set>

namespace {

// Masks the extended result code down to its primary code, so the extended busy and locked codes
// count as lock errors too.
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
    // All eight tables and the view v_kuall must exist; any other tables in the file are ignored.
    if (tables.size() != kTables.size() || !view) return DbState::Damaged;
    // Preparing this fails, giving Damaged, when a login column is missing; a file with no row for
    // s_id 1 is Damaged as well.
    SQLite::Statement row(db, std::string("SELECT ") + kLoginColumns + " FROM jy_sys WHERE s_id = 1");
    return row.executeStep() ? DbState::Ok : DbState::Damaged;
  } catch (const SQLite::Exception& e) {
    return IsLockError(e) ? DbState::InUse : DbState::Damaged;
  } catch (const std::exception&) {
    return DbState::Damaged;
  }
}

namespace {

// prepared runs after the statement is prepared and before its first step. Only a row reading
// exactly ok passes, so an empty result is Damaged.
DbState RunCheck(SQLite::Database& db, const char* checkSql, const std::function<void()>& prepared = {}) {
  bool ok = false;
  SQLite::Statement q(db, checkSql);
  if (prepared) prepared();
  while (q.executeStep())
    if (q.getColumn(0).getString() == "ok") ok = true;
  return ok ? DbState::Ok : DbState::Damaged;
}

}  // namespace

DbState CheckDatabaseFile(const std::string& path, int busyMs, const char* checkSql) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY, busyMs);
    return RunCheck(db, checkSql);
  } catch (const SQLite::Exception& e) {
    return IsLockError(e) ? DbState::InUse : DbState::Damaged;
  } catch (const std::exception&) {
    return DbState::Damaged;
  }
}

// SQLite reports the file's own read-only state, while write access is tested on the folder, which
// must accept the journal.
bool DatabaseWritable(SQLite::Database& db, const std::string& path) {
  if (sqlite3_db_readonly(db.getHandle(), "main") == 1) return false;
  const QString dir = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
  return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

// Cancel joins any earlier worker first, so the flags and counters are reset only while no thread
// uses them.
void BackgroundCheck::Start(std::string path, int busyMs, const char* checkSql, Done done) {
  Cancel();
  done_ = false;
  cancelled_ = false;
  yield_ = false;
  starts_ = 0;
  interruptions_ = 0;
  prepared_ = 0;
  reading_ = 0;
  thread_ = std::thread(
      [this, path = std::move(path), busyMs, checkSql, done = std::move(done)] { Run(path, busyMs, checkSql, done); });
}

void BackgroundCheck::Run(const std::string& path, int busyMs, const char* checkSql, const Done& done) {
  for (bool first = true;; first = false) {
    if (!first) {
      // Wait for a quiet spell: every write while waiting starts the wait anew.
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        if (cancelled_) return;
        // The loop recomputes due after each timed wait, so a later write pushes it back: with
        // quietMs 3000, a write at 10 s sets due to 13 s, and another at 12 s moves it to 15 s.
        const long long due = lastWriteNs_.load() + static_cast<long long>(quietMs.load()) * 1000000;
        const long long now = SteadyNowNs();
        if (now >= due) break;
        wake_.wait_for(lock, std::chrono::nanoseconds(due - now));
      }
    }
    DbState r = DbState::Damaged;
    const bool answered = RunOnce(path, busyMs, checkSql, &r);
    // Only now is the pass's connection closed.
    prepared_ = 0;
    reading_ = 0;
    // A stopped pass goes back to waiting for quiet, unless Cancel has set cancelled_.
    if (answered) {
      result_ = r;
      done_ = true;
      if (done) done(r);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return;
  }
}

// SQLite calls this every 1000 virtual-machine steps; a nonzero return aborts the running
// statement with SQLITE_INTERRUPT.
int BackgroundCheck::OnProgress(void* self) {
  auto* check = static_cast<BackgroundCheck*>(self);
  // The schema read inside the prepare runs statements too, and lets go of the file
  // again; only the check's own statement, once stepping, holds it until it ends.
  if (const int pass = check->prepared_.load()) check->reading_ = pass;
  // Also catches a stop asked for between two statements, which sqlite3_interrupt
  // alone would miss.
  return check->yield_.load() ? 1 : 0;
}

bool BackgroundCheck::RunOnce(const std::string& path, int busyMs, const char* checkSql, DbState* result) {
  yield_ = false;
  // Passes are numbered from 1, so prepared_ and reading_ hold a pass number and 0 means none.
  ++starts_;
  auto stopped = [this] { return yield_.load(); };
  try {
    // Opening can already fail on a writer's lock, which lands in the lock-error branch below.
    SQLite::Database db(path, SQLite::OPEN_READONLY, busyMs);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // This is checked under the mutex Cancel takes. A Cancel that comes before conn_ is
      // published still stops the pass, and one that comes after finds conn_ and interrupts it.
      if (cancelled_) return false;
      conn_ = db.getHandle();
    }
    // Destructors run in reverse order, so conn_ is cleared under the mutex before db closes, and
    // no interrupt reaches a closed handle.
    struct Release {
      BackgroundCheck* self;
      ~Release() {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->conn_ = nullptr;
      }
    } release{this};
    sqlite3_progress_handler(db.getHandle(), 1000, &BackgroundCheck::OnProgress, this);
    *result = RunCheck(db, checkSql, [this] { prepared_ = starts_.load(); });
    // A pass that was asked to stop may have been cut short and still read "ok".
    return !stopped();
  } catch (const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    // Stopped for a write, or the writer held the file longer than busyMs: try again.
    if (code == SQLITE_INTERRUPT || (stopped() && IsLockError(e))) return false;
    // A lock error with no stop requested means another process is writing. It is treated as a
    // write, so the next pass waits for quietMs of quiet.
    if (IsLockError(e)) {
      lastWriteNs_ = SteadyNowNs();
      return false;
    }
    *result = DbState::Damaged;
    // Any other failure answers Damaged and ends the worker.
    return true;
  } catch (const std::exception&) {
    *result = DbState::Damaged;
    return true;
  }
}

// Runs on the program's connection thread. A stop counts in interruptions_ only when yield_ was
// clear and a pass's connection is live; yield_ stays set until the next RunOnce clears it.
void BackgroundCheck::LockWanted() {
  lastWriteNs_ = SteadyNowNs();
  const bool first = !yield_.exchange(true);
  std::lock_guard<std::mutex> lock(mutex_);
  if (conn_) {
    if (first) ++interruptions_;
    sqlite3_interrupt(conn_);
  }
}

void BackgroundCheck::Wrote() { lastWriteNs_ = SteadyNowNs(); }

DbState BackgroundCheck::Wait() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

// yield_ also lets OnProgress stop a pass between statements. notify_all wakes a worker that is
// waiting for quiet, so it sees cancelled_ and returns.
void BackgroundCheck::Cancel() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    yield_ = true;
    if (conn_) sqlite3_interrupt(conn_);
  }
  wake_.notify_all();
  thread_.join();
}
