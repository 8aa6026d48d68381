#pragma once
#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "prompt/db_error.h"

class QString;

// Stored UTF-8 text as the program's text, byte for byte: a leading U+FEFF is part of
// the text, not a byte-order mark to drop.
QString StoredText(const char* data, long long size);

// A column read as text; NULL reads as the null text.
QString ColumnText(const SQLite::Column& c);
QString ColumnText(SQLite::Statement& q, const char* name);

// Every row the statement gives, each as its columns' storage classes and exact bytes,
// so two reads compare equal exactly when nothing in those rows changed: a NULL, a
// number and a text never look alike, and no conversion hides a changed value.
std::vector<std::string> RowImages(SQLite::Statement& q);

// Nanoseconds on the steady clock: what the lock waits and the background check time.
long long SteadyNowNs();

// Another reader of the program's own that must never make one of its writes wait: the
// connection tells it when it is about to wait for a lock and when it has written.
class LockNeighbour {
 public:
  virtual ~LockNeighbour() = default;
  // This connection cannot get a lock it needs (called on its thread, at every retry),
  // or is about to close while the file is copied or replaced.
  virtual void LockWanted() = 0;
  // This connection committed a write.
  virtual void Wrote() = 0;
};

// What every use of a closed connection raises.
inline constexpr const char* kMsgDbClosed = "数据库未打开，无法读写数据";

// The one database connection. Opening never creates the file; while it is closed
// (before open, after a failed open, during a backup copy) every use raises
// kMsgDbClosed.
class Db {
 public:
  static constexpr int kBusyTimeoutMs = 5000;

  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Read-write, the file must exist. Returns false and the SQLite message on failure.
  bool Open(const std::string& path, std::string* error = nullptr);
  // Creates the file when missing: only for the seed tool and tests.
  bool OpenOrCreate(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  SQLite::Database& raw();

  // Runs one statement without parameters.
  void Exec(const std::string& sql) { raw().exec(sql); }

  // How long a statement waits for a lock another connection holds before it fails
  // with "database is locked". Kept across Close and Open.
  void SetBusyTimeout(int ms) { busyMs_ = ms; }
  int BusyTimeout() const { return busyMs_; }
  // null: nobody to tell. Kept across Close and Open (a backup reopens the file).
  void SetNeighbour(LockNeighbour* n) { neighbour_ = n; }

 private:
  bool OpenWith(const std::string& path, int flags, std::string* error);
  static int OnBusy(void* self, int count);
  static int OnCommit(void* self);
  std::unique_ptr<SQLite::Database> db_;
  std::string path_;
  int busyMs_ = kBusyTimeoutMs;
  LockNeighbour* neighbour_ = nullptr;
  long long busySinceNs_ = 0;
};

// Rolls back unless Commit() was called: every multi-statement write ends in commit
// or rollback, whatever path it leaves by. The write lock is taken at the start, so a
// second writer waits for the first instead of failing once it has read.
class TxGuard {
 public:
  explicit TxGuard(Db& db);
  ~TxGuard();
  void Commit();
  TxGuard(const TxGuard&) = delete;
  TxGuard& operator=(const TxGuard&) = delete;

 private:
  Db& db_;
  bool done_ = false;
};
