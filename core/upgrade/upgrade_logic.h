#pragma once
// The two ways the program replaces itself: from a package file the user picks (its
// signature is checked as the updater checks a download, its program is written beside
// the running one, and a helper script moves it into place once the program has ended)
// or by handing over to the updater Kestrup beside it. Either way the program then ends.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/signed_package.h"

class Prompt;
struct Tsysmain;

namespace upgrade {

inline constexpr qint64 kSmallPackage = 102400;

namespace msg {
inline const QString kBadPackage =
    QStringLiteral("选择的升级包未通过签名校验（不是发布者签名的升级包，或已被改动），升级中止，原程序未改动");
inline const QString kPackageFailed = QStringLiteral("升级中止，原程序未改动：");
}  // namespace msg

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
  // programPath: the running program file; publisher: the key a package must be
  // signed with.
  UpgradeLogic(Tsysmain& settings, const QString& programPath, Prompt& prompt, ProcessOps ops,
               const platform::PublicKey& publisher);

  // "加载本地升级包".
  void LocalUpgrade();
  // "联网升级".
  void OnlineUpgrade();

  QString KeptCopyPath() const;  // the program file with ".bak"
  QString ScriptPath() const;    // "upgrade_temp.sh" in the program folder
  QString StagedPath() const;    // the checked new program, beside the running one
  QString UpdaterPath() const;   // "Kestrup" in the program folder
  QString UpdaterParameter() const;

 private:
  void RunLocalUpgrade();

  Tsysmain& settings_;
  QString program_;
  Prompt& prompt_;
  ProcessOps ops_;
  platform::PublicKey publisher_;
};

}  // namespace upgrade
