// Time from starting the program to its login window on the seeded benchmark
// databases, beside the time of the bare integrity check of the same file.
//
//   bench_startup [--scale=F | --scales=1,10] [--dir=FOLDER] [--runs=N]
//
// Scale 1.0 is 100,000 bills with 1,000,000 lines; scale 10 is 1,000,000 bills. The
// databases are generated once into --dir or TARVEX_BENCH_DIR (default
// bench/data in the build folder) and reused.
//
// Each run is a process of its own (this program with --child), started the way the
// program starts: the full start-up of the program, the main window created, the login
// window shown. The child reports the monotonic clock when the login window's event
// loop runs, and closes it; the figure is that instant minus the instant before the
// process was spawned. Median of --runs processes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gen/bench_db.h"
#include "core/data/db_check.h"
#include "core/login/tf_login.h"
#include "core/main/tf_main.h"
#include "core/startup/startup.h"
#include "core/ui/window_context.h"

extern char** environ;

namespace {

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One start of the program in this process; prints the instant the login window is up.
int Child(int argc, char** argv) {
  QApplication app(argc, argv);
  startupWindows().createMain = [] { return new TF_main(ProgramContext()); };
  startupWindows().showLogin = [] {
    QTimer::singleShot(0, [] {
      std::printf("%lld\n", NowNs());
      std::fflush(stdout);
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    return ShowLogin();
  };
  return RunTarvex(app);
}

// Runs the child in folder (which holds mysys.dll); nanoseconds to the login window.
long long TimeOneStart(const std::string& self, const QString& folder) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addchdir_np(&fa, QFile::encodeName(folder).constData());
  std::vector<char*> args = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), nullptr};
  pid_t pid = 0;
  const long long start = NowNs();
  const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const long long shown = std::atoll(text.c_str());
  return shown > 0 ? shown - start : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") return Child(argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QString dir = QStringLiteral(TARVEX_BENCH_DEFAULT_DIR);
  if (const char* d = std::getenv("TARVEX_BENCH_DIR")) dir = QString::fromLocal8Bit(d);
  std::vector<double> scales = {1.0, 10.0};
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dir=", 0) == 0) dir = QString::fromLocal8Bit(a.c_str() + 6);
    else if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
    else if (a.rfind("--scale=", 0) == 0) scales = {std::atof(a.c_str() + 8)};
    else if (a.rfind("--scales=", 0) == 0) {
      scales.clear();
      for (const QString& s : QString::fromLocal8Bit(a.c_str() + 9).split(QLatin1Char(',')))
        scales.push_back(s.toDouble());
    } else {
      std::fprintf(stderr, "usage: bench_startup [--scale=F | --scales=1,10] [--dir=FOLDER] [--runs=N]\n");
      return 2;
    }
  }
  const std::string exe = QFile::encodeName(QFileInfo(QFile::decodeName(argv[0])).absoluteFilePath()).toStdString();

  std::printf("%-10s %10s %14s %22s\n", "bills", "file MB", "login (ms)", "integrity_check (ms)");
  for (double scale : scales) {
    const BenchDbOptions opt = BenchDbOptions::Scaled(scale);
    QString path;
    std::string err;
    if (!EnsureBenchDatabase(dir, opt, &path, &err)) {
      std::fprintf(stderr, "cannot generate the database: %s\n", err.c_str());
      return 1;
    }
    // The program opens "mysys.dll" in its current folder.
    const QString folder = QDir(dir).filePath(QStringLiteral("start-%1").arg(opt.bills));
    QDir().mkpath(folder);
    const QString link = QDir(folder).filePath(QStringLiteral("mysys.dll"));
    QFile::remove(link);
    QFile::link(QFileInfo(path).absoluteFilePath(), link);

    std::vector<double> login;
    for (int r = 0; r < runs; ++r) {
      const long long ns = TimeOneStart(exe, folder);
      if (ns < 0) {
        std::fprintf(stderr, "a start did not reach the login window\n");
        return 1;
      }
      login.push_back(ns / 1e6);
    }
    const long long t0 = NowNs();
    const DbState s = CheckDatabaseFile(path.toStdString(), 5000);
    const double check = (NowNs() - t0) / 1e6;
    std::printf("%-10d %10.0f %14.1f %22.1f%s\n", opt.bills, QFileInfo(path).size() / 1048576.0, Median(login),
                check, s == DbState::Ok ? "" : "  (check failed)");
    std::fflush(stdout);
  }
  return 0;
}
