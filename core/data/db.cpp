#include "core/data/db.h"

#include "core/data/decimal_sql.h"

#include <sqlite3.h>

#include <QString>
#include <QStringDecoder>
#include <chrono>
#include <thread>

QString StoredText(const char* data, long long size) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return utf8(QByteArrayView(data, static_cast<qsizetype>(size)));
}

QString ColumnText(const SQLite::Column& c) {
  if (c.isNull()) return QString();
  // Text first, then its length: that order keeps SQLite from converting twice.
  const char* t = c.getText();
  return StoredText(t, c.getBytes());
}

QString ColumnText(SQLite::Statement& q, const char* name) { return ColumnText(q.getColumn(name)); }

std::vector<std::string> RowImages(SQLite::Statement& q) {
  std::vector<std::string> rows;
  while (q.executeStep()) {
    std::string row;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      const SQLite::Column c = q.getColumn(i);
      const int type = c.getType();
      std::string bytes;
      if (type == SQLITE_INTEGER) {
        bytes = std::to_string(c.getInt64());
      } else if (type == SQLITE_FLOAT) {
        const double d = c.getDouble();
        bytes.assign(reinterpret_cast<const char*>(&d), sizeof d);
      } else if (type != SQLITE_NULL) {
        const void* data = c.getBlob();
        bytes.assign(static_cast<const char*>(data), static_cast<size_t>(c.getBytes()));
      }
      // Type and length in front of the bytes: no text can pass for two columns.
      row += std::to_string(type) + ':' + std::to_string(bytes.size()) + ':' + bytes;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

long long SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Db::~Db() { Close(); }

int Db::OnBusy(void* self, int count) {
  auto* d = static_cast<Db*>(self);
  const long long now = SteadyNowNs();
  if (count == 0) d->busySinceNs_ = now;
  // Our own background reader gives way at once; another program's lock is waited out.
  if (d->neighbour_) d->neighbour_->LockWanted();
  if (now - d->busySinceNs_ >= static_cast<long long>(d->busyMs_) * 1000000) return 0;
  // Short sleeps first: a reader that was told to stop lets go within a millisecond.
  const int ms = count < 10 ? 1 : count < 30 ? 5 : 20;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return 1;
}

int Db::OnCommit(void* self) {
  auto* d = static_cast<Db*>(self);
  if (d->neighbour_) d->neighbour_->Wrote();
  return 0;  // never turns the commit into a rollback
}

bool Db::OpenWith(const std::string& path, int flags, std::string* error) {
  Close();
  try {
    db_ = std::make_unique<SQLite::Database>(path, flags);
    path_ = path;
    // A larger page cache and memory-mapped reads keep the lists and statistics of a
    // large file off the read() path. They read the schema, so a locked or foreign file
    // fails here; that is left to the caller's own checks, without waiting for a lock.
    for (const char* pragma : {"PRAGMA cache_size=-65536", "PRAGMA mmap_size=268435456"}) {
      try {
        db_->exec(pragma);
      } catch (const std::exception&) {
      }
    }
    sqlite3_busy_handler(db_->getHandle(), &Db::OnBusy, this);
    sqlite3_commit_hook(db_->getHandle(), &Db::OnCommit, this);
    if (!RegisterDecimalSum(db_->getHandle())) throw std::runtime_error("decimal_sum");
    WatchDbConnection(db_->getHandle());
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

void Db::Close() {
  // A backup copies the file and a restore replaces it: our own reader lets go of it
  // too, and reads the file at this path afresh once writes pause.
  if (db_ && neighbour_) neighbour_->LockWanted();
  if (db_) UnwatchDbConnection(db_->getHandle());
  db_.reset();
}

SQLite::Database& Db::raw() {
  if (!db_) throw std::runtime_error(kMsgDbClosed);
  return *db_;
}

TxGuard::TxGuard(Db& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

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

