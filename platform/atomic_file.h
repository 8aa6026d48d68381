#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Who may read a file written here. Usual: as the user's other files (the umask; a
// target that exists keeps its own permissions). OwnerOnly: its owner alone, for the
// database and its copies, which hold every bill and the password hashes.
enum class FileAccess { Usual, OwnerOnly };

// Writes data to a temporary file in the target's folder and renames it over the
// target, so a crash never leaves a half-written file behind. On failure error gets
// a description and errorCode the system's error number of the call that failed
// (0 when the failure was none of the system's).
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr,
                     int* errorCode = nullptr);

// Copies src over dst the same way (temporary file in dst's folder, then rename).
// Refuses to copy a file onto itself.
bool CopyFileAtomic(const QString& src, const QString& dst, QString* error = nullptr,
                    FileAccess access = FileAccess::Usual, int* errorCode = nullptr);

}  // namespace platform
