#pragma once
// The two ways the program replaces itself: from a package file the user picks (a
// helper script does the copy once the program has ended) or by handing over to the
// updater Kestrup beside it. Either way the program then ends.
#include <QString>
#include <QStringList>
#include <functional>

class Prompt;
struct Tsysmain;

namespace upgrade {

inline constexpr qint64 kSmallPackage = 102400;

// What the upgrade does to processes, replaceable in tests.
struct ProcessOps {
  // Starts the local upgrade script (arguments as platform::StartUpgradeScript).
  std::function<bool(const QString& script, const QString& program, const QString& keptCopy,
                     const QString& package, const QString& workDir, QString* error)>
      startScript;
  // Starts a program detached; the result is not needed.
  std::function<void(const QString& program, const QStringList& args)> startDetached;
  // Ends the program without the closing handlers (no backup).
  std::function<void()> endProgram;
};

// The real processes: the script waits for this process, the program ends by
// leaving its event loops with code 0.
ProcessOps RealProcessOps();

class UpgradeLogic {
 public:
  // programPath: the running program file.
  UpgradeLogic(Tsysmain& settings, const QString& programPath, Prompt& prompt, ProcessOps ops);

  // "加载本地升级包".
  void LocalUpgrade();
  // "联网升级".
  void OnlineUpgrade();

  QString KeptCopyPath() const;  // the program file with ".bak"
  QString ScriptPath() const;    // "upgrade_temp.sh" in the program folder
  QString UpdaterPath() const;   // "Kestrup" in the program folder
  QString UpdaterParameter() const;

 private:
  void RunLocalUpgrade();

  Tsysmain& settings_;
  QString program_;
  Prompt& prompt_;
  ProcessOps ops_;
};

}  // namespace upgrade
