#pragma once
// The local upgrade's helper script: a fixed /bin/sh text written into the program
// folder. Every path reaches it as an argument ("$1", "$2", ...), never as part of its
// text, so no file name can change what it does.
#include <QByteArray>
#include <QString>

namespace platform {

inline constexpr const char* kUpgradeScriptName = "upgrade_temp.sh";

// Run as: /bin/sh upgrade_temp.sh <pid> <program> <kept copy> <new program>
// It waits until process <pid> has ended, copies <program> to <kept copy>, gives
// <new program> (a checked program file the caller wrote beside <program>) the
// program's permissions and renames it over <program>, then starts the new program
// from the working folder. When that fails it puts the kept copy back through a
// temporary file renamed over <program> and starts nothing. Either way it deletes
// <new program> and itself.
QByteArray UpgradeScriptText();

// Writes the script to path (owner may read, write and run it).
bool WriteUpgradeScript(const QString& path, QString* error = nullptr);

// Starts the script detached with the arguments above, in workDir.
bool StartUpgradeScript(const QString& script, qint64 pid, const QString& program, const QString& keptCopy,
                        const QString& package, const QString& workDir, QString* error = nullptr);

}  // namespace platform
