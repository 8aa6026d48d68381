/*
 * Wraps a SimpleIni document for one INI file. Reload fills it from disk under a size limit. Reads
 * look values up in memory and give the caller's default on any failure. Each write updates memory
 * and then calls Flush, which saves the whole document atomically. BeginUpdate and EndUpdate hold
 * back Flush so that several writes make one file write; an unread file keeps changes in memory
 * only.
 */
#include "core/settings/inifile.h"

#include <SimpleIni.h>

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <string>

#include "common/number_text.h"
#include "platform/atomic_file.h"

struct IniFile::Impl {
  CSimpleIniA ini;
};

IniFile::IniFile(QString path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  // Sections, keys and values are handled as UTF-8, matching the conversions through U8 and
  // fromUtf8 below.
  impl_->ini.SetUnicode(true);
  Reload();
}

IniFile::~IniFile() = default;

void IniFile::Reload() {
  impl_->ini.Reset();
  unread_ = false;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) {
    // A missing file is not unread: it reads as empty, and the first write creates it. A file that
    // exists but will not open is marked unread.
    unread_ = f.exists();
    return;
  }
  // One byte past the limit tells a file that is too large, also one that is still
  // growing or has no size of its own (a device, a pipe).
  const QByteArray data = f.read(kMaxIniBytes + 1);
  unread_ = data.size() > kMaxIniBytes || f.error() != QFileDevice::NoError ||
            impl_->ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0;
  // A failed parse may have loaded part of the file; resetting makes every key read as its default
  // instead of a partial view.
  if (unread_) impl_->ini.Reset();
}

static std::string U8(const QString& s) { return s.toStdString(); }

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const char* v = impl_->ini.GetValue(U8(section).c_str(), U8(key).c_str(), nullptr);
  return v ? QString::fromUtf8(v) : def;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  return impl_->ini.GetValue(U8(section).c_str(), U8(key).c_str(), nullptr) != nullptr;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  bool ok = false;
  const QString s = ReadString(section, key).trimmed();
  int v = s.toInt(&ok);
  // Decimal is tried first; a leading $ then marks hexadecimal, so "$1A" gives 26.
  if (!ok && s.startsWith(QLatin1Char('$'))) v = s.mid(1).toInt(&ok, 16);
  return ok ? v : def;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
  bool ok = false;
  const double v = ReadString(section, key).trimmed().toDouble(&ok);
  // Non-finite results are refused as well and give def.
  return ok && std::isfinite(v) ? v : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  const QString s = ReadString(section, key).trimmed();
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  // Anything else goes through ReadInteger: "1" gives true, "0" and "$0" give false, and text that
  // does not parse gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::ReadSectionKeys(const QString& section) const {
  CSimpleIniA::TNamesDepend keys;
  impl_->ini.GetAllKeys(U8(section).c_str(), keys);
  // Sorted by load order, so keys come back in the order they stand in the file.
  keys.sort(CSimpleIniA::Entry::LoadOrder());
  QStringList out;
  for (const auto& k : keys) out << QString::fromUtf8(k.pItem);
  return out;
}

bool IniFile::SectionExists(const QString& section) const {
  return impl_->ini.GetSection(U8(section).c_str()) != nullptr;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  impl_->ini.SetValue(U8(section).c_str(), U8(key).c_str(), U8(value).c_str());
  return Flush();
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteFloat(const QString& section, const QString& key, double value) {
  return WriteString(section, key, FormatNumber(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::EraseSection(const QString& section) {
  impl_->ini.Delete(U8(section).c_str(), nullptr);
  return Flush();
}

bool IniFile::EndUpdate() {
  // An EndUpdate with no matching BeginUpdate does not go below zero; with nested updates, only
  // the outermost one writes.
  if (batch_ > 0) --batch_;
  return Flush();
}

bool IniFile::Writable() const {
  // The folder is checked, not the file, because the write goes to a new file beside it that is
  // then renamed.
  return ::access(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(), W_OK) == 0;
}

bool IniFile::Flush() {
  if (batch_ > 0) return true;
  // Reported as a failed write, but onWriteFailed is not called for it.
  if (unread_) return false;
  std::string out;
  int code = 0;
  // code stays 0 when Save itself fails, since no system call was made.
  const bool ok = impl_->ini.Save(out) >= 0 &&
                  platform::WriteFileAtomic(path_, QByteArray::fromStdString(out), nullptr, &code);
  if (!ok && onWriteFailed) onWriteFailed(code);
  return ok;
}
