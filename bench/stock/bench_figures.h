#pragma once
// What the statistics and line-query benchmarks share: opening the seeded database,
// medians of wall times, the same statement in the sqlite3 command-line tool and the
// process's resident size.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/gen/bench_db.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace benchfig {

struct Options {
  double scale = 1.0;
  QString dir;
  int runs = 5;
};

// --scale=F, --dir=FOLDER, --runs=N, or TARVEX_BENCH_SCALE / TARVEX_BENCH_DIR. The
// options read are taken out of argv, so that a library parsing the rest (Google
// Benchmark) does not see them.
inline Options ParseOptions(int& argc, char** argv, const QString& defaultDir, int runs = 5) {
  Options o;
  o.dir = defaultDir;
  o.runs = runs;
  if (const char* s = std::getenv("TARVEX_BENCH_SCALE")) o.scale = std::atof(s);
  if (const char* d = std::getenv("TARVEX_BENCH_DIR")) o.dir = QString::fromLocal8Bit(d);
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--scale=", 0) == 0)
      o.scale = std::atof(a.c_str() + 8);
    else if (a.rfind("--dir=", 0) == 0)
      o.dir = QString::fromLocal8Bit(a.c_str() + 6);
    else if (a.rfind("--runs=", 0) == 0)
      o.runs = std::max(1, std::atoi(a.c_str() + 7));
    else
      argv[out++] = argv[i];
  }
  argc = out;
  return o;
}

// The seeded database for the options (generated on first use), as an absolute path.
inline QString Database(const Options& o, BenchDbOptions* opt) {
  *opt = BenchDbOptions::Scaled(o.scale);
  std::printf("database: %d bills, %lld lines (scale %g)\n", opt->bills, opt->lines, o.scale);
  std::fflush(stdout);
  QString path;
  std::string err;
  if (!EnsureBenchDatabase(o.dir, *opt, &path, &err)) {
    std::fprintf(stderr, "cannot generate the database: %s\n", err.c_str());
    std::exit(1);
  }
  return QFileInfo(path).absoluteFilePath();
}

// Opens the benchmark database and reads its field configuration into settings, as
// the login does; false (with the reason on stderr) when the file cannot be opened.
inline bool OpenWithSettings(Db& db, const QString& path, Tsysmain& settings) {
  std::string err;
  if (!db.Open(path.toStdString(), &err)) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.toLocal8Bit().constData(), err.c_str());
    return false;
  }
  settings.setjson = ojson::parse(db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  return true;
}

// A statement for the tool with its parameters bound as text.
struct ToolStatement {
  std::string sql;
  std::vector<std::pair<std::string, std::string>> params;  // ":name" -> value
};

inline std::string SqlText(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

// The statement as the tool can run it: the program's exact sum is its own SQL
// function, so the tool gets the plain SUM() the figure is measured against.
inline std::string ToolSql(std::string sql) {
  const std::pair<const char*, const char*> swaps[] = {{"decimal_sum(", "SUM("}, {"decimal_neg(", "-("}};
  for (const auto& [ours, tools] : swaps)
    for (size_t at = sql.find(ours); at != std::string::npos; at = sql.find(ours, at))
      sql.replace(at, std::strlen(ours), tools);
  return sql;
}

// Wall time in ms of one sqlite3 process that reads script from a file and writes
// to out (no shell; the paths are arguments); -1 when the tool fails.
inline double ToolProcessMillis(const QString& db, const QString& script, const QString& out = QProcess::nullDevice()) {
  QProcess p;
  p.setStandardInputFile(script);
  p.setStandardOutputFile(out);
  const double ms = Millis([&] {
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db});
    p.waitForFinished(-1);
  });
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

// A script in scratch under name: the statement's parameters bound, then sql times
// times. Returns its path.
inline QString WriteToolScript(const QString& scratch, const QString& name, const ToolStatement& st,
                               const std::string& sql, int times) {
  const QString path = QDir(scratch).filePath(name);
  std::ofstream f(path.toStdString());
  f << ".parameter init\n";
  // The double quotes keep the SQL literal in one piece, so the value is bound as text.
  for (const auto& [k, v] : st.params) f << ".parameter set " << k << " \"" << SqlText(v) << "\"\n";
  const std::string toolSql = ToolSql(sql);
  for (int i = 0; i < times; ++i) f << toolSql << ";\n";
  return path;
}

// The rows the tool gives for the statement, or -1: its times mean something only
// when it sees what we see.
inline long long ToolRows(const QString& db, const ToolStatement& st, const QString& scratch) {
  const QString script =
      WriteToolScript(scratch, QStringLiteral("count.sql"), st, "SELECT count(*) FROM (" + st.sql + ")", 1);
  const QString out = QDir(scratch).filePath(QStringLiteral("count.txt"));
  long long rows = -1;
  if (ToolProcessMillis(db, script, out) >= 0) std::ifstream(out.toStdString()) >> rows;
  return rows;
}

// The statement's script and the baseline's ("SELECT 1" as often), for one process
// each. The tool's figure is the difference of the two processes' times, which means
// something only when the statement's own work stands well clear of the noise of
// starting a process on a busy machine: from repeat on, the number of statements per
// process grows until their work takes as long as the baseline's process and at
// least a quarter of a second (or reaches a bound no honest statement needs). repeat
// is 0 when the tool fails; the times of the last pair of processes are the first
// round of the figure.
struct ToolScripts {
  QString query, base;
  int repeat = 0;
  double queryMs = 0, baseMs = 0;
};

inline ToolScripts ToolScriptsFor(const QString& db, const ToolStatement& st, int repeat, const QString& scratch) {
  constexpr int kMostRepeats = 1 << 17;
  constexpr double kLeastWorkMs = 250;
  ToolScripts s;
  for (repeat = std::clamp(repeat, 1, kMostRepeats);;) {
    s.query = WriteToolScript(scratch, QStringLiteral("query.sql"), st, st.sql, repeat);
    s.base = WriteToolScript(scratch, QStringLiteral("base.sql"), st, "SELECT 1", repeat);
    // The first run of all warms the file cache.
    if (s.repeat == 0 && ToolProcessMillis(db, s.query) < 0) return {};
    s.repeat = repeat;
    const double tq = ToolProcessMillis(db, s.query), tb = ToolProcessMillis(db, s.base);
    if (tq < 0 || tb < 0) return {};
    s.queryMs = tq;
    s.baseMs = tb;
    const double work = tq - tb, want = std::max(tb, kLeastWorkMs);
    if (work >= want || repeat >= kMostRepeats) break;
    // Straight to about enough when the work already shows, else four times as many.
    const double grow = work > 0 ? want / work * 1.25 : 4.0;
    repeat = static_cast<int>(std::min<double>(kMostRepeats, std::ceil(repeat * std::max(2.0, grow))));
  }
  return s;
}

// Median time of the statement in the tool: a process running it R times, less one
// that runs "SELECT 1" as often, divided by R (R from repeat up, see ToolScriptsFor).
// NAN when the tool fails, which the check refuses.
inline double ToolMillis(const QString& db, const ToolStatement& st, int repeat, int runs, const QString& scratch) {
  const ToolScripts s = ToolScriptsFor(db, st, repeat, scratch);
  if (s.repeat == 0) return NAN;
  std::vector<double> per{(s.queryMs - s.baseMs) / s.repeat};
  for (int i = 1; i < runs; ++i) {
    const double tq = ToolProcessMillis(db, s.query), tb = ToolProcessMillis(db, s.base);
    if (tq < 0 || tb < 0) return NAN;
    per.push_back((tq - tb) / s.repeat);
  }
  return Median(per);
}

}  // namespace benchfig
