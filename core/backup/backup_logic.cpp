/*
 * Backs up and restores the program's database file, and runs the automatic backup on close. Every
 * file-system step goes through FileOps, and every message goes through Prompt and a View. A
 * backup closes the connection, copies the live file to the target and reopens it, recording the
 * cause of any failure in diskFull_, copyError_ and copyCode_ for the message that follows. A
 * restore stages the chosen file as a checked copy beside the database, keeps the current file
 * under a second name, then renames the staged copy over it. The settings switch checks the folder
 * before storing isbackup and bakurl in jy_sys.
 */
#include "core/backup/backup_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "common/datefmt.h"
#include "core/data/db_check.h"
#include "core/export/spreadsheet_writer.h"
#include "core/helpers/u8.h"
#include "core/ui/busy_cursor.h"
#include "platform/atomic_file.h"
#include "platform/file_size_limit.h"
#include "platform/program_dir.h"

namespace backup {

namespace {

// File dialog filter in Qt's format, with entries separated by ;; and wildcard patterns in
// parentheses; every open and save dialog here uses it.
const QString kFilter = QStringLiteral("数据库文件 (*.db);;所有文件 (*.*)");
// Shared status text for every copy failure in backup and restore.
const char kCopyFailed[] = "文件复制失败！";
const char kDiskFull[] = "备份位置所在的磁盘已满，放不下数据库文件，备份未完成。请清理磁盘或选择其他位置。";

}  // namespace

// ---- file operations ------------------------------------------------------------

bool FileOps::FileExists(const QString& path) const { return QFileInfo(path).isFile(); }

bool FileOps::DirExists(const QString& path) const { return QFileInfo(path).isDir(); }

// QDir::mkpath also returns true when the folder already exists, so error is filled only on a real
// failure.
bool FileOps::MakePath(const QString& dir, QString* error) {
  if (QDir().mkpath(dir)) return true;
  if (error) *error = QStringLiteral("%1（无法创建此文件夹）").arg(dir);
  return false;
}

// errorCode comes from the platform copy; callers read 0 as no system error known.
bool FileOps::CopyFile(const QString& src, const QString& dst, QString* error, int* errorCode) {
  BusyCursor busy;  // a large database takes seconds
  return platform::CopyFileAtomic(src, dst, error, platform::FileAccess::OwnerOnly, errorCode);
}

// On failure, error gets the C library's text for errno; on POSIX an existing target is replaced,
// which restore relies on to swap the staged copy in.
bool FileOps::Replace(const QString& from, const QString& to, QString* error) {
  // rename(2) swaps the name in one step: readers see the old file or the new one.
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
  if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

bool FileOps::Remove(const QString& path) { return QFile::remove(path); }

bool FileOps::KeepAs(const QString& from, const QString& to, QString* error) {
  // link(2) fails when to exists, so nothing is ever written over.
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
  // errno is saved at once, since the QFileInfo and QFile calls below may change it.
  const int err = errno;
  // The copy fallback runs only when the link failed for a reason other than an existing target;
  // if to exists, the saved error is reported instead.
  if (err != EEXIST && !QFileInfo::exists(to)) {
    // The guard is asked afterwards whether the size limit stopped the copy; if so, the stored
    // text is FileTooLargeText, which LimitHit later compares against.
    platform::FileSizeLimitGuard limit;
    QFile f(from);
    if (f.copy(to)) return true;  // QFile::copy refuses an existing target too
    if (error) *error = limit.LimitReached() ? platform::FileTooLargeText() : f.errorString();
    return false;
  }
  if (error) *error = QString::fromLocal8Bit(std::strerror(err));
  return false;
}

// NewOnly makes open fail when path already exists, so the probe never truncates an existing file;
// a created file that cannot be removed may stay behind.
FileOps::WriteTest FileOps::TestWrite(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (error) *error = f.errorString();
    return WriteTest::Refused;
  }
  f.close();
  if (!f.remove()) {
    if (error) *error = f.errorString();
    return WriteTest::Failed;
  }
  return WriteTest::Ok;
}

// Callers treat -1 as unknown and skip their space checks.
qint64 FileOps::FreeBytes(const QString& path) const {
  QStorageInfo info(path);
  return info.isValid() ? info.bytesAvailable() : -1;
}

// When both exist, canonical paths resolve links and .. parts; otherwise cleaned absolute paths
// are compared, so /a/b/../x.db and /a/x.db match.
bool FileOps::SameFile(const QString& a, const QString& b) const {
  const QFileInfo ia(a), ib(b);
  if (ia.exists() && ib.exists()) return ia.canonicalFilePath() == ib.canonicalFilePath();
  return QDir::cleanPath(ia.absoluteFilePath()) == QDir::cleanPath(ib.absoluteFilePath());
}

// ---- helpers ----------------------------------------------------------------------

QString GetDatabaseFilePath() { return QDir(platform::ProgramDir()).filePath(QStringLiteral("mysys.dll")); }

// A fixed name, so the staging copy a crash leaves is the one RemoveRestoreLeftovers deletes.
QString RestoreStagingPath(const QString& dbFile) { return dbFile + QStringLiteral(".restoring"); }

void RemoveRestoreLeftovers(const QString& dbFile) { QFile::remove(RestoreStagingPath(dbFile)); }

bool IsSoundDatabaseFile(const QString& path, QString* why) {
  auto fail = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  {
    // An empty or foreign file would open as an empty database; the header tells.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
    // Every SQLite 3 file starts with this text and a zero byte; the size 16 includes that zero,
    // and a shorter file fails the comparison.
    if (f.read(16) != QByteArray("SQLite format 3", 16)) return fail(QStringLiteral("not an SQLite database"));
  }
  try {
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    // quick_check returns a single row "ok" when it finds nothing wrong, otherwise rows describing
    // problems; only the first is kept as the reason.
    SQLite::Statement q(db, "PRAGMA quick_check");
    if (!q.executeStep()) return fail(QStringLiteral("quick_check gave no result"));
    const std::string first = q.getColumn(0).getString();
    if (first != "ok") return fail(QString::fromStdString(first));
    // A sound file of another program would replace the data with nothing usable.
    if (CheckProgramTables(db) != DbState::Ok) return fail(QStringLiteral("not a database of this program"));
    return true;
  } catch (const std::exception& e) {
    // Any exception from opening or querying becomes the reason text.
    return fail(DbErrorText(e));
  }
}

// ---- the logic --------------------------------------------------------------------

BackupLogic::BackupLogic(Db* db, Tsysmain& settings, FileOps& files, Prompt& prompt, Clock clock, QString dbFile)
    : db_(db),
      settings_(settings),
      files_(files),
      prompt_(prompt),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      dbFile_(std::move(dbFile)) {}

// The injected clock_ supplies the time, so a test with a fixed clock gets the same stamp on every
// call.
QString BackupLogic::Stamp() const { return common::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss"), clock_()); }

// The copy or rename runs with the program's connection closed; a null db_ makes this and
// Reconnect do nothing.
void BackupLogic::Disconnect() {
  if (db_) db_->Close();
}

// Reopens at the path the connection kept, so after a rename onto that path the restored data is
// what opens.
void BackupLogic::Reconnect() {
  // A failed reopen leaves the connection closed; its next use then reports
  // SQLite's own error, as at start-up.
  if (db_ && !db_->Path().empty()) db_->Open(db_->Path());
}

// Uses the stored text when the size limit was hit or no error number is known, and a location
// text for a missing-entry error inside an existing folder. Any other number goes to
// WriteFaultText.
QString BackupLogic::CopyFault(const QString& target) const {
  if (LimitHit() || copyCode_ == 0) return copyError_;
  // A folder that is there and takes no new files (a system folder such as /proc)
  // is no missing folder.
  if ((copyCode_ == ENOENT || copyCode_ == ENOTDIR) && files_.DirExists(QFileInfo(target).absolutePath()))
    return U("此位置不能新建文件，文件没有保存。请选择其他位置。");
  return WriteFaultText(copyCode_);
}

void BackupLogic::EndAction() {
  view_->ShowProgress(false);
  view_->SetActionsEnabled(true);
}

bool BackupLogic::BackupDatabaseTo(const QString& target) {
  // The failure record is cleared on entry, so a message after this call never describes an
  // earlier copy.
  diskFull_ = false;
  copyError_.clear();
  copyCode_ = 0;
  const QString source = dbFile_;
  if (source.isEmpty() || !files_.FileExists(source)) {
    Status(U("源数据库文件不存在！"));
    return false;
  }
  // Copying the live file onto itself would end with no database at all.
  if (files_.SameFile(source, target)) {
    Status(U(kCopyFailed));
    return false;
  }
  // The connection is reopened whether or not the copy succeeded; 50 and 90 continue the bar that
  // ManualBackup starts at 30.
  Disconnect();
  view_->SetProgress(50);
  QString err;
  int code = 0;
  const bool copied = files_.CopyFile(source, target, &err, &code);
  if (copied) view_->SetProgress(90);
  Reconnect();
  if (!copied) {
    Status(U(kCopyFailed));
    if (code != 0) {
      // What the write met: a place that shows no free space may simply take no files.
      diskFull_ = code == ENOSPC || code == EDQUOT;
    } else {
      // Without an error number, the disk counts as full only when free space is known and smaller
      // than the database: 40 MB free for a 60 MB file is full, -1 never is.
      const qint64 free = files_.FreeBytes(QFileInfo(target).absolutePath());
      diskFull_ = free >= 0 && free < QFileInfo(source).size();
    }
    copyError_ = err;
    copyCode_ = code;
  }
  return copied;
}

bool BackupLogic::Stage(const QString& backupFile, const QString& staged) {
  // The chosen file first goes to a temporary file beside the database; the live file
  // is replaced only once that copy exists and is known to be a sound database.
  QString err;
  if (!files_.CopyFile(backupFile, staged, &err)) {
    copyError_ = err;
    // A staged file is removed on any failure, so no unchecked copy is left beside the database.
    files_.Remove(staged);
    Status(U(kCopyFailed));
    return false;
  }
  // The reason goes to err but is not shown; copyError_ stays empty, so LimitHit is false for a
  // file that is merely unsound.
  if (!IsSoundDatabaseFile(staged, &err)) {
    files_.Remove(staged);
    Status(U(kCopyFailed));
    return false;
  }
  return true;
}

bool BackupLogic::RestoreDatabaseFrom(const QString& backupFile) {
  copyError_.clear();
  copyCode_ = 0;
  const QString db = dbFile_;
  // Only the chosen file must exist; when the live database is missing, no .bak is made and the
  // staged file simply becomes the database.
  if (db.isEmpty() || !files_.FileExists(backupFile)) {
    Status(U(kCopyFailed));
    return false;
  }
  // Taking the copy first also lets the ".bak" file itself be restored.
  const QString staged = RestoreStagingPath(db);
  // A fixed name, so each restore replaces the previous .bak through CopyFile.
  const QString kept = db + QStringLiteral(".bak");
  if (!Stage(backupFile, staged)) return false;

  // Stage runs with the connection still open; the database is closed only once a checked copy is
  // ready.
  Disconnect();
  view_->SetProgress(50);
  QString err;
  // Every failure after Disconnect drops the staged copy and reopens the unchanged database before
  // reporting.
  auto giveUp = [&] {
    files_.Remove(staged);
    Reconnect();
    Status(U(kCopyFailed));
    return false;
  };
  if (files_.FileExists(db) && !files_.CopyFile(db, kept, &err)) {
    copyError_ = err;
    return giveUp();
  }
  view_->SetProgress(70);
  // If the rename fails, the live file is unchanged and the .bak just made stays.
  if (!files_.Replace(staged, db, &err)) return giveUp();
  view_->SetProgress(90);
  Reconnect();
  return true;
}

// True only when copyError_ holds exactly FileTooLargeText, the text KeepAs stores when the size
// limit stopped its copy.
bool BackupLogic::LimitHit() const { return copyError_ == platform::FileTooLargeText(); }

// Appends _2, _3 and so on until neither a file nor a folder has the name; with the base and the
// base plus _2 both taken, the result ends in _3.
QString BackupLogic::DamagedName() const {
  const QString base = dbFile_ + QStringLiteral(".damaged_") + Stamp();
  QString name = base;
  for (int n = 2; files_.FileExists(name) || files_.DirExists(name); ++n) name = base + QStringLiteral("_%1").arg(n);
  return name;
}

bool BackupLogic::RestoreOverDamaged(const QString& backupFile, QString* keptAs) {
  if (keptAs) keptAs->clear();
  copyError_.clear();
  const QString db = dbFile_;
  if (db.isEmpty() || !files_.FileExists(backupFile)) {
    Status(U(kCopyFailed));
    return false;
  }
  const QString staged = RestoreStagingPath(db);
  if (!Stage(backupFile, staged)) return false;

  Disconnect();
  // kept stays empty until KeepAs succeeds, so giveUp removes only a second name this call
  // created.
  QString err, kept;
  auto giveUp = [&] {
    files_.Remove(staged);
    if (!kept.isEmpty()) files_.Remove(kept);  // the second name only; the file stays at db
    Reconnect();
    Status(U(kCopyFailed));
    return false;
  };
  if (files_.FileExists(db)) {
    kept = DamagedName();
    if (!files_.KeepAs(db, kept, &err)) {
      copyError_ = err;
      kept.clear();
      return giveUp();
    }
  }
  // After KeepAs the old data has two names; the rename leaves kept as its only one.
  if (!files_.Replace(staged, db, &err)) return giveUp();
  Reconnect();
  // keptAs is set only on success, and stays empty when there was no database file to keep.
  if (keptAs) *keptAs = kept;
  return true;
}

bool BackupLogic::RestoreFromLogin() {
  const QString file = prompt_.OpenFile(U("选择要还原的数据库文件"), kFilter);
  // Trimming treats a whitespace-only result as a cancel.
  if (file.trimmed().isEmpty()) return false;  // cancelled
  if (!files_.FileExists(file)) {
    prompt_.Message(U("选择的文件不存在！"));
    return false;
  }
  QString kept;
  // Since false leaves every file as it was, the message blames the chosen file unless the size
  // limit was hit.
  if (!RestoreOverDamaged(file, &kept)) {
    // A copy stopped by the file size limit is no fault of the chosen file.
    prompt_.Message(LimitHit() ? U("数据库还原失败！") + copyError_ + U("，当前文件保持不变。")
                               : U("数据库还原失败！所选文件不是完好的本软件数据库备份，当前文件保持不变。"),
                    U("提示"), Prompt::Icon::Error);
    return false;
  }
  QString text = U("数据库还原成功！");
  if (!kept.isEmpty()) text += U("\n损坏的数据库文件已保留为：") + QDir::toNativeSeparators(kept);
  text += U("\n请输入该备份的管理密码登录。");
  prompt_.Message(text);
  return true;
}

// Checks run in order: path given, parent exists, folder made, write probe, free space, open
// connection. The first failure shows its message and returns false.
bool BackupLogic::CheckFolderForSwitch(const QString& path) {
  auto refuse = [this](const QString& text) {
    prompt_.Message(text);
    return false;
  };
  if (path.isEmpty()) return refuse(U("请先选择备份文件夹路径！"));
  const QString clean = QDir::cleanPath(path);
  const QFileInfo info(clean);
  // Only the last folder of the path may be missing: /data/bak passes when /data exists, while
  // /x/y fails when /x is missing.
  if (!files_.DirExists(info.absolutePath())) return refuse(U("备份路径格式无效或父目录不存在！"));
  if (!files_.DirExists(clean)) {
    QString err;
    if (!files_.MakePath(clean, &err)) {
      prompt_.Failure(U("无法创建备份目录：") + err);
      return false;
    }
  }
  // The probe name carries the time to the second; if such a file already exists, NewOnly makes
  // TestWrite report Refused.
  const QString probe = QDir(clean).filePath(QStringLiteral("test_write_") +
                                             common::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), clock_()) +
                                             QStringLiteral(".tmp"));
  QString err;
  switch (files_.TestWrite(probe, &err)) {
    case FileOps::WriteTest::Ok:
      break;
    case FileOps::WriteTest::Refused:
      return refuse(U("备份目录没有写入权限，请选择其他目录或以管理员身份运行！"));
    case FileOps::WriteTest::Failed:
      prompt_.Failure(U("备份目录权限检查失败：") + err);
      return false;
  }
  // Below kMinFreeBytes the user may still go on; unknown space (-1) skips the question.
  const qint64 free = files_.FreeBytes(clean);
  if (free >= 0 && free < kMinFreeBytes &&
      !prompt_.Question(U("备份目录所在磁盘空间不足100MB，可能导致备份失败。\n确定要继续吗？"), U("警告")))
    return false;
  // Checked last, because storing the setting needs the connection; a null db_ counts as closed.
  if (!db_ || !db_->IsOpen()) return refuse(U("数据库连接异常，无法保存备份设置！"));
  return true;
}

void BackupLogic::StoreSwitch(bool on, const QString& path) {
  // Read before the write, so a failure can put the switch back to what settings_ still holds.
  const bool stored = settings_.isbackup;
  try {
    if (!db_) throw std::runtime_error(kMsgDbClosed);
    // settings_ changes only after the commit, so memory and table stay equal.
    TxGuard tx(*db_);
    SQLite::Statement q(db_->raw(),
                        "UPDATE jy_sys SET s_isbackup = :isbackup, s_bakurl = :bakurl WHERE s_id = 1");
    q.bind(":isbackup", on ? 1 : 0);
    // toStdString gives UTF-8, so the folder name is stored as UTF-8.
    q.bind(":bakurl", path.toStdString());
    q.exec();
    tx.Commit();
    settings_.isbackup = on;
    settings_.bakurl = path;
    Status(on ? U("自动备份已启用，备份路径：") + path : U("自动备份已禁用"));
  } catch (const std::exception& e) {
    // The guard has rolled back. The switch goes back to what is stored without
    // running its handler: a store that keeps failing must not call itself again.
    prompt_.Failure(U("保存备份设置失败：") + DbErrorText(e));
    view_->SetSwitchQuietly(stored);
  }
}

void BackupLogic::SwitchChanged(bool on, const QString& pathText) {
  // inSwitch_ stops re-entry while a change is being handled; Busy clears it on every exit,
  // exceptions included.
  if (inSwitch_) return;
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(inSwitch_);
  const QString path = pathText.trimmed();
  // Only turning on is checked; turning off stores off with whatever path is typed.
  if (on && !CheckFolderForSwitch(path)) {
    view_->SetSwitchQuietly(false);
    on = false;  // a refused folder stores automatic backup as off, once
  }
  StoreSwitch(on, path);
}

QString BackupLogic::BrowseFolder(const QString& current) {
  return prompt_.PickFolder(U("选择备份文件夹"), current.trimmed());
}

void BackupLogic::ManualBackup() {
  const QString path =
      prompt_.SaveFile(U("选择备份保存位置"), kFilter, QStringLiteral("backup_") + Stamp() + QStringLiteral(".db"),
                       QStringLiteral(".db"));
  // An empty path means the dialog was cancelled and nothing is shown; a path of only spaces gets
  // a message.
  if (path.isEmpty()) return;  // cancelled
  if (path.trimmed().isEmpty()) {
    prompt_.Message(U("请选择备份保存路径！"));
    return;
  }
  const QString folder = QFileInfo(path).absolutePath();
  // A missing folder is created with errors ignored; a failure then shows up as the copy's cause.
  if (!files_.DirExists(folder)) files_.MakePath(folder, nullptr);
  Status(U("正在备份数据库..."));
  view_->ShowProgress(true);
  view_->SetProgress(0);
  view_->SetActionsEnabled(false);
  // BackupDatabaseTo moves the bar on to 50 and 90, and success sets 100.
  view_->SetProgress(30);
  if (BackupDatabaseTo(path)) {
    view_->SetProgress(100);
    Status(U("数据库备份成功！"));
    prompt_.Message(U("数据库备份成功！\n备份文件：") + path);
  } else {
    Status(U("数据库备份失败！"));
    EndAction();  // the bar does not stand at half way while the user reads why
    QString text = diskFull_ ? U("数据库备份失败！\n") + U(kDiskFull) : U("数据库备份失败！请检查路径和权限。");
    // The disk-full text stands alone; otherwise CopyFault's cause, when there is one, follows on
    // a new line.
    if (const QString cause = CopyFault(path); !diskFull_ && !cause.isEmpty()) text += QLatin1Char('\n') + cause;
    prompt_.Failure(text);
  }
  EndAction();
}

void BackupLogic::Restore(bool acknowledged) {
  if (!acknowledged) {
    prompt_.Message(U("请先勾选【我已知晓...】"));
    return;
  }
  const QString file = prompt_.OpenFile(U("选择要还原的数据库文件"), kFilter);
  if (file.isEmpty()) return;  // cancelled
  if (file.trimmed().isEmpty()) {
    prompt_.Message(U("请选择要还原的数据库文件！"));
    return;
  }
  if (!files_.FileExists(file)) {
    prompt_.Message(U("选择的文件不存在！"));
    return;
  }
  if (!prompt_.Question(U("还原数据库将覆盖当前所有数据，此操作不可恢复！\n确定要继续吗？"), U("警告"))) return;
  Status(U("正在还原数据库..."));
  view_->ShowProgress(true);
  view_->SetProgress(0);
  view_->SetActionsEnabled(false);
  view_->SetProgress(30);
  if (RestoreDatabaseFrom(file)) {
    view_->SetProgress(100);
    Status(U("数据库还原成功！"));
    prompt_.Message(U("数据库还原成功！\n请重启软件以使更改生效。"));
  } else {
    Status(U("数据库还原失败！"));
    EndAction();
    QString text = U("数据库还原失败！请检查文件格式和权限。");
    // Only a size-limit cause is shown; other causes stay in copyError_.
    if (LimitHit()) text += QLatin1Char('\n') + copyError_;
    prompt_.Message(text, U("提示"), Prompt::Icon::Error);
  }
  EndAction();
}

bool BackupLogic::AutoBackupOnExit(const std::function<void()>& showWindow) {
  const bool result = true;
  try {
    // With automatic backup off, the window is shown and closing is allowed even if showing it
    // threw.
    if (!settings_.isbackup) {
      try {
        if (showWindow) showWindow();
      } catch (const std::exception& e) {
        prompt_.Failure(U("显示备份窗体时发生错误：") + DbErrorText(e));
      }
      return true;
    }
    const QString folder = settings_.bakurl.trimmed();
    if (folder.isEmpty()) {
      prompt_.Message(U("备份路径未设置，无法执行自动备份！"));
      return false;
    }
    try {
      if (!files_.DirExists(folder)) {
        QString err;
        // A folder that cannot be created is reported, yet the backup is still tried and its
        // failure handled below.
        if (!files_.MakePath(folder, &err)) prompt_.Failure(U("无法创建备份目录：") + err);
      }
      if (dbFile_.isEmpty()) {
        prompt_.Failure(U("无法获取数据库路径，自动备份失败！"));
        return false;
      }
      const QString target = QDir(folder).filePath(QStringLiteral("AutoBackup_") + Stamp() + QStringLiteral(".db"));
      if (BackupDatabaseTo(target)) return true;
      // Cause order: full disk, size limit, a known error number, or nothing; the user's answer
      // decides the close.
      const QString cause = diskFull_         ? U(kDiskFull) + QLatin1Char('\n')
                            : LimitHit()       ? U("备份") + copyError_ + U("，备份未完成。\n")
                            : copyCode_ != 0   ? CopyFault(target) + QLatin1Char('\n')
                                               : QString();
      return prompt_.Question(cause + U("自动备份失败，是否强制关闭程序？\n选择\"否\"将取消关闭操作。"), U("备份失败"));
    } catch (const std::exception& e) {
      prompt_.Failure(U("自动备份过程中发生错误：") + DbErrorText(e));
      return prompt_.Question(U("自动备份过程中发生错误，是否强制关闭程序？"), U("备份错误"));
    }
  } catch (const std::exception& e) {
    prompt_.Failure(U("检查备份设置时发生错误：") + DbErrorText(e));
    return result;
  }
}

}  // namespace backup
