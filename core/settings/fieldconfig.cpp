/*
 * Reads field configuration entries from the settings JSON into TFieldConfig values, with a
 * default for each key; writes one entry back in the caption dialog's key order; and stores a
 * changed configuration in jy_sys. The small readers fall back to the default on a wrong type
 * instead of throwing, so a configuration with odd values still gives a usable list.
 */
#include "core/settings/fieldconfig.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data/db.h"
#include "core/settings/settings_array.h"
#include "core/settings/tsysmain.h"

namespace {
QString Str(const ojson& o, const char* key, const QString& def) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return def;
  return QString::fromStdString(it->get<std::string>());
}
bool Bool(const ojson& o, const char* key, bool def) {
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (it->is_boolean()) return it->get<bool>();
  // Integers count as booleans, with 0 as false and any other value as true; a string such as
  // "true" gives the default.
  if (it->is_number_integer()) return it->get<long long>() != 0;
  return def;
}
int Int(const ojson& o, const char* key, int def) {
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (it->is_number_integer()) {
    const long long v = it->get<long long>();
    // Values outside 0..100000 give the default, so a width of -5 or 200000 gives 120; a float is
    // truncated, so 80.9 gives 80.
    return v < 0 || v > 100000 ? def : static_cast<int>(v);
  }
  if (it->is_number_float()) {
    const double v = it->get<double>();
    return v < 0 || v > 100000 ? def : static_cast<int>(v);
  }
  if (it->is_string()) {
    bool ok = false;
    const int v = QString::fromStdString(it->get<std::string>()).trimmed().toInt(&ok);
    // Strings are parsed after trimming, so " 90 " gives 90; unlike the numeric cases, no upper
    // bound is applied here.
    return ok && v >= 0 ? v : def;
  }
  return def;
}
}  // namespace

TFieldConfigArray ReadFieldConfig(const ojson& setjson, const std::string& key, const QString& namePrefix) {
  TFieldConfigArray out;
  const ojson* array = FindSettingsArray(setjson, key);
  if (!array) return out;
  int row = 0;
  for (const auto& e : *array) {
    // row counts every element, objects or not, so defaults follow position: after a first element
    // that is not an object, the next entry defaults to 字段2 and s_txt2.
    ++row;
    if (!e.is_object()) continue;
    TFieldConfig f;
    f.title = Str(e, "title", QStringLiteral("字段%1").arg(row));
    f.name = Str(e, "name", namePrefix + QString::number(row));
    f.visible = Bool(e, "visible", true);
    f.width = Int(e, "width", 120);
    f.isheji = Bool(e, "isheji", false);
    f.oldname = Str(e, "oldname", QString());
    f.iskucun = Bool(e, "iskucun", false);
    out.push_back(std::move(f));
  }
  return out;
}

TFieldConfigArray ReadFieldConfig(const std::optional<ojson>& setjson, const std::string& key,
                                  const QString& namePrefix) {
  return setjson ? ReadFieldConfig(*setjson, key, namePrefix) : TFieldConfigArray{};
}

ojson FieldConfigToJson(const TFieldConfig& f, bool withKucun) {
  ojson o = ojson::object();
  o["title"] = f.title.toStdString();
  o["name"] = f.name.toStdString();
  o["visible"] = f.visible;
  o["width"] = f.width;
  o["isheji"] = f.isheji;
  o["oldname"] = f.oldname.toStdString();
  if (withKucun) o["iskucun"] = f.iskucun;
  return o;
}

QString LikeEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    // The backslash itself is escaped too, because it is the escape character: a_b% becomes
    // a\_b\%.
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

void StoreFieldConfig(Db& db, Tsysmain& settings, ojson changed, int indent) {
  // error_handler_t::replace puts replacement characters in place of invalid UTF-8 instead of
  // letting dump throw.
  const std::string text = changed.dump(indent, ' ', false, ojson::error_handler_t::replace);
  TxGuard tx(db);
  SQLite::Statement q(db.raw(), "UPDATE jy_sys SET s_setjson = :setjson WHERE s_id = 1");
  q.bind(":setjson", text);
  q.exec();
  tx.Commit();
  settings.setjson = std::move(changed);
}
