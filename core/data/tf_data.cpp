#include "core/data/tf_data.h"

#include <QDir>
#include <stdexcept>

#include "core/helpers/helpers.h"
#include "core/ui/prompt.h"
#include "platform/program_dir.h"

Tf_data* f_data = nullptr;
Tsysmain* sysmain = nullptr;
IniFile* setini = nullptr;
QWidget* mainform = nullptr;
QString xmodule;
std::vector<TZhangtaoConfig> zhangtao_list;
int def_width = 1440, def_height = 854;
QString fs2z, edit_id, edit_jfid;

bool IntegrityCheckOk(Db& db, const char* checkSql) {
  bool ok = false;
  try {
    SQLite::Statement q(db.raw(), checkSql);
    while (q.executeStep())
      if (q.getColumn(0).getString() == "ok") ok = true;
  } catch (const std::exception&) {
    // a file that is not a database fails here; the caller reports it once
  }
  return ok;
}

void Tf_data::DataModuleCreate(const QString& dbPath, const QString& settingsDir) {
  def_width = 1440;
  def_height = 854;
  checkOk = false;
  if (SQLconn.Open(dbPath.toStdString())) checkOk = IntegrityCheckOk(SQLconn);
  if (!checkOk) prompt().Message(QString::fromUtf8(kMsgDbDamaged));

  if (!sysmain) sysmain = new Tsysmain();
  SetDateFormats();
  const QString dir = settingsDir.isEmpty() ? platform::ProgramDir() : settingsDir;
  delete setini;
  setini = new IniFile(QDir(dir).filePath(QStringLiteral("Tarvexset.ini")));
  LoadStartSettings(*sysmain, *setini);
}

Db& DataDb() {
  if (!f_data) throw std::runtime_error("database not open");
  return f_data->SQLconn;
}

const std::optional<ojson>& SetJson() {
  static const std::optional<ojson> none;
  return sysmain ? sysmain->setjson : none;
}

Tf_data* CreateDataModule(const QString& dbPath, const QString& settingsDir) {
  if (!f_data) f_data = new Tf_data();
  f_data->DataModuleCreate(dbPath, settingsDir);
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
