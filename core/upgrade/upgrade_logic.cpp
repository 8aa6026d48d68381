#include "core/upgrade/upgrade_logic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <exception>

#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "platform/upgrade_script.h"

namespace upgrade {

ProcessOps RealProcessOps() {
  ProcessOps ops;
  ops.startScript = [](const QString& script, const QString& program, const QString& keptCopy,
                       const QString& package, const QString& workDir, QString* error) {
    return platform::StartUpgradeScript(script, QCoreApplication::applicationPid(), program, keptCopy, package,
                                        workDir, error);
  };
  ops.startDetached = [](const QString& program, const QStringList& args) {
    QProcess::startDetached(program, args);
  };
  ops.endProgram = [] { QCoreApplication::exit(0); };
  return ops;
}

UpgradeLogic::UpgradeLogic(Tsysmain& settings, const QString& programPath, Prompt& prompt, ProcessOps ops,
                           const platform::PublicKey& publisher)
    : settings_(settings),
      program_(QFileInfo(programPath).absoluteFilePath()),
      prompt_(prompt),
      ops_(std::move(ops)),
      publisher_(publisher) {}

QString UpgradeLogic::KeptCopyPath() const {
  const QFileInfo fi(program_);
  return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".bak"));
}

QString UpgradeLogic::ScriptPath() const {
  return QFileInfo(program_).dir().filePath(QString::fromLatin1(platform::kUpgradeScriptName));
}

QString UpgradeLogic::StagedPath() const {
  const QFileInfo fi(program_);
  return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".new"));
}

QString UpgradeLogic::UpdaterPath() const { return QFileInfo(program_).dir().filePath(QStringLiteral("Kestrup")); }

QString UpgradeLogic::UpdaterParameter() const {
  return settings_.upurl + QLatin1Char('@') + QFileInfo(program_).completeBaseName();
}

void UpgradeLogic::LocalUpgrade() {
  try {
    RunLocalUpgrade();
  } catch (const std::exception& e) {
    prompt_.Failure(QStringLiteral("升级过程中发生错误：") + QString::fromUtf8(e.what()));
  }
}

void UpgradeLogic::RunLocalUpgrade() {
  const QString folder = QFileInfo(program_).absolutePath();
  const QString package =
      prompt_.OpenFile(QStringLiteral("选择升级包文件"), QStringLiteral("升级包文件 (*.fmy)"), folder);
  if (package.isEmpty()) return;
  const QFileInfo pkg(package);
  if (!pkg.exists()) {
    prompt_.Message(QStringLiteral("选择的升级包文件不存在！"));
    return;
  }
  if (pkg.size() < kSmallPackage &&
      !prompt_.Question(QStringLiteral("选择的文件可能不是有效的程序文件，文件大小过小。\n确定要继续升级吗？"),
                        QStringLiteral("警告")))
    return;
  const QString kept = KeptCopyPath();
  if (!prompt_.Question(QStringLiteral("即将使用以下文件进行升级：\n") + package +
                            QStringLiteral("\n\n当前程序将被备份为：\n") + kept +
                            QStringLiteral("\n\n确定要继续升级吗？"),
                        QStringLiteral("确认升级")))
    return;

  // The package is checked exactly as the updater checks a download, and only its
  // program (without the signature) is handed to the script: the script moves that
  // file, so what was checked is what runs, and the package itself is never copied.
  const QString staged = StagedPath();
  const platform::InstallOutcome checked = platform::InstallPackage(pkg.absoluteFilePath(), staged, publisher_);
  if (checked.result == platform::InstallResult::BadSignature) {
    prompt_.Failure(msg::kBadPackage);
    return;
  }
  if (checked.result != platform::InstallResult::Installed) {
    prompt_.Failure(msg::kPackageFailed + checked.detail);
    return;
  }
  // From here on a failure leaves no checked program lying about for a later script.
  struct DropStaged {
    QString path;
    bool keep = false;
    ~DropStaged() {
      if (!keep) QFile::remove(path);
    }
  } drop{staged};

  const QString script = ScriptPath();
  if (!platform::WriteUpgradeScript(script) || !QFileInfo::exists(script)) {
    prompt_.Failure(QStringLiteral("创建升级脚本失败！"));
    return;
  }
  if (!QFileInfo(folder).isDir()) {
    prompt_.Failure(QStringLiteral("工作目录不存在：") + folder + QStringLiteral("\n升级中止！"));
    return;
  }
  QString error;
  if (!ops_.startScript(script, program_, kept, staged, folder, &error)) {
    prompt_.Failure(QStringLiteral("启动升级脚本失败！\n错误详情：") + error +
                    QStringLiteral("\n请联系技术支持或重新安装程序"));
    return;
  }
  drop.keep = true;
  // Only a started script skips the backup on exit: a refused or cancelled package
  // leaves the program as it was.
  settings_.upgrading = true;
  ops_.endProgram();
}

void UpgradeLogic::OnlineUpgrade() {
  // A missing updater is not reported: the program ends either way.
  ops_.startDetached(UpdaterPath(), {UpdaterParameter()});
  ops_.endProgram();
}

}  // namespace upgrade
