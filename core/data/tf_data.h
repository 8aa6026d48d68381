#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/data/db.h"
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

  // Opens dbPath (relative names resolve against the current directory) without ever
  // creating it, runs the integrity check, creates `sysmain`, sets the date formats and
  // reads "Tarvexset.ini" from settingsDir. Never raises: every database failure ends
  // in the one message.
  void DataModuleCreate(const QString& dbPath = QStringLiteral("mysys.dll"), const QString& settingsDir = {});
};

// True when the check gives any row that reads exactly "ok" (the statement is a
// parameter only so tests can stand in for the pragma).
bool IntegrityCheckOk(Db& db, const char* checkSql = "PRAGMA integrity_check;");

inline constexpr const char* kMsgDbDamaged = "数据库文件损坏，请还原备份文件恢复！";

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
Tf_data* CreateDataModule(const QString& dbPath = QStringLiteral("mysys.dll"), const QString& settingsDir = {});
// Tears the globals down (tests; the program lets them end with the process).
void DestroyDataModule();
