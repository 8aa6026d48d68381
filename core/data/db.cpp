#include "core/data/db.h"

bool Db::OpenWith(const std::string& path, int flags, std::string* error) {
  Close();
  try {
    db_ = std::make_unique<SQLite::Database>(path, flags, kBusyTimeoutMs);
    path_ = path;
    // A larger page cache and memory-mapped reads keep the lists and statistics of a
    // large file off the read() path. They read the schema, so a locked or foreign file
    // fails here; that is left to the caller's own checks, without waiting for a lock.
    db_->setBusyTimeout(0);
    for (const char* pragma : {"PRAGMA cache_size=-65536", "PRAGMA mmap_size=268435456"}) {
      try {
        db_->exec(pragma);
      } catch (const std::exception&) {
      }
    }
    db_->setBusyTimeout(kBusyTimeoutMs);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    db_.reset();
    path_ = path;
    return false;
  }
}

bool Db::Open(const std::string& path, std::string* error) {
  return OpenWith(path, SQLite::OPEN_READWRITE, error);
}

bool Db::OpenOrCreate(const std::string& path, std::string* error) {
  return OpenWith(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, error);
}

void Db::Close() { db_.reset(); }

SQLite::Database& Db::raw() {
  if (!db_) throw std::runtime_error("unable to open database file");
  return *db_;
}

TxGuard::TxGuard(Db& db) : db_(db) { db_.Exec("BEGIN"); }

TxGuard::~TxGuard() {
  if (done_) return;
  try {
    db_.Exec("ROLLBACK");
  } catch (...) {
    // nothing left to roll back: SQLite already ended the transaction
  }
}

void TxGuard::Commit() {
  db_.Exec("COMMIT");
  done_ = true;
}
