/*
 * Produces the fixed script text, writes it owner-only, and starts it detached under /bin/sh with
 * the pid and paths as separate arguments; the script deletes the new program and itself whichever
 * way the upgrade ends.
 */
#include "platform/upgrade_script.h"

#include <QFile>
#include <QProcess>

#include "platform/atomic_file.h"

namespace platform {

QByteArray UpgradeScriptText() {
  // The SH delimiter lets the text hold quotes and parentheses unescaped; a pid that is not all
  // digits ends the script before it waits.
  return QByteArrayLiteral(R"SH(#!/bin/sh
# Replaces the program file with a new one once the program has ended.
# Arguments: $1 process id of the program, $2 program file, $3 kept copy, $4 the new
# program, already checked and written beside the program file.
# Paths arrive only as arguments and are always quoted.
pid=$1
source=$2
backup=$3
upgrade=$4
script=$0

case $pid in
  ''|*[!0-9]*) echo "bad process id"; rm -f -- "$upgrade" "$script"; exit 1 ;;
esac

echo "等待主程序完全退出..."
while kill -0 "$pid" 2>/dev/null; do
  sleep 1
done

echo "主程序已退出，开始升级..."
echo "正在备份程序..."
if ! cp -p -- "$source" "$backup"; then
  echo "备份失败，升级中止"
  rm -f -- "$upgrade" "$script"
  exit 1
fi

# Renamed over the program in one step: the program file is either the old one or
# the new one, never half of either.
replace_with() {
  tmp=$(mktemp -- "$source.XXXXXX") || return 1
  if cp -- "$1" "$tmp" && chmod --reference="$backup" -- "$tmp" && mv -f -- "$tmp" "$source"; then
    return 0
  fi
  rm -f -- "$tmp"
  return 1
}

echo "正在替换程序..."
if chmod --reference="$backup" -- "$upgrade" && mv -f -- "$upgrade" "$source"; then
  echo "升级成功，启动新程序..."
  "$source" >/dev/null 2>&1 &
  rm -f -- "$script"
  exit 0
fi
rm -f -- "$upgrade"
echo "升级失败，正在恢复..."
if replace_with "$backup"; then
  echo "已恢复到原版本"
fi
rm -f -- "$script"
exit 1
)SH");
}

bool WriteUpgradeScript(const QString& path, QString* error) {
  if (!WriteFileAtomic(path, UpgradeScriptText(), error)) return false;
  // Set after the write, so the script ends up readable, writable and runnable by its owner only.
  if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    if (error) *error = QStringLiteral("cannot set the permissions of ") + path;
    return false;
  }
  return true;
}

bool StartUpgradeScript(const QString& script, qint64 pid, const QString& program, const QString& keptCopy,
                        const QString& package, const QString& workDir, QString* error) {
  QProcess p;
  // Run through /bin/sh rather than by its own execute bit.
  p.setProgram(QStringLiteral("/bin/sh"));
  p.setArguments({script, QString::number(pid), program, keptCopy, package});
  p.setWorkingDirectory(workDir);
  // All three streams go to the null device, so nothing ties the script to this process's
  // terminal.
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  // Detached so the script outlives this process, as it must to wait for pid to end.
  if (!p.startDetached()) {
    if (error) *error = p.errorString();
    return false;
  }
  return true;
}

}  // namespace platform
