/*
 * Converts the open account set's "jzbtitles" settings array into six-string grid rows and back,
 * and stores the result. LoadFieldRows reads the settings into rows, and MoveFieldRow reorders
 * them while the grid edits them. SaveLedgerFieldConfig turns the rows back into JSON through
 * BuildEntryTitles, writes that JSON into the set's jy_fenlei row, and only then replaces the
 * settings held in memory.
 */
#include "ledger/fieldcfg/entry_field_config.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <utility>

#include "core/data/db.h"
#include "ledger/entries/entry_logic.h"

namespace ledger {

std::vector<FieldRow> LoadFieldRows(const Tsysmain& s) {
  std::vector<FieldRow> rows;
  // Without loaded settings there is nothing to edit, so the grid gets no rows at all.
  if (!s.jzbset) return rows;
  if (!HasEntryTitles(s)) {
    // The 14 rows are all blank, so each has an empty fixed label; saving them untouched through
    // BuildEntryTitles yields an empty array.
    rows.resize(14);
    return rows;
  }
  // Each element becomes one row. A non-object element still yields a row with empty text, shown
  // "1", width 120 and not summed, because both lambdas fall back on those values.
  for (const ojson& e : (*s.jzbset)["jzbtitles"]) {
    FieldRow r;
    auto text = [&](const char* key) {
      return e.is_object() && e.contains(key) && e[key].is_string() ? QString::fromStdString(e[key].get<std::string>())
                                                                    : QString();
    };
    // A missing key gives the caller's default. A key that is present but not boolean gives false,
    // so a "visible" stored as a number reads as hidden.
    auto flag = [&](const char* key, bool absent) {
      if (!e.is_object() || !e.contains(key)) return absent;
      return e[key].is_boolean() && e[key].get<bool>();
    };
    int width = 120;
    if (e.is_object() && e.contains("width") && e["width"].is_number()) width = e["width"].get<int>();
    r[0] = text("oldname");
    r[1] = text("title");
    r[2] = flag("visible", true) ? QStringLiteral("1") : QStringLiteral("0");
    r[3] = QString::number(width);
    r[4] = flag("isheji", false) ? QStringLiteral("1") : QStringLiteral("0");
    r[5] = text("name");
    rows.push_back(r);
  }
  return rows;
}

ojson BuildEntryTitles(const std::vector<FieldRow>& rows) {
  ojson arr = ojson::array();
  for (size_t k = 0; k < rows.size(); ++k) {
    const FieldRow& r = rows[k];
    const int i = int(k) + 1;
    // Dropped rows still count toward i, so default names follow grid position: a kept row at
    // position 3 with an empty caption becomes "字段3" even when rows 1 and 2 were dropped.
    if (r[0].trimmed().isEmpty()) continue;
    const QString title = r[1].trimmed();
    const QString name = r[5].trimmed();
    bool ok = false;
    // toInt fails for "", "abc" or "12.5", and such widths are stored as 120.
    const int width = r[3].trimmed().toInt(&ok);
    ojson e = ojson::object();
    e["title"] = (title.isEmpty() ? QStringLiteral("字段%1").arg(i) : title).toStdString();
    e["name"] = (name.isEmpty() ? QStringLiteral("f_txt%1").arg(i) : name).toStdString();
    e["visible"] = r[2] == QLatin1String("1");
    e["width"] = ok ? width : 120;
    e["isheji"] = r[4] == QLatin1String("1");
    // The fixed label is stored untrimmed, although the emptiness test above used the trimmed
    // text.
    e["oldname"] = r[0].toStdString();
    arr.push_back(std::move(e));
  }
  return arr;
}

void SaveLedgerFieldConfig(Db& db, Tsysmain& s, const std::vector<FieldRow>& rows) {
  // Work on a copy: the settings in memory change only once the row holds them, so a
  // failed save leaves the open set exactly as it was.
  ojson next = s.jzbset && s.jzbset->is_object() ? *s.jzbset : ojson::object();
  next.erase("jzbtitles");
  next["jzbtitles"] = BuildEntryTitles(rows);
  SQLite::Statement st(db.raw(),
                       "UPDATE jy_fenlei SET f_jzbset = :jzbjson WHERE fname=:fname and ftype='f_zhangtao'");
  st.bind(":jzbjson", next.dump());
  st.bind(":fname", s.zhangtao.toStdString());
  // The affected row count is not read, so when no jy_fenlei row matches the set's name the update
  // changes nothing and memory is still replaced.
  st.exec();
  s.jzbset = std::move(next);
}

bool MoveFieldRow(std::vector<FieldRow>& rows, int row, int delta) {
  const int to = row + delta;
  // Both the source and the target must lie inside the vector; for example, row 0 with delta -1
  // gives to = -1 and returns false. delta is not limited to ±1: any in-range target is swapped
  // with the row, not shifted.
  if (row < 0 || row >= int(rows.size()) || to < 0 || to >= int(rows.size())) return false;
  std::swap(rows[size_t(row)], rows[size_t(to)]);
  return true;
}

}  // namespace ledger
