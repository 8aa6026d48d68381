#pragma once
// Start-up checks of the database file: is it this program's database, is it sound,
// and can it (and the settings beside it) be written.
#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/data/db.h"

struct sqlite3;

enum class DbState {
  Ok,
  Damaged,  // missing, not a database, failing its check, or another program's file
  InUse,    // locked by another process: the file itself may well be intact
};

// The columns of the settings row `jy_sys` the login reads before it can check the
// password: a file without one of them cannot be logged into.
inline constexpr const char* kLoginColumns = "s_pwd, s_setjson, s_mobck, s_mobrk, s_isbackup, s_bakurl, s_t, s_wtx";

// The tables, the view and the settings row every delivered file has, with the
// login's columns. Reads only.
DbState CheckProgramTables(SQLite::Database& db);

// Opens path read-only on a connection of its own and runs checkSql (the full
// integrity check); any row reading exactly "ok" passes. busyMs: how long a lock held
// by another process is waited for before the file counts as in use.
DbState CheckDatabaseFile(const std::string& path, int busyMs, const char* checkSql = "PRAGMA integrity_check;");

// Whether a connection open on path can write: SQLite falls back to read-only for a
// write-protected file, and a write-protected folder refuses the journal.
bool DatabaseWritable(SQLite::Database& db, const std::string& path);

// The full integrity check on a worker thread with a read-only connection of its own,
// so that a large file is checked while the program is already in use. It never makes
// one of the program's writes wait: hand it to the program's connection as its
// neighbour, and a write that needs the lock stops the check at once; the check then
// starts again from the beginning once no write has come for quietMs.
class BackgroundCheck : public LockNeighbour {
 public:
  // Called once, on the worker thread, with the answer.
  using Done = std::function<void(DbState)>;

  BackgroundCheck() = default;
  ~BackgroundCheck() override { Cancel(); }
  BackgroundCheck(const BackgroundCheck&) = delete;
  BackgroundCheck& operator=(const BackgroundCheck&) = delete;

  void Start(std::string path, int busyMs, const char* checkSql = "PRAGMA integrity_check;", Done done = {});
  bool Running() const { return thread_.joinable(); }
  bool Ready() const { return done_.load(); }
  // Blocks until the answer is there.
  DbState Wait();
  // Stops the check for good; Ready() stays false when it had not answered.
  void Cancel();

  void LockWanted() override;
  void Wrote() override;

  // How long the file must stay free of writes before a stopped check starts again.
  std::atomic<int> quietMs{3000};
  // How many times the check has started, and how often a write stopped it.
  int Starts() const { return starts_.load(); }
  int Interruptions() const { return interruptions_.load(); }
  // The pass whose statement is stepping, and so holds its read lock on the file; 0
  // while none does (opening, reading the schema, waiting behind a writer, between
  // passes). A pass counts from the first progress callback of its own statement,
  // which SQLite makes only once that statement's read has begun.
  int Reading() const { return reading_.load(); }

 private:
  void Run(const std::string& path, int busyMs, const char* checkSql, const Done& done);
  // One pass; false when it was stopped before it could answer.
  bool RunOnce(const std::string& path, int busyMs, const char* checkSql, DbState* result);
  static int OnProgress(void* self);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  sqlite3* conn_ = nullptr;  // the worker's connection while a pass runs
  bool cancelled_ = false;
  std::atomic<bool> yield_{false};
  std::atomic<long long> lastWriteNs_{0};
  std::atomic<int> starts_{0}, interruptions_{0}, prepared_{0}, reading_{0};
  std::atomic<bool> done_{false};
  DbState result_ = DbState::Damaged;
};
