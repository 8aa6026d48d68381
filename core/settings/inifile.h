#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The largest INI file read. The program's own files stay below a few kilobytes; a
// larger one is not the program's, and reading it whole would hold up the start.
inline constexpr qint64 kMaxIniBytes = qint64(1) << 20;

// One INI file, UTF-8 text. Reads never fail: a missing file or key, or a value that
// does not parse, gives the caller's default. Every write reaches the file at once
// (written to a temporary file and renamed, so a crash never leaves half a file).
class IniFile {
 public:
  explicit IniFile(QString path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const QString& Path() const { return path_; }
  // Whether a write can reach the file: it is written beside itself and renamed, so
  // the folder must take new files.
  bool Writable() const;
  // Called when a write does not reach the file (never for an unread file), with the
  // system's error number of the failed call (0 when it was none of the system's).
  std::function<void(int errorCode)> onWriteFailed;
  void Reload();
  // The file is there but was not read: larger than kMaxIniBytes, or it cannot be
  // opened or parsed. Every key then reads as its default, and writes hold for the run
  // without ever reaching the file: written, it would lose all that was not read.
  bool Unread() const { return unread_; }

  QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  double ReadFloat(const QString& section, const QString& key, double def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSectionKeys(const QString& section) const;
  bool SectionExists(const QString& section) const;

  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int value);
  bool WriteFloat(const QString& section, const QString& key, double value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  bool EraseSection(const QString& section);

  // Several writes, one file write: used where a whole section is replaced.
  void BeginUpdate() { ++batch_; }
  bool EndUpdate();

 private:
  bool Flush();
  QString path_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int batch_ = 0;
  bool unread_ = false;
};
