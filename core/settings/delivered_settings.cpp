/*
 * Runs the schema script carried in the build once per process against an in-memory SQLite
 * database, keeps the text columns of jy_sys row 1, and serves them as the delivered settings,
 * either raw or parsed. The shape checks decide whether a stored field configuration or print
 * template can be used or must give way to these texts.
 */
#include "core/settings/delivered_settings.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>
#include <stdexcept>

#include "common/json_guard.h"

extern const unsigned char kDeliveredSchemaSql[];
extern const std::size_t kDeliveredSchemaSqlSize;

namespace {

// Every text column of the settings row of a database built from the script in memory.
std::map<std::string, std::string> BuildDeliveredRow() {
  // The script builds its database in memory only; nothing is written to disk.
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(std::string(DeliveredSchemaSql()));
  SQLite::Statement q(db, "SELECT * FROM jy_sys WHERE s_id = 1");
  if (!q.executeStep()) throw std::runtime_error("the schema script holds no settings row");
  std::map<std::string, std::string> row;
  for (int i = 0; i < q.getColumnCount(); ++i) {
    const SQLite::Column c = q.getColumn(i);
    // Columns that are not text (integers, NULL) are left out, so asking for one of them gives the
    // empty text.
    if (c.isText()) row[q.getColumnName(i)] = c.getString();
  }
  return row;
}

const std::map<std::string, std::string>& DeliveredRow() {
  // Built on first use; if the script throws, the static stays uninitialised and the next call
  // tries again.
  static const std::map<std::string, std::string> row = BuildDeliveredRow();
  return row;
}

bool ArrayOfObjects(const ojson& o, const char* key, bool required) {
  auto it = o.find(key);
  if (it == o.end()) return !required;
  if (!it->is_array()) return false;
  // A required key must hold a non-empty array of objects; an optional key may be absent or an
  // empty array, so "tongjick": [] passes but "stitles": [] fails.
  if (required && it->empty()) return false;
  for (const auto& e : *it)
    if (!e.is_object()) return false;
  return true;
}

}  // namespace

std::string_view DeliveredSchemaSql() {
  return {reinterpret_cast<const char*>(kDeliveredSchemaSql), kDeliveredSchemaSqlSize};
}

const std::string& DeliveredSettingsText(const std::string& column) {
  // The result is returned by reference, so the not-found case needs a static that outlives the
  // call.
  static const std::string none;
  const auto& row = DeliveredRow();
  auto it = row.find(column);
  return it == row.end() ? none : it->second;
}

std::optional<ojson> DeliveredSettings(const std::string& column) {
  const std::string& text = DeliveredSettingsText(column);
  if (text.empty()) return std::nullopt;
  return common::ParseGuardedJson(text);
}

bool FieldConfigShapeOk(const ojson& s) {
  if (!s.is_object()) return false;
  // The caption dialog hides fields but never removes them: an empty list of fields
  // is no configuration anyone saved on purpose, and leaves a list without columns.
  for (const char* key : {"stitles", "cktitles", "rktitles"})
    if (!ArrayOfObjects(s, key, true)) return false;
  for (const char* key : {"tongjick", "tongjirk"})
    if (!ArrayOfObjects(s, key, false)) return false;
  return true;
}

bool TemplateShapeOk(const ojson& mob) { return mob.is_object() && mob.contains("v_module"); }
