#include "core/data/tf_data.h"

#include <QDir>
#include <stdexcept>

#include "core/helpers/helpers.h"
#include "prompt/prompt.h"
#include "platform/program_dir.h"

Tf_data* f_data = nullptr;
Tsysmain* sysmain = nullptr;
IniFile* setini = nullptr;
QWidget* mainform = nullptr;
QString xmodule;
std::vector<TZhangtaoConfig> zhangtao_list;
int def_width = 1440, def_height = 854;
QString fs2z, edit_id, edit_jfid;

namespace {
bool settingsUnsavedSaid = false;
}  // namespace

void SaySettingsUnsaved() {
  if (settingsUnsavedSaid) return;
  settingsUnsavedSaid = true;
  prompt().Message(QString::fromUtf8(kMsgSettingsReadOnly));
}

void Tf_data::Report(DbState s) {
  if (s == DbState::InUse) prompt().Message(QString::fromUtf8(kMsgDbInUse));
  else if (s == DbState::Damaged) prompt().Message(QString::fromUtf8(kMsgDbDamaged));
}

void Tf_data::DataModuleCreate(const QString& dbPath, const QString& settingsDir, CheckMode mode) {
  def_width = 1440;
  def_height = 854;
  checkOk = false;
  pending_.Cancel();
  pendingStarted_ = false;
  const std::string path = dbPath.toStdString();
  state = DbState::Damaged;
  bool writable = true;
  if (SQLconn.Open(path)) {
    // The table check is quick; the full integrity check reads the whole file.
    SQLconn.raw().setBusyTimeout(lockWaitMs);
    state = CheckProgramTables(SQLconn.raw());
    SQLconn.raw().setBusyTimeout(Db::kBusyTimeoutMs);
    if (state == DbState::Ok) {
      writable = DatabaseWritable(SQLconn.raw(), path);
      if (mode == CheckMode::Background) {
        pending_.Start(path, lockWaitMs);
        pendingStarted_ = true;
      } else {
        state = CheckDatabaseFile(path, lockWaitMs);
      }
    }
  }
  checkOk = state == DbState::Ok;
  Report(state);

  if (!sysmain) sysmain = new Tsysmain();
  SetDateFormats();
  const QString dir = settingsDir.isEmpty() ? platform::ProgramDir() : settingsDir;
  delete setini;
  setini = new IniFile(QDir(dir).filePath(QStringLiteral("Tarvexset.ini")));
  setini->onWriteFailed = [] { SaySettingsUnsaved(); };
  if (!writable || !setini->Writable()) SaySettingsUnsaved();
  LoadStartSettings(*sysmain, *setini);
}

bool Tf_data::FinishIntegrityCheck() {
  if (pendingStarted_) {
    pendingStarted_ = false;
    state = pending_.Wait();
    checkOk = state == DbState::Ok;
  }
  // Said again when start-up had found it already: the program ends right after.
  Report(state);
  return checkOk;
}

Db& DataDb() {
  if (!f_data) throw std::runtime_error("database not open");
  return f_data->SQLconn;
}

const std::optional<ojson>& SetJson() {
  static const std::optional<ojson> none;
  return sysmain ? sysmain->setjson : none;
}

Tf_data* CreateDataModule(const QString& dbPath, const QString& settingsDir, Tf_data::CheckMode mode) {
  if (!f_data) f_data = new Tf_data();
  f_data->DataModuleCreate(dbPath, settingsDir, mode);
  return f_data;
}

void DestroyDataModule() {
  settingsUnsavedSaid = false;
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
