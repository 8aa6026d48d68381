#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Writes data to a temporary file in the target's folder and renames it over the
// target, so a crash never leaves a half-written file behind.
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// Copies src over dst the same way (temporary file in dst's folder, then rename).
// Refuses to copy a file onto itself.
bool CopyFileAtomic(const QString& src, const QString& dst, QString* error = nullptr);

}  // namespace platform
