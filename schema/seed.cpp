/*
 * Builds a new database file for the seed tool and reads that tool's command line.
 * BuildDatabaseFile loads the schema with LoadSchemaSql before it creates anything. It then makes
 * a temporary file at SeedingPath that only its owner can read, runs SeedDatabase on it under a
 * file size limit guard, and renames it to the target only when every step worked. On any failure
 * the temporary file and its journal are removed. ParseSeedArgs fills the SeedCommand that decides
 * what gets built.
 */
#include "schema/seed.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/helpers/helpers.h"
#include "core/security/secret_hash.h"
#include "core/settings/tsysmain.h"
#include "platform/file_size_limit.h"
#include "platform/program_dir.h"

std::string LoadSchemaSql(const QString& path, std::string* error) {
  QStringList candidates;
  if (!path.isEmpty()) candidates << path;
  const QByteArray env = qgetenv("TARVEX_SCHEMA");
  if (!env.isEmpty()) candidates << QString::fromLocal8Bit(env);
  candidates << QDir(platform::ProgramDir()).filePath(QStringLiteral("schema.sql"));
#ifdef TARVEX_SCHEMA_FILE
  candidates << QString::fromUtf8(TARVEX_SCHEMA_FILE);
#endif
  // Only the first file that opens is used: a file that is too large or cannot be read ends the
  // search with an error, and the next candidate is not tried. When none opens, the result is
  // empty and error is left as it was.
  for (const QString& c : candidates) {
    QFile f(c);
    if (!f.open(QIODevice::ReadOnly)) continue;
    // Reading one byte past the bound tells an oversized file from one of exactly 4 MB: 4194305
    // bytes read means too large, and nothing further is read.
    const QByteArray text = f.read(kMaxSchemaBytes + 1);
    if (text.size() <= kMaxSchemaBytes && f.error() == QFileDevice::NoError) return text.toStdString();
    if (error)
      *error = text.size() > kMaxSchemaBytes
                   ? "the schema script " + c.toStdString() + " is larger than " +
                         std::to_string(kMaxSchemaBytes >> 20) + " MB"
                   : "cannot read the schema script " + c.toStdString() + ": " + f.errorString().toStdString();
    return {};
  }
  return {};
}

QString SeedingPath(const QString& path) { return path + QStringLiteral(".seeding"); }

bool SeedDatabase(Db& db, const std::string& schemaSql, const SeedOptions& opt, std::string* error) {
  try {
    // This also covers the case where no candidate opened, since LoadSchemaSql then returns empty
    // with no error.
    if (schemaSql.empty()) throw std::runtime_error("the schema script is empty or missing");
    db.Exec(schemaSql);
    const QString key = opt.titleKey.isEmpty() ? QString::fromLatin1(tarvex_defaults::kTitleKey) : opt.titleKey;
    SQLite::Statement st(db.raw(), "UPDATE jy_sys SET s_pwd = :pwd, s_t = :t WHERE s_id = 1");
    st.bind(":pwd", secret_hash::Hash(opt.password).toStdString());
    st.bind(":t", EncodeText(opt.title, key).toStdString());
    st.exec();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool BuildDatabaseFile(const QString& path, const SeedOptions& opt, const QString& schemaPath, std::string* error) {
  if (QFileInfo::exists(path)) {
    if (error) *error = "the file exists already: " + path.toStdString();
    return false;
  }
  // Read before anything is created, so a script that cannot be used leaves nothing.
  std::string readError;
  const std::string schemaSql = LoadSchemaSql(schemaPath, &readError);
  // Only a read error stops here; an empty script goes on and is refused by SeedDatabase.
  if (!readError.empty()) {
    if (error) *error = readError;
    return false;
  }
  const QString tmp = SeedingPath(path);
  const QString journal = tmp + QStringLiteral("-journal");
  QFile::remove(tmp);
  QFile::remove(journal);
  // The file holds every bill and the password hashes: its owner's alone, whatever the
  // umask. SQLite gives its journal the same permissions.
  if (const int fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
    ::close(fd);
  bool ok;
  {
    // Past a file size limit SQLite's write fails and the tool says why; the signal
    // would end it before it could remove the half-built file.
    platform::FileSizeLimitGuard limit;
    {
      // The connection lives only in this block, so it is gone before the limit is checked and
      // before the rename.
      Db db;
      ok = db.OpenOrCreate(tmp.toStdString(), error) && SeedDatabase(db, schemaSql, opt, error);
    }
    if (!ok && limit.LimitReached() && error)
      *error = "the database file grew past the largest file this process may write (ulimit -f)";
  }
  // QFile::rename refuses to overwrite an existing file, so a file that appeared at path in the
  // meantime is kept and the build fails.
  if (ok && !QFile::rename(tmp, path)) {
    ok = false;
    if (error) *error = "cannot rename the new database into place";
  }
  if (!ok) {
    QFile::remove(tmp);
    QFile::remove(journal);
  }
  return ok;
}

// Stops at the first error. --help anywhere sets help, and a help request needs no output file. A
// value is taken as it stands, so --password -x sets the password to -x. A missing value, an
// unknown option or a second file name is refused.
SeedCommand ParseSeedArgs(const QStringList& args) {
  SeedCommand c;
  const std::pair<const char*, QString*> valued[] = {
      {"--schema", &c.schema}, {"--password", &c.opt.password}, {"--title", &c.opt.title},
      {"--title-key", &c.opt.titleKey}};
  for (int i = 0; i < args.size() && c.error.isEmpty(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      c.help = true;
      continue;
    }
    QString* target = nullptr;
    for (const auto& [name, field] : valued)
      if (a == QLatin1String(name)) target = field;
    if (target) {
      if (i + 1 >= args.size()) c.error = QStringLiteral("%1 needs a value").arg(a);
      else *target = args[++i];
    } else if (a.startsWith(QLatin1Char('-'))) {
      c.error = QStringLiteral("unknown option %1").arg(a);
    } else if (!c.out.isEmpty()) {
      c.error = QStringLiteral("only one output file, not also %1").arg(a);
    } else {
      c.out = a;
    }
  }
  if (c.error.isEmpty() && !c.help && c.out.isEmpty()) c.error = QStringLiteral("no output file given");
  return c;
}
