#include "core/data/db.h"

bool Db::OpenWith(const std::string& path, int flags, std::string* error) {
  Close();
  try {
    db_ = std::make_unique<SQLite::Database>(path, flags, 5000);
    path_ = path;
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
