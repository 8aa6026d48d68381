#pragma once
#include <QString>
#include <QStringList>
#include <string>

#include "core/data/db.h"

struct SeedOptions {
  // The first administrator password; stored only as its hash.
  QString password = QStringLiteral("726");
  QString title = QStringLiteral("Tarvex 进出库单据管理");
  QString titleKey;  // empty: the program's default title key
};

// The schema script shipped beside the seed tool (or in the source tree).
std::string LoadSchemaSql(const QString& path = {});

// Runs the schema script on an empty database and completes the settings row.
// Returns false with a message on failure.
bool SeedDatabase(Db& db, const std::string& schemaSql, const SeedOptions& opt, std::string* error = nullptr);

// Builds a fresh database file at path; refuses to replace an existing file.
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
