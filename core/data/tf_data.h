#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/data/db.h"
#include "core/data/db_check.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"

class QObject;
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

  // How the data module tells the user about the database and the settings file: the
  // program shows a message box, tests record. Empty: nothing is said.
  using Notify = std::function<void(const QString&)>;
  Notify notify;

  // Now: the full integrity check runs before DataModuleCreate returns. Background: the
  // quick part (this program's tables and settings row) runs now, the full check on its
  // own read-only connection while the program is used; a failure is said when it ends.
  enum class CheckMode { Now, Background };

  Tf_data();
  ~Tf_data();
  Tf_data(const Tf_data&) = delete;
  Tf_data& operator=(const Tf_data&) = delete;

  // Opens dbPath (relative names resolve against the current directory) without ever
  // creating it, checks it, creates `sysmain`, sets the date formats and reads
  // "Tarvexset.ini" from settingsDir. Never raises: every database failure ends in one
  // message.
  void DataModuleCreate(const QString& dbPath = QStringLiteral("mysys.dll"), const QString& settingsDir = {},
                        CheckMode mode = CheckMode::Now);

  // True while a background check has not answered yet.
  bool IntegrityPending() const;
  // Stops a background check that is no longer wanted (the program ends).
  void StopIntegrityCheck();

  // Tells the user that settings cannot be saved, once per run for each cause: cause
  // is the system's error number of the write that failed; 0 stands for the start's
  // finding that the folder or the database cannot be written.
  void SaySettingsUnsaved(int cause = 0);

  // How long start-up waits for a lock held by another process.
  int lockWaitMs = 2000;

 private:
  void Say(const char* text);
  void Report(DbState s);
  void CheckAnswered(DbState s, int generation);
  BackgroundCheck pending_;
  bool pendingStarted_ = false;
  int generation_ = 0;
  std::set<int> settingsUnsavedSaid_;
  std::unique_ptr<QObject> inbox_;  // receives the background answer on the creating thread
};

inline constexpr const char* kMsgDbDamaged = "数据库文件损坏，请还原备份文件恢复！";
inline constexpr const char* kMsgDbInUse = "数据库文件正在被其他程序使用，请关闭后重试！";
inline constexpr const char* kMsgSettingsReadOnly = "数据库文件或程序文件夹为只读，设置将无法保存！";
// Put before the cause of a settings write that failed.
inline constexpr const char* kMsgSettingsUnsaved = "设置没有保存到 Tarvexset.ini：";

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
                          Tf_data::CheckMode mode = Tf_data::CheckMode::Now, Tf_data::Notify notify = {});
// Tears the globals down (tests; the program lets them end with the process).
void DestroyDataModule();
