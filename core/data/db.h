#pragma once
#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <stdexcept>
#include <string>

// The one database connection. Opening never creates the file; while it is closed
// (before open, after a failed open, during a backup copy) every use raises the same
// error SQLite gives for a file it cannot open.
class Db {
 public:
  static constexpr int kBusyTimeoutMs = 5000;

  Db() = default;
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

 private:
  bool OpenWith(const std::string& path, int flags, std::string* error);
  std::unique_ptr<SQLite::Database> db_;
  std::string path_;
};

// Rolls back unless Commit() was called: every multi-statement write ends in commit
// or rollback, whatever path it leaves by.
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
