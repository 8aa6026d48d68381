#pragma once
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

using ojson = nlohmann::ordered_json;

class Db;
struct Tsysmain;

// One configured field: caption, column, shown, width, summed, fixed label and (line
// fields only) whether it groups the stock statistics.
struct TFieldConfig {
  QString title;
  QString name;
  bool visible = true;
  int width = 120;
  bool isheji = false;
  QString oldname;
  bool iskucun = false;
};
using TFieldConfigArray = std::vector<TFieldConfig>;

// The entries under key ("stitles", "cktitles", "rktitles", "jzbtitles", ...), with
// the defaults for absent keys: title "字段" + row, name namePrefix + row, visible
// true, width 120. A missing key, a value that is not an array or entries that are
// not objects give what could be read (never throws).
TFieldConfigArray ReadFieldConfig(const std::optional<ojson>& setjson, const std::string& key,
                                  const QString& namePrefix = QStringLiteral("s_txt"));
TFieldConfigArray ReadFieldConfig(const ojson& setjson, const std::string& key,
                                  const QString& namePrefix = QStringLiteral("s_txt"));
// One entry as the caption dialog writes it (keys in their fixed order).
ojson FieldConfigToJson(const TFieldConfig& f, bool withKucun);

// Escapes \, % and _ for a LIKE ... ESCAPE '\' pattern that must match literally.
QString LikeEscape(const QString& text);

// Writes changed as the field configuration (`jy_sys.s_setjson`, indent as in
// ojson::dump) in one transaction and only then puts it in settings, so a failed
// write leaves memory as it was. Throws on failure.
void StoreFieldConfig(Db& db, Tsysmain& settings, ojson changed, int indent);
