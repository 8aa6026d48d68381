/*
 * Holds the process-wide globals of the data module and the Tf_data object that opens the
 * database, checks it and reads the settings file. CreateDataModule makes f_data once and runs
 * DataModuleCreate on it. That method runs a quick table check, then either the full integrity
 * check at once or a background one. A background answer is queued to inbox_ and accepted by
 * CheckAnswered only if its generation still matches. Messages go through notify, and
 * DestroyDataModule deletes and resets every global.
 */
#include "core/data/tf_data.h"

#include <QDir>
#include <QObject>
#include <cerrno>
#include <stdexcept>

#include "core/export/spreadsheet_writer.h"
#include "core/helpers/helpers.h"
#include "platform/program_dir.h"

Tf_data* f_data = nullptr;
Tsysmain* sysmain = nullptr;
IniFile* setini = nullptr;
QWidget* mainform = nullptr;
QString xmodule;
std::vector<TZhangtaoConfig> zhangtao_list;
int def_width = 1440, def_height = 854;
QString fs2z, edit_id, edit_jfid;

Tf_data::Tf_data() : inbox_(std::make_unique<QObject>()) {}

Tf_data::~Tf_data() {
  // The worker must be gone before the object its answer is posted to.
  StopIntegrityCheck();
}

void Tf_data::Say(const char* text) {
  if (notify) notify(QString::fromUtf8(text));
}

void Tf_data::SaySettingsUnsaved(int cause) {
  // Causes 0, EACCES, EPERM and EROFS share the marker 0, so whichever comes first marks all four.
  // Only cause 0 gets the read-only text; the others get the unsaved text plus WriteFaultText. For
  // example, EACCES followed by a later 0 gives one message, not two.
  if (cause == 0 || cause == EACCES || cause == EPERM || cause == EROFS) {
    // One cause in the user's eyes: nothing may be written there.
    if (!settingsUnsavedSaid_.insert(0).second) return;
    settingsUnsavedSaid_.insert({EACCES, EPERM, EROFS});
    if (cause == 0) return Say(kMsgSettingsReadOnly);
  } else if (!settingsUnsavedSaid_.insert(cause).second) {
    return;
  }
  if (notify) notify(QString::fromUtf8(kMsgSettingsUnsaved) + WriteFaultText(cause));
}

void Tf_data::Report(DbState s) {
  if (s == DbState::InUse) Say(kMsgDbInUse);
  else if (s == DbState::Damaged) Say(kMsgDbDamaged);
}

void Tf_data::DataModuleCreate(const QString& dbPath, const QString& settingsDir, CheckMode mode) {
  def_width = 1440;
  def_height = 854;
  checkOk = false;
  StopIntegrityCheck();
  // Each call raises generation_, so a background answer from a check started for an earlier file
  // is dropped.
  ++generation_;
  const std::string path = dbPath.toStdString();
  // Starts as Damaged, so a failed Open ends in the damaged message while writable stays true.
  state = DbState::Damaged;
  bool writable = true;
  if (SQLconn.Open(path)) {
    // The table check is quick; the full integrity check reads the whole file.
    const int busy = SQLconn.BusyTimeout();
    // The lock wait applies only to the table check; the connection's own timeout is put back
    // afterwards.
    SQLconn.SetBusyTimeout(lockWaitMs);
    state = CheckProgramTables(SQLconn.raw());
    SQLconn.SetBusyTimeout(busy);
    if (state == DbState::Ok) {
      writable = DatabaseWritable(SQLconn.raw(), path);
      if (mode == CheckMode::Background) {
        const int generation = generation_;
        QObject* inbox = inbox_.get();
        pending_.Start(path, lockWaitMs, "PRAGMA integrity_check;", [this, inbox, generation](DbState r) {
          // The worker only posts here; CheckAnswered then runs on the thread that owns inbox_.
          QMetaObject::invokeMethod(inbox, [this, r, generation] { CheckAnswered(r, generation); },
                                    Qt::QueuedConnection);
        });
        pendingStarted_ = true;
        // Every write of the program's connection stops the check until writes pause.
        SQLconn.SetNeighbour(&pending_);
      } else {
        state = CheckDatabaseFile(path, lockWaitMs);
      }
    }
  }
  checkOk = state == DbState::Ok;
  Report(state);

  // sysmain survives repeated calls, while setini is replaced on each call.
  if (!sysmain) sysmain = new Tsysmain();
  SetDateFormats();
  const QString dir = settingsDir.isEmpty() ? platform::ProgramDir() : settingsDir;
  delete setini;
  setini = new IniFile(QDir(dir).filePath(QStringLiteral("Tarvexset.ini")));
  setini->onWriteFailed = [this](int cause) { SaySettingsUnsaved(cause); };
  // An unread file is never written; the warning below says so.
  if (!writable || (!setini->Unread() && !setini->Writable())) SaySettingsUnsaved();
  const QString unusable = LoadStartSettings(*sysmain, *setini);
  if (!unusable.isEmpty() && notify) notify(unusable);
}

void Tf_data::CheckAnswered(DbState s, int generation) {
  if (!pendingStarted_ || generation != generation_) return;  // taken already, or from an earlier file
  pendingStarted_ = false;
  SQLconn.SetNeighbour(nullptr);
  state = s;
  checkOk = s == DbState::Ok;
  Report(s);
}

bool Tf_data::IntegrityPending() const { return pendingStarted_; }

void Tf_data::StopIntegrityCheck() {
  // The neighbour is detached first, so the connection's writes no longer reach a check that is
  // being cancelled.
  SQLconn.SetNeighbour(nullptr);
  pending_.Cancel();
  pendingStarted_ = false;
}

Db& DataDb() {
  if (!f_data) throw std::runtime_error(kMsgDbClosed);
  return f_data->SQLconn;
}

const std::optional<ojson>& SetJson() {
  static const std::optional<ojson> none;
  // The static empty optional keeps the returned reference valid while sysmain is null.
  return sysmain ? sysmain->setjson : none;
}

Tf_data* CreateDataModule(const QString& dbPath, const QString& settingsDir, Tf_data::CheckMode mode,
                          Tf_data::Notify notify) {
  if (!f_data) f_data = new Tf_data();
  // An empty notify keeps whatever notifier an earlier call set.
  if (notify) f_data->notify = std::move(notify);
  f_data->DataModuleCreate(dbPath, settingsDir, mode);
  return f_data;
}

void DestroyDataModule() {
  delete f_data;
  f_data = nullptr;
  delete sysmain;
  sysmain = nullptr;
  delete setini;
  setini = nullptr;
  mainform = nullptr;
  xmodule.clear();
  zhangtao_list.clear();
}
