#pragma once
// Start-up checks of the database file: is it this program's database, is it sound,
// and can it (and the settings beside it) be written.
#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

enum class DbState {
  Ok,
  Damaged,  // missing, not a database, failing its check, or another program's file
  InUse,    // locked by another process: the file itself may well be intact
};

// The tables, the view and the settings row every delivered file has. Reads only.
DbState CheckProgramTables(SQLite::Database& db);

// Opens path read-only on a connection of its own and runs checkSql (the full
// integrity check); any row reading exactly "ok" passes. busyMs: how long a lock held
// by another process is waited for before the file counts as in use.
DbState CheckDatabaseFile(const std::string& path, int busyMs, const char* checkSql = "PRAGMA integrity_check;");

// Whether a connection open on path can write: SQLite falls back to read-only for a
// write-protected file, and a write-protected folder refuses the journal.
bool DatabaseWritable(SQLite::Database& db, const std::string& path);

// CheckDatabaseFile on a worker thread, so that a large file is checked while the
// user types the password. The destructor interrupts a check still running.
class BackgroundCheck {
 public:
  BackgroundCheck() = default;
  ~BackgroundCheck() { Cancel(); }
  BackgroundCheck(const BackgroundCheck&) = delete;
  BackgroundCheck& operator=(const BackgroundCheck&) = delete;

  void Start(std::string path, int busyMs, const char* checkSql = "PRAGMA integrity_check;");
  bool Running() const { return thread_.joinable(); }
  bool Ready() const { return done_.load(); }
  // Blocks until the answer is there.
  DbState Wait();
  void Cancel();

 private:
  std::thread thread_;
  std::mutex mutex_;
  sqlite3* conn_ = nullptr;  // the worker's connection while the check runs
  bool cancelled_ = false;
  std::atomic<bool> done_{false};
  DbState result_ = DbState::Damaged;
};
