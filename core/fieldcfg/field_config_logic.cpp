/*
 * Turns the stored field configuration, which is JSON arrays of column settings inside the
 * settings object, into editable grid rows and back again, and saves it. Reading fills in defaults
 * for missing or odd values. Writing again replaces blank titles, blank names and widths that do
 * not parse. StoreArray puts one array into a copy of the settings JSON and stores it.
 * ConfirmAndSaveFieldConfig asks about blank captions, keeps the old captions, saves both arrays,
 * and then resyncs the template's columns against those old captions.
 */
#include "core/fieldcfg/field_config_logic.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <stdexcept>
#include <utility>

#include "core/data/db.h"
#include "core/fieldcfg/mob_publisher.h"
#include "core/settings/settings_array.h"
#include "prompt/prompt.h"
#include "core/settings/fieldconfig.h"
#include "core/settings/tsysmain.h"
#include "core/helpers/u8.h"

namespace fieldcfg {

namespace {

// row is 1-based, so the third row defaults to 字段3.
QString DefaultTitle(int row) { return U("字段") + QString::number(row); }

// Texts as stored; a number stored where a text belongs is shown as its digits.
QString TextCell(const ojson& e, const char* key, const QString& def) {
  auto it = e.find(key);
  if (it == e.end() || it->is_null()) return def;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // dump() gives the number's JSON spelling, so 5 becomes "5" and 2.5 becomes "2.5".
  if (it->is_number()) return QString::fromStdString(it->dump());
  return def;
}

QString FlagCell(const ojson& e, const char* key, bool def) {
  auto it = e.find(key);
  bool v = def;
  if (it != e.end()) {
    // A boolean is used as it is and a number counts as true when it is nonzero; strings and other
    // types keep def.
    if (it->is_boolean())
      v = it->get<bool>();
    else if (it->is_number())
      v = it->get<double>() != 0;
  }
  return v ? QStringLiteral("1") : QStringLiteral("0");
}

QString WidthCell(const ojson& e) {
  auto it = e.find("width");
  if (it == e.end() || it->is_null()) return QStringLiteral("120");
  if (it->is_number_integer()) return QString::number(it->get<long long>());
  // A fractional width is cut toward zero, so 120.9 becomes "120".
  if (it->is_number_float()) return QString::number(static_cast<long long>(it->get<double>()));
  // A string is passed on unchecked; FieldArrayFromRows falls back to 120 if it does not parse as
  // an integer.
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QStringLiteral("120");
}

// Replaces key in the object by the array built from rows (the key moves to the end,
// as every save has it), commits and only then puts the new object in place.
bool StoreArray(Db& db, Tsysmain& settings, const std::string& key, ojson array, QString* error) {
  try {
    // The edit is made on a copy of the settings; a missing setjson starts from an empty object.
    ojson changed = settings.setjson ? *settings.setjson : ojson::object();
    if (!changed.is_object()) throw std::runtime_error("字段配置不是 JSON 对象");
    changed.erase(key);
    changed[key] = std::move(array);
    StoreFieldConfig(db, settings, std::move(changed), -1);
    return true;
  } catch (const std::exception& e) {
    // Any exception, whether from the object check or from storing, becomes a message through
    // DbErrorText and a false return.
    if (error) *error = DbErrorText(e);
    return false;
  }
}

}  // namespace

QString LineNamePrefix() { return QStringLiteral("s_txt"); }
QString ModuleNamePrefix() { return QStringLiteral("f_txt"); }
std::string ModuleTitlesKey(const QString& module) { return module.toStdString() + "titles"; }

FieldGridRows FieldRowsFromConfig(const std::optional<ojson>& setjson, const std::string& key,
                                  const QString& namePrefix, bool withKucun) {
  // With no settings at all the result has no rows; settings that lack this array give
  // kEmptyGridRows blank rows.
  if (!setjson) return {};
  const ojson* arr = FindSettingsArray(*setjson, key);
  if (!arr) return FieldGridRows(kEmptyGridRows);
  FieldGridRows rows(arr->size());
  for (size_t i = 0; i < arr->size(); ++i) {
    const ojson& e = (*arr)[i];
    if (!e.is_object()) break;  // what follows stays empty, as the grid shows it
    const int row = static_cast<int>(i) + 1;
    FieldGridRow& r = rows[i];
    r[kColOldname] = TextCell(e, "oldname", QString());
    r[kColTitle] = TextCell(e, "title", DefaultTitle(row));
    r[kColVisible] = FlagCell(e, "visible", true);
    r[kColWidth] = WidthCell(e);
    r[kColIsheji] = FlagCell(e, "isheji", false);
    r[kColName] = TextCell(e, "name", namePrefix + QString::number(row));
    // The kColKucun cell is filled only when withKucun is set, as it is for the line grid.
    if (withKucun) r[kColKucun] = FlagCell(e, "iskucun", false);
  }
  return rows;
}

ojson FieldArrayFromRows(const FieldGridRows& rows, const QString& namePrefix, bool withKucun) {
  ojson arr = ojson::array();
  int row = 0;
  for (const FieldGridRow& r : rows) {
    ++row;
    const QString title = r[kColTitle].trimmed();
    const QString name = r[kColName].trimmed();
    bool ok = false;
    // A width that is blank or not an integer, such as "abc" or "12.5", is saved as 120.
    const int width = r[kColWidth].trimmed().toInt(&ok);
    ojson o = ojson::object();
    // Blank titles and names get the same defaults that reading uses, so row 4 with an empty title
    // is saved as 字段4.
    o["title"] = (title.isEmpty() ? DefaultTitle(row) : title).toStdString();
    o["name"] = (name.isEmpty() ? namePrefix + QString::number(row) : name).toStdString();
    o["visible"] = r[kColVisible] == QLatin1String("1");
    o["width"] = ok ? width : 120;
    o["isheji"] = r[kColIsheji] == QLatin1String("1");
    o["oldname"] = r[kColOldname].toStdString();
    if (withKucun) o["iskucun"] = r[kColKucun] == QLatin1String("1");
    arr.push_back(std::move(o));
  }
  return arr;
}

bool HasEmptyCaption(const FieldGridRows& rows) {
  for (const FieldGridRow& r : rows)
    if (r[kColTitle].trimmed().isEmpty()) return true;
  return false;
}

int MoveRowUp(FieldGridRows& rows, int current) {
  // Row 0 and indices out of range stay where they are. The return value is the row's new index,
  // so the caller can keep the selection on it.
  if (current < 1 || current >= static_cast<int>(rows.size())) return current;
  std::swap(rows[current], rows[current - 1]);
  return current - 1;
}

int MoveRowDown(FieldGridRows& rows, int current) {
  // The last row and indices out of range stay where they are, and current is returned unchanged.
  if (current < 0 || current >= static_cast<int>(rows.size()) - 1) return current;
  std::swap(rows[current], rows[current + 1]);
  return current + 1;
}

bool SaveLineFieldConfig(Db& db, Tsysmain& settings, const FieldGridRows& rows, QString* error) {
  return StoreArray(db, settings, kLineKey, FieldArrayFromRows(rows, LineNamePrefix(), true), error);
}

bool SaveModuleFieldConfig(Db& db, Tsysmain& settings, const QString& module, const FieldGridRows& rows,
                           QString* error) {
  return StoreArray(db, settings, ModuleTitlesKey(module), FieldArrayFromRows(rows, ModuleNamePrefix(), false),
                    error);
}

bool ConfirmAndSaveFieldConfig(Db& db, Tsysmain& settings, const QString& module, const FieldGridRows& lineRows,
                               const FieldGridRows& headerRows) {
  // If the user declines, nothing is saved and the function returns false.
  if (HasEmptyCaption(lineRows) || HasEmptyCaption(headerRows)) {
    if (!prompt().Question(U("存在空的字段标题，系统将自动设置为默认名称，是否继续？"), U("提示"))) return false;
  }
  bool allStored = true;
  QString error;
  // The captions before the change: the template's columns are known by them.
  TFieldConfigArray previous;
  try {
    // This is read before either save, because the saves replace the captions it has to capture.
    previous = TMobPublisher::LoadFieldConfigs(settings.setjson);
  } catch (...) {
    // Unreadable: the columns are then known by the captions as they are now.
  }
  if (!SaveLineFieldConfig(db, settings, lineRows, &error)) {
    allStored = false;
    prompt().Message(U("保存字段配置失败：") + error, U("提示"), Prompt::Icon::Error);
  }
  // The module save runs even if the line save failed. Each failure shows its own message, and the
  // second one overwrites error.
  if (!SaveModuleFieldConfig(db, settings, module, headerRows, &error)) {
    allStored = false;
    prompt().Message(U("保存出库单字段配置失败：") + error, U("提示"), Prompt::Icon::Error);
  }
  try {
    // The sync runs whether or not the saves succeeded, and a failure here does not change the
    // return value.
    TMobPublisher(db, settings, module).SyncTemplateGridColumns(previous);
  } catch (...) {
    // The template follows at the next save; the captions themselves are stored.
  }
  return allStored;
}

}  // namespace fieldcfg
