#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/data/db.h"
#include "core/data/db_check.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"

class QWidget;

// Texts of one account set, cached while the account-set page is loaded.
struct TZhangtaoConfig {
  QString fname;
  QString jzbset;
  QString mobsr;
  QString mobzc;
};

// The data module: the one database connection and the start-up checks.
class Tf_data {
 public:
  Db SQLconn;
  bool checkOk = false;
  DbState state = DbState::Damaged;

  // Now: the full integrity check runs before DataModuleCreate returns. Background: it
  // runs on its own read-only connection while the login is shown, and
  // FinishIntegrityCheck collects it.
  enum class CheckMode { Now, Background };

  // Opens dbPath (relative names resolve against the current directory) without ever
  // creating it, checks it, creates `sysmain`, sets the date formats and reads
  // "Tarvexset.ini" from settingsDir. Never raises: every database failure ends in one
  // message.
  void DataModuleCreate(const QString& dbPath = QStringLiteral("mysys.dll"), const QString& settingsDir = {},
                        CheckMode mode = CheckMode::Now);

  // True while a background check has not answered yet.
  bool IntegrityPending() const { return pending_.Running() && !pending_.Ready(); }
  // Waits for a background check (if one runs), shows the message of a failed check
  // and returns checkOk.
  bool FinishIntegrityCheck();
  // Interrupts a background check that is no longer wanted (the login was cancelled).
  void StopIntegrityCheck() {
    pending_.Cancel();
    pendingStarted_ = false;
  }

  // How long start-up waits for a lock held by another process.
  int lockWaitMs = 2000;

 private:
  void Report(DbState s);
  BackgroundCheck pending_;
  bool pendingStarted_ = false;
};


inline constexpr const char* kMsgDbDamaged = "数据库文件损坏，请还原备份文件恢复！";
inline constexpr const char* kMsgDbInUse = "数据库文件正在被其他程序使用，请关闭后重试！";
inline constexpr const char* kMsgSettingsReadOnly = "数据库文件或程序文件夹为只读，设置将无法保存！";

// Tells the user once per run that settings cannot be saved.
void SaySettingsUnsaved();

// Globals of the data module (one each, process-wide).
extern Tf_data* f_data;
extern Tsysmain* sysmain;
extern IniFile* setini;
extern QWidget* mainform;
extern QString xmodule;
extern std::vector<TZhangtaoConfig> zhangtao_list;
extern int def_width, def_height;
extern QString fs2z, edit_id, edit_jfid;

// The connection of the data module; throws when it is not created.
Db& DataDb();
// The JSON settings of the account set; none before the settings are loaded.
const std::optional<ojson>& SetJson();

// Creates f_data and runs its creation handler; used by the program block and tests.
Tf_data* CreateDataModule(const QString& dbPath = QStringLiteral("mysys.dll"), const QString& settingsDir = {},
                          Tf_data::CheckMode mode = Tf_data::CheckMode::Now);
// Tears the globals down (tests; the program lets them end with the process).
void DestroyDataModule();
