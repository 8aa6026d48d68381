#pragma once
#include <QString>
#include <QStringList>
#include <string>

#include "core/data/db.h"
#include "core/settings/delivered_settings.h"

struct SeedOptions {
  // The first administrator password; stored only as its hash.
  QString password = QStringLiteral("726");
  QString title = QString::fromUtf8(kDeliveredTitle);
  QString titleKey;  // empty: the program's default title key
};

// The largest schema script read: the real one is some tens of kilobytes, and a file
// that never ends (a device, a pipe) must not be read into memory for ever.
inline constexpr qint64 kMaxSchemaBytes = qint64(4) << 20;

// The schema script shipped beside the seed tool (or in the source tree): the first of
// path, TARVEX_SCHEMA, the program folder's and the source tree's that opens. Empty,
// and error set, when that one is larger than kMaxSchemaBytes.
std::string LoadSchemaSql(const QString& path = {}, std::string* error = nullptr);

// Runs the schema script on an empty database and completes the settings row.
// Returns false with a message on failure.
bool SeedDatabase(Db& db, const std::string& schemaSql, const SeedOptions& opt, std::string* error = nullptr);

// The file a new database is built in before it is renamed to path. SQLite keeps its
// journal beside it under the name with "-journal" appended.
QString SeedingPath(const QString& path);

// Builds a fresh database file at path; refuses to replace an existing file. Whatever
// it ends with, nothing but path itself is left behind (a signal that ends the seed
// tool is the tool's to handle, with SeedingPath).
bool BuildDatabaseFile(const QString& path, const SeedOptions& opt, const QString& schemaPath = {},
                       std::string* error = nullptr);

// The seed tool's command line: tarvex-seed OUT [--schema FILE] [--password P]
// [--title T] [--title-key K]. Anything else that starts with "-" is refused, so a
// mistyped option never becomes the name of a new file.
struct SeedCommand {
  bool help = false;
  QString out;
  QString schema;
  SeedOptions opt;
  QString error;  // non-empty: the command line is refused
};
SeedCommand ParseSeedArgs(const QStringList& args);
inline constexpr const char* kSeedUsage =
    "usage: tarvex-seed OUT.db [--schema FILE] [--password P] [--title T] [--title-key K]\n"
    "Builds a fresh database file OUT.db; an existing file is never replaced.\n";
