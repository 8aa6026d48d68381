// Start-up on the seeded benchmark databases: time from starting the program to its
// login window, from the login to the main window shown, and the time to save a bill
// 0.1 s after the main window opened, while the integrity check still runs in the
// background and with no check running; beside them the bare integrity check.
//
//   bench_startup [--scale=F | --scales=1,10] [--dir=FOLDER] [--runs=N]
//
// Scale 1.0 is 100,000 bills with 1,000,000 lines; scale 10 is 1,000,000 bills. The
// databases are generated once into --dir or TARVEX_BENCH_DIR (default bench/data in
// the build folder) and reused; the program works on a copy, since it saves bills.
//
// Each run is a process of its own (this program with --child), started the way the
// program starts: the full start-up, the main window created, the login window shown
// and accepted, the main window shown, one 30-line bill saved. Medians of --runs
// processes.
//
// Then the time to the login window, and the peak resident size, with a settings file
// in the program folder that is no settings file the program writes: a font name of
// 50 MB, and 164 MB of keys. Beside them the same start with a plain settings file.
// Each such start must say one warning and reach the login.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_windows.h"
#include "bench/bench_timing.h"
#include "bench/gen/bench_db.h"
#include "bills/editor/bill_logic.h"
#include "core/data/db_check.h"
#include "core/data/tf_data.h"
#include "core/login/tf_login.h"
#include "core/main/main_hooks.h"
#include "core/main/tf_main.h"
#include "core/settings/fieldconfig.h"
#include "core/startup/startup.h"
#include "core/ui/window_context.h"
#include "prompt/prompt.h"
#include "platform/memory_tuning.h"

extern char** environ;

namespace {

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Say(const char* key, long long value) {
  std::printf("%s %lld\n", key, value);
  std::fflush(stdout);
}

// Saves a new 30-line outbound bill on the program's connection; nanoseconds taken.
long long SaveOneBill() {
  Db& db = f_data->SQLconn;
  SQLite::Statement q(db.raw(), "SELECT s_setjson FROM jy_sys WHERE s_id = 1");
  q.executeStep();
  const TFieldConfigArray stitles = ReadFieldConfig(ojson::parse(q.getColumn(0).getString()), "stitles");
  bills::BillLines lines;
  lines.Define(stitles);
  for (int i = 0; i < 30; ++i) {
    const int r = lines.AppendBlank();
    lines.SetValue(r, QStringLiteral("s_spname"), QStringLiteral("商品%1").arg(i));
    lines.SetValue(r, QStringLiteral("s_number"), QString::number(i + 1));
    lines.SetValue(r, QStringLiteral("s_price"), QStringLiteral("12.5"));
    lines.UpdateAmount(r);
  }
  const bills::HeaderValues header = {{QStringLiteral("f_number"), QStringLiteral("CKBENCH")},
                                      {QStringLiteral("f_com"), QStringLiteral("甲公司")},
                                      {QStringLiteral("f_date"), QStringLiteral("2025-06-30")},
                                      {QStringLiteral("f_money"), QStringLiteral("5812.50")}};
  const QString key = QStringLiteral("DSTART%1").arg(NowNs());
  const long long t0 = NowNs();
  const bills::SaveResult r =
      bills::SaveBill(db, bills::OutboundSide(), 0, {}, header, lines, [&] { return key; });
  const long long t = NowNs() - t0;
  if (!r.ok) {
    std::fprintf(stderr, "save failed: %s\n", r.message.toStdString().c_str());
    return -1;
  }
  return t;
}

// One start of the program in this process; prints the instants it reaches. With a
// settings folder the start ends at the login window and says how many messages came.
int Child(int argc, char** argv, bool noCheck, const QString& settingsDir) {
  QApplication app(argc, argv);
  // The program's own windows and pages, as it starts; then the two steps timed here.
  // Closing is not timed: the quit at the end skips the backup window the close offers.
  RegisterProgramWindows();
  mainHooks().autoBackupOnExit = [](const WindowContext&) { return true; };
  startupWindows().createMain = [noCheck] {
    auto* main = new TF_main(ProgramContext());
    struct Shown : QObject {
      bool noCheck;
      bool done = false;
      explicit Shown(QObject* parent, bool n) : QObject(parent), noCheck(n) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Show || done) return false;
        done = true;
        const bool nc = noCheck;
        QTimer::singleShot(0, [nc] {
          Say("main", NowNs());
          if (nc) f_data->StopIntegrityCheck();
          QTimer::singleShot(100, [] {
            Say("checking", f_data->IntegrityPending() ? 1 : 0);
            Say("save", SaveOneBill());
            qApp->quit();
          });
        });
        return false;
      }
    };
    main->installEventFilter(new Shown(main, noCheck));
    return main;
  };
  startupWindows().showLogin = [] {
    QTimer::singleShot(0, [] {
      Say("login", NowNs());
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
    const bool ok = ShowLogin();
    Say("accepted", NowNs());
    return ok;
  };
  if (settingsDir.isEmpty()) return RunTarvex(app);
  ScriptedPrompt answered;
  startupWindows().showLogin = [&answered] {
    QTimer::singleShot(0, [&answered] {
      Say("login", NowNs());
      Say("messages", static_cast<long long>(answered.Messages().size()));
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    ShowLogin();
    return false;
  };
  return RunTarvex(app, {QStringLiteral("mysys.dll"), settingsDir});
}

// Runs the child in folder (which holds mysys.dll); its figures by key, "spawn" added,
// and "maxrss" (KB). A settings folder makes it start up to the login alone.
std::map<std::string, long long> OneStart(const std::string& self, const QString& folder, bool noCheck,
                                          const QString& settingsDir = {}) {
  std::map<std::string, long long> out;
  int fd[2];
  if (pipe(fd) != 0) return out;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  posix_spawn_file_actions_addchdir_np(&fa, QFile::encodeName(folder).constData());
  std::vector<char*> args = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), nullptr};
  if (noCheck) args.insert(args.end() - 1, const_cast<char*>("--no-check"));
  const std::string settingsArg = "--settings=" + QFile::encodeName(settingsDir).toStdString();
  if (!settingsDir.isEmpty()) args.insert(args.end() - 1, const_cast<char*>(settingsArg.c_str()));
  pid_t pid = 0;
  out["spawn"] = NowNs();
  const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fd[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd[0]);
  if (rc != 0) return {};
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  out["maxrss"] = usage.ru_maxrss;
  std::istringstream in(text);
  std::string key;
  long long value;
  while (in >> key >> value) out[key] = value;
  return out;
}

// A settings file of about bytes: [myset] with a font name of fontBytes, then filler
// keys up to the size.
bool WriteSettings(const QString& path, qint64 fontBytes, qint64 bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write("[myset]\nfontsize=28\nbei=1\nfont=");
  const QByteArray chunk(1 << 20, 'F');
  for (qint64 left = fontBytes; left > 0; left -= chunk.size())
    f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
  if (fontBytes == 0) f.write("Segoe UI");
  f.write("\n[filler]\n");
  for (qint64 i = 0; f.size() < bytes; ++i) {
    QByteArray block;
    for (int j = 0; j < 4096; ++j, ++i) block += "key" + QByteArray::number(i) + "=" + QByteArray(24, 'v') + "\n";
    f.write(block);
  }
  return f.error() == QFileDevice::NoError;
}

// The login time and peak resident size with hostile settings files.
int SettingsTable(const std::string& exe, const QString& folder, int runs) {
  const qint64 mb = 1 << 20;
  const struct {
    const char* what;
    qint64 fontBytes, bytes;
    long long messages;  // what the start must say
  } cases[] = {
      {"plain settings file", 0, 0, 0},
      {"font name 50 MB", benchfig::Sized<qint64>(50 * mb, 2 * mb), 0, 1},
      {"settings file 164 MB", 0, benchfig::Sized<qint64>(164 * mb, 2 * mb), 1},
  };
  std::printf("\n%-22s %10s %12s %14s %10s\n", "settings", "file MB", "login (ms)", "peak RSS (MB)", "messages");
  const QString settings = QDir(folder).filePath(QStringLiteral("settings"));
  QDir().mkpath(settings);
  const QString ini = QDir(settings).filePath(QStringLiteral("Tarvexset.ini"));
  for (const auto& c : cases) {
    if (!WriteSettings(ini, c.fontBytes, c.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(ini));
      return 1;
    }
    std::vector<double> login, rss;
    long long messages = -1;
    for (int r = 0; r < runs; ++r) {
      auto f = OneStart(exe, folder, false, settings);
      if (!f.count("login") || !f.count("messages")) {
        std::fprintf(stderr, "a start with the %s did not reach the login\n", c.what);
        return 1;
      }
      login.push_back((f["login"] - f["spawn"]) / 1e6);
      rss.push_back(f["maxrss"] / 1024.0);
      messages = f["messages"];
    }
    std::printf("%-22s %10.1f %12.1f %14.1f %10lld\n", c.what, QFileInfo(ini).size() / 1048576.0,
                benchfig::Checked(benchfig::Median(login), "login"), benchfig::Checked(benchfig::Median(rss), "peak RSS"), messages);
    std::fflush(stdout);
    if (messages != c.messages) {
      std::fprintf(stderr, "the start with the %s said %lld messages, not %lld\n", c.what, messages, c.messages);
      return 1;
    }
  }
  QFile::remove(ini);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  if (argc > 1 && std::string(argv[1]) == "--child") {
    bool noCheck = false;
    QString settingsDir;
    for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--no-check") noCheck = true;
      else if (a.rfind("--settings=", 0) == 0) settingsDir = QFile::decodeName(a.c_str() + 11);
    }
    return Child(argc, argv, noCheck, settingsDir);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QString dir = QStringLiteral(TARVEX_BENCH_DEFAULT_DIR);
  if (const char* d = std::getenv("TARVEX_BENCH_DIR")) dir = QString::fromLocal8Bit(d);
  std::vector<double> scales = benchfig::Sized<std::vector<double>>({1.0, 10.0}, {0.01});
  int runs = benchfig::Sized(5, 1);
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

  QString firstFolder;
  std::printf("%-9s %8s %12s %16s %16s %16s %20s\n", "bills", "file MB", "login (ms)", "main after (ms)",
              "save, check (ms)", "save, none (ms)", "integrity_check (ms)");
  for (double scale : scales) {
    const BenchDbOptions opt = BenchDbOptions::Scaled(scale);
    QString path;
    std::string err;
    if (!EnsureBenchDatabase(dir, opt, &path, &err)) {
      std::fprintf(stderr, "cannot generate the database: %s\n", err.c_str());
      return 1;
    }
    // The program opens "mysys.dll" in its current folder: a copy, as it saves bills.
    const QString folder = QDir(dir).filePath(QStringLiteral("start-%1").arg(opt.bills));
    QDir().mkpath(folder);
    if (firstFolder.isEmpty()) firstFolder = folder;
    const QString copy = QDir(folder).filePath(QStringLiteral("mysys.dll"));
    if (QFileInfo(copy).isSymLink() || QFileInfo(copy).size() < QFileInfo(path).size()) {
      QFile::remove(copy);
      if (!QFile::copy(path, copy)) {
        std::fprintf(stderr, "cannot copy the database to %s\n", qPrintable(copy));
        return 1;
      }
    }

    std::vector<double> login, mainAfter, saveChecking, saveNone;
    int notChecking = 0;
    for (int r = 0; r < runs; ++r) {
      for (bool noCheck : {false, true}) {
        auto f = OneStart(exe, folder, noCheck);
        if (!f.count("login") || !f.count("accepted") || !f.count("main") || !f.count("save") || f["save"] < 0) {
          std::fprintf(stderr, "a start did not reach the main window and its save\n");
          return 1;
        }
        if (!noCheck) {
          login.push_back((f["login"] - f["spawn"]) / 1e6);
          mainAfter.push_back((f["main"] - f["accepted"]) / 1e6);
          saveChecking.push_back(f["save"] / 1e6);
          if (!f["checking"]) ++notChecking;
        } else {
          saveNone.push_back(f["save"] / 1e6);
        }
      }
    }
    const long long t0 = NowNs();
    const DbState s = CheckDatabaseFile(path.toStdString(), 5000);
    const double check = (NowNs() - t0) / 1e6;
    using benchfig::Median;
    std::printf("%-9d %8.0f %12.1f %16.1f %16.2f %16.2f %20.1f%s%s\n", opt.bills,
                benchfig::Checked(QFileInfo(path).size() / 1048576.0, "file size"),
                benchfig::Checked(Median(login), "login"), benchfig::Checked(Median(mainAfter), "main after"),
                benchfig::Checked(Median(saveChecking), "save, check"), benchfig::Checked(Median(saveNone), "save, none"),
                benchfig::Checked(check, "integrity_check"),
                s == DbState::Ok ? "" : "  (check failed)",
                notChecking ? "  (the check had ended before some saves)" : "");
    std::fflush(stdout);
  }
  if (!firstFolder.isEmpty())
    if (const int rc = SettingsTable(exe, firstFolder, runs); rc != 0) return rc;
  return benchfig::Finish();
}
