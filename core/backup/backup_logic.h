#pragma once
// Backing up and restoring the database file, and the automatic backup on close.
// Everything here works without widgets: the window hands in a view for its status
// label, progress bar, switch and buttons; tests hand in file operations that fail
// on purpose and a fixed clock.
#include <QDateTime>
#include <QString>
#include <functional>

#include "core/data/db.h"
#include "prompt/prompt.h"
#include "core/settings/tsysmain.h"

namespace backup {

// The file-system steps a backup or restore takes, one virtual each, so that a test
// can make any single step fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual bool FileExists(const QString& path) const;
  virtual bool DirExists(const QString& path) const;
  // Creates dir with every missing folder above it.
  virtual bool MakePath(const QString& dir, QString* error);
  // Copies src over dst through a temporary file in dst's folder and a rename, so an
  // interrupted copy never leaves a truncated dst. Refuses to copy a file onto itself.
  // The copy is its owner's alone: every copy is a database. errorCode gets the
  // system's error number of the failed call (0 when none is known).
  virtual bool CopyFile(const QString& src, const QString& dst, QString* error, int* errorCode = nullptr);
  // Renames from to to, replacing to in one step.
  virtual bool Replace(const QString& from, const QString& to, QString* error);
  virtual bool Remove(const QString& path);
  // Gives the file at from a second name to (a hard link, or a copy where the file
  // system has none); never replaces an existing to.
  virtual bool KeepAs(const QString& from, const QString& to, QString* error);
  enum class WriteTest { Ok, Refused, Failed };
  // Creates path exclusively (never through an existing file or link), then closes
  // and deletes it. Refused: it could not be created; Failed: anything after that.
  virtual WriteTest TestWrite(const QString& path, QString* error);
  // Bytes free for this user on the file system holding path; -1 when unknown.
  virtual qint64 FreeBytes(const QString& path) const;
  virtual bool SameFile(const QString& a, const QString& b) const;
};

// What the window shows while the logic works; every call may be ignored.
class View {
 public:
  virtual ~View() = default;
  virtual void SetStatus(const QString&) {}
  virtual void SetProgress(int) {}
  // Hiding also resets the bar to 0.
  virtual void ShowProgress(bool) {}
  virtual void SetActionsEnabled(bool) {}
  // Sets the automatic-backup switch without running its handler again.
  virtual void SetSwitchQuietly(bool) {}
};

using Clock = std::function<QDateTime()>;

// The database file that backups copy and restores replace: "mysys.dll" in the
// program folder, whatever the current directory.
QString GetDatabaseFilePath();

// True when path holds an SQLite database that passes "PRAGMA quick_check".
// Opens it read-only; a file that is no database is never touched.
bool IsSoundDatabaseFile(const QString& path, QString* why = nullptr);

// The copy a restore stages beside the database before it replaces it.
QString RestoreStagingPath(const QString& dbFile);
// Removes a staging copy that a restore cut off by a crash left behind.
void RemoveRestoreLeftovers(const QString& dbFile);

inline constexpr qint64 kMinFreeBytes = 104857600;  // 100 MB

class BackupLogic {
 public:
  // db: the program's connection, closed around every copy and reopened at its own
  // path; may be null when the data module is missing. dbFile: the file copied.
  BackupLogic(Db* db, Tsysmain& settings, FileOps& files, Prompt& prompt, Clock clock, QString dbFile);

  void SetView(View* view) { view_ = view ? view : &nullView_; }

  // "yyyymmdd_hhnnss" of now, as backup names carry it.
  QString Stamp() const;

  // False on failure, with its cause kept for the message: the one the copy met (a
  // full disk among them); where the system named none, a full disk when the
  // target's disk has less room than the database.
  bool BackupDatabaseTo(const QString& target);
  bool RestoreDatabaseFrom(const QString& backupFile);

  // The login's way out of a database it cannot read: the chosen backup passes the same
  // checks as any restore, the damaged file is kept beside it under a name of its own
  // (never deleted, never written over; keptAs learns it, empty when there was no file)
  // and the backup takes its place. False leaves every file as it was.
  bool RestoreOverDamaged(const QString& backupFile, QString* keptAs = nullptr);

  // Asks for the backup file and runs RestoreOverDamaged with the user's messages.
  // True once the backup is in place.
  bool RestoreFromLogin();

  // The automatic-backup switch changed to on; pathText is the folder edit's text.
  // Stores the setting or, when a check fails, turns the switch off and stores off.
  void SwitchChanged(bool on, const QString& pathText);

  // The folder dialog for the backup folder; empty when cancelled.
  QString BrowseFolder(const QString& current);
  // The manual-backup button.
  void ManualBackup();
  // The restore button; acknowledged is the "我已知晓..." check box.
  void Restore(bool acknowledged);

  // The close button: true when the main window may close. showWindow shows the
  // backup window modally (used when automatic backup is off).
  bool AutoBackupOnExit(const std::function<void()>& showWindow);

 private:
  bool CheckFolderForSwitch(const QString& path);
  void StoreSwitch(bool on, const QString& path);
  void Disconnect();
  void Reconnect();
  void Status(const QString& text) { view_->SetStatus(text); }
  // Copies backupFile to the staging file beside the database and checks that copy.
  bool Stage(const QString& backupFile, const QString& staged);
  // A name beside the database that no file has yet, for the damaged file.
  QString DamagedName() const;

  Db* db_;
  Tsysmain& settings_;
  FileOps& files_;
  Prompt& prompt_;
  Clock clock_;
  QString dbFile_;
  View nullView_;
  View* view_ = &nullView_;
  bool inSwitch_ = false;
  // Why the last copy of a backup or restore failed.
  bool diskFull_ = false;
  QString copyError_;
  int copyCode_ = 0;
  // The cause of the last failed copy in the user's words.
  QString CopyFault(const QString& target) const;
  // The progress bar back at 0 and hidden, the buttons back: the end of an action.
  void EndAction();
  // The last copy stopped at the file size limit.
  bool LimitHit() const;
};

}  // namespace backup
