/*
 * Turns saved group choices into one parameterised SQLite statement and keeps the named settings
 * those choices are saved as. GroupedStats reads a settings object through a member pointer taken
 * from the source, and the settings array lives under source_.settingsKey in that object.
 * LoadStatisticSettings makes sure the array exists. GroupChoices and FieldTitle read the caption
 * arrays. BuildGroupQuery passes group, sum and search columns through allow_ before they reach
 * the SQL text. SaveSetting and DeleteSetting edit a copy through ChangeSettings and hand it to
 * source_.store, so the live object changes only through that store. BillStatsSource fills in the
 * source for the two bill sides.
 */
#include "bills/stats/grouped_stats.h"

#include "common/datefmt.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <stdexcept>

#include "core/settings/fieldconfig.h"
#include "core/data/db.h"
#include "core/helpers/u8.h"
#include "core/settings/settings_array.h"
#include "core/settings/tsysmain.h"

namespace stats {

namespace {

// Captions of the month and year groupings, which FieldTitle checks before any field array.
const char* const kMonthCaption = "年月";
const char* const kYearCaption = "年度";

// Returns the exception rather than throwing it, so call sites read "throw Error(...)".
std::runtime_error Error(const char* text) { return std::runtime_error(text); }

// An empty QString when the key is missing or holds a non-string, so a numeric "title" reads as
// empty.
QString JsonText(const ojson& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

GroupedStatsSource BillStatsSource(const QString& module) {
  // Any module other than "rk" gets the outbound keys and the side value "ck".
  const bool inbound = module == QLatin1String("rk");
  GroupedStatsSource s;
  s.settingsKey = inbound ? "tongjirk" : "tongjick";
  s.captionKeys = {inbound ? "rktitles" : "cktitles", "stitles"};
  // Offers f_txt1..f_txt11, f_com, f_date, s_txt1..s_txt12 and s_spname, 26 columns in all; a
  // column is offered only if a caption array names it.
  for (int i = 1; i <= 11; ++i) s.choiceColumns << QStringLiteral("f_txt%1").arg(i);
  s.choiceColumns << QStringLiteral("f_com") << QStringLiteral("f_date");
  for (int i = 1; i <= 12; ++i) s.choiceColumns << QStringLiteral("s_txt%1").arg(i);
  s.choiceColumns << QStringLiteral("s_spname");
  // The month and year keys form the column part of these items, so SplitGroupItem yields the keys
  // that FieldTitle gives their own captions.
  s.fixedChoices = {QString::fromLatin1(kMonthOfDate) + U(" - 按月分组"), QString::fromLatin1(kYearOfDate) + U(" - 按年分组")};
  s.sums = {{"s_number", U("数量")}, {"s_money", U("金额")}};
  // s_money is shown to the fen and s_number as its plain figure (see BuildGroupQuery).
  s.amountSum = "s_money";
  s.sideColumn = "f_type";
  s.sideValue = inbound ? QStringLiteral("rk") : QStringLiteral("ck");
  s.fallbackSearch = {U("f_date - 日期"), U("f_com - 客户")};
  // The inbound side searches four more columns when the grid shows none.
  if (inbound)
    s.fallbackSearch << U("s_number - 商品数量") << U("s_money - 数量") << U("f_money - 金额")
                     << U("s_spname - 商品名称");
  return s;
}

std::pair<QString, QString> SplitGroupItem(const QString& item) {
  const QString t = item.trimmed();
  const int sep = t.indexOf(QLatin1String(" - "));
  // Without a separator the whole trimmed text is both column and caption, e.g. "f_com" gives
  // {"f_com", "f_com"}.
  if (sep < 0) return {t, t};
  // Splits at the first " - " and skips its three characters: "a - b - c" gives {"a", "b - c"}.
  return {t.left(sep).trimmed(), t.mid(sep + 3).trimmed()};
}

GroupedStats::GroupedStats(Db& db, Tsysmain& settings, GroupedStatsSource source, SqlAllowList allow)
    : db_(db), settings_(settings), source_(std::move(source)), allow_(std::move(allow)) {
  // Defaults for a source that leaves these empty: the field configuration and its store.
  if (!source_.object) source_.object = &Tsysmain::setjson;
  if (!source_.store) source_.store = StoreFieldConfig;
}

GroupedStats::Load GroupedStats::LoadStatisticSettings() {
  // Checked before the key is touched, so a missing object throws rather than being created.
  if (!Object() || !Object()->is_object()) throw Error(source_.missingObject);
  if (!Object()->contains(source_.settingsKey)) {
    (*Object())[source_.settingsKey] = ojson::array();
    return Load::Created;
  }
  ::SettingsArray(Object(), source_.settingsKey, "统计设置不是数组");
  return Load::Found;
}

const ojson* GroupedStats::SettingsArray() const {
  return FindSettingsArray(Object(), source_.settingsKey);
}

const ojson* GroupedStats::Setting(int index) const {
  const ojson* arr = SettingsArray();
  // Out-of-range indexes and non-object entries give null, so the accessors that use this return
  // empty values.
  if (!arr || index < 0 || index >= static_cast<int>(arr->size())) return nullptr;
  const ojson& s = (*arr)[static_cast<size_t>(index)];
  return s.is_object() ? &s : nullptr;
}

int GroupedStats::SettingCount() const {
  const ojson* arr = SettingsArray();
  return arr ? static_cast<int>(arr->size()) : 0;
}

bool GroupedStats::HasTitle(const QString& title) const {
  // Exact comparison without trimming, so " a" and "a" are different titles.
  const int n = SettingCount();
  for (int i = 0; i < n; ++i)
    if (Setting(i) && SettingTitle(i) == title) return true;
  return false;
}

QString GroupedStats::SettingTitle(int index) const {
  const ojson* s = Setting(index);
  return s ? JsonText(*s, "title") : QString();
}

QStringList GroupedStats::SettingGroups(int index) const {
  QStringList groups;
  const ojson* s = Setting(index);
  if (!s) return groups;
  auto it = s->find("group");
  if (it == s->end() || !it->is_object()) return groups;
  // ordered_json keeps insertion order, so the groups come back in saved order, and that order is
  // the column and GROUP BY order of the query.
  for (auto m = it->begin(); m != it->end(); ++m) groups << QString::fromStdString(m.key());
  return groups;
}

QStringList GroupedStats::GroupChoices() const {
  QStringList choices;
  if (Object() && Object()->is_object()) {
    for (const std::string& key : source_.captionKeys) {
      const ojson* arr = FindSettingsArray(Object(), key);
      if (!arr) continue;
      for (const ojson& e : *arr) {
        // A non-object entry fails the whole list, while entries without a name or outside
        // choiceColumns are skipped quietly.
        if (!e.is_object()) throw Error("字段配置的条目不是对象");
        const QString name = JsonText(e, "name");
        if (name.isEmpty() || !source_.choiceColumns.contains(name)) continue;
        if (source_.choicesNeedVisible) {
          auto visible = e.find("visible");
          if (visible == e.end() || !visible->is_boolean() || !visible->get<bool>()) continue;
        }
        const QString title = JsonText(e, "title");
        // A field with an empty title repeats its name, e.g. "f_com - f_com".
        choices << name + QStringLiteral(" - ") + (title.isEmpty() ? name : title);
      }
    }
  }
  // soleChoice appears only when no field is offered; the fixed choices are added in either case.
  if (choices.isEmpty() && !source_.soleChoice.isEmpty()) choices << source_.soleChoice;
  choices << source_.fixedChoices;
  return choices;
}

QString GroupedStats::FieldTitle(const QString& column) const {
  if (column == QLatin1String(kMonthOfDate)) return U(kMonthCaption);
  if (column == QLatin1String(kYearOfDate)) return U(kYearCaption);
  // The date column gets the fixed caption even when a field entry gives it another title.
  if (column == QString::fromStdString(source_.dateColumn)) return U("日期");
  if (Object() && Object()->is_object()) {
    const std::string name = column.toStdString();
    for (const std::string& key : source_.captionKeys) {
      const ojson* arr = FindSettingsArray(Object(), key);
      if (!arr) continue;
      for (const ojson& e : *arr)
        if (e.is_object() && JsonText(e, "name") == column) {
          const QString title = JsonText(e, "title");
          if (!title.isEmpty()) return title;
        }
    }
  }
  return column;
}

GroupQuery GroupedStats::BuildGroupQuery(const QStringList& items, const QStringList& searchColumns,
                                         const QString& keyword, const QDate& from, const QDate& to) const {
  const QString refused = U("统计设置中的列不能用于查询：");
  GroupQuery q;
  std::vector<std::string> groups;
  for (const QString& item : items) {
    const QString column = SplitGroupItem(item).first;
    // Items with a blank column part, such as " - x", are dropped without notice.
    if (column.isEmpty()) continue;
    // Without skipRefused, Quoted below throws for a refused column and the whole query fails.
    if (source_.skipRefused && !allow_.Allows(column)) {
      q.ignored << column;
      continue;
    }
    groups.push_back(allow_.Quoted(column, refused));
    // groups and q.columns grow together, so groups[i] and q.columns[i] stay paired; the select
    // loop relies on this.
    q.columns.push_back({column, FieldTitle(column), source_.groupWidth, true, false});
  }
  q.groups = static_cast<int>(groups.size());

  std::string select;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (!select.empty()) select += ", ";
    // The result column is named by the key itself, which is what the grid column shows.
    select += groups[i] + " AS " + QuoteIdent(q.columns[i].field.toStdString());
  }
  // Sum columns come after the group columns in both the select list and q.columns, so grid
  // columns match result columns by position.
  for (const auto& [column, caption] : source_.sums) {
    const std::string quoted = allow_.Quoted(QString::fromStdString(column), refused);
    if (!select.empty()) select += ", ";
    // Added exactly as the decimal texts they are stored as: a binary SUM() shows noise
    // ("1000.00000000016") and can tip the money rule by a fen. The amount is shown as
    // money, a quantity as the figure it is.
    select += "decimal_sum(" + quoted + ") AS " + QuoteIdent(column);
    q.columns.push_back({QString::fromStdString(column), FieldTitle(QString::fromStdString(column)), 130, true, true});
    if (column == source_.amountSum)
      q.columns.back().twoDecimals = true;
    else
      q.columns.back().sumPlain = true;
  }
  // The select text is inserted as given, without the allow-list.
  for (const auto& [text, name] : source_.fixedValues) {
    if (!select.empty()) select += ", ";
    select += text + " AS " + QuoteIdent(name.toStdString());
    q.columns.push_back({name, name, 130, true, true});
    q.columns.back().twoDecimals = true;
  }

  // Something always follows " WHERE ": the side condition or the date condition.
  q.sql = "SELECT " + select + " FROM " + QuoteIdent(allow_.Table()) + " WHERE ";
  if (!source_.sideColumn.empty()) {
    q.sql += QuoteIdent(source_.sideColumn) + " = ? AND ";
    // The order of params is the order of the "?" marks: side value, from, to, then one pattern
    // per search condition. Callers bind by position.
    q.params.push_back(source_.sideValue.toStdString());
  }
  // A half-open range: a date stored with a time of day still falls in its day, and
  // the date index serves the comparison.
  const std::string date = QuoteIdent(source_.dateColumn);
  q.sql += date + " >= ? AND " + date + " < ?";
  q.params.push_back(from.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  // The exclusive upper bound that keeps the whole of the `to` day inside the range.
  q.params.push_back(common::EndOfRangeBound(to).toStdString());

  if (!keyword.trimmed().isEmpty()) {
    // The keyword looks in the columns the result shows, compared line by line before
    // grouping, unless the caller names others.
    QStringList search = searchColumns;
    if (search.isEmpty())
      for (int i = 0; i < static_cast<int>(q.columns.size()); ++i)
        if (i < q.groups || !source_.keywordInGroups) search << q.columns[static_cast<size_t>(i)].field;
    // Reached when the result has no columns at all, i.e. no group was taken and the source has no
    // sums or fixed values.
    if (search.isEmpty()) search = source_.fallbackSearch;
    std::string conditions;
    for (const QString& entry : search) {
      const QString column = SplitGroupItem(entry).first;
      if (column.isEmpty()) continue;
      if (!conditions.empty()) conditions += " OR ";
      conditions += allow_.Quoted(column, refused) + " LIKE ?";
      // Each condition binds its own copy of the pattern; the keyword is not escaped.
      q.params.push_back((QLatin1Char('%') + keyword + QLatin1Char('%')).toStdString());
    }
    // Parentheses keep the ORs inside the AND chain of side and date.
    if (!conditions.empty()) q.sql += " AND (" + conditions + ")";
  }
  // Without group columns there is no GROUP BY, and the sums cover the whole range as a single
  // row.
  if (!groups.empty()) {
    std::string list;
    for (const std::string& g : groups) list += (list.empty() ? "" : ", ") + g;
    // The rows are sorted by the first group column only.
    q.sql += " GROUP BY " + list + " ORDER BY " + groups.front();
  }
  return q;
}

ojson GroupedStats::BuildStatisticSetting(const QString& title, const QStringList& items) const {
  try {
    if (title.trimmed().isEmpty()) throw Error("设置名称不能为空");
    if (items.isEmpty()) throw Error("必须至少包含一个分组字段");
    ojson group = ojson::object();
    for (const QString& item : items) {
      const auto [column, caption] = SplitGroupItem(item);
      // A column named twice keeps its first place and takes the later caption.
      if (!column.isEmpty()) group[column.toStdString()] = caption.toStdString();
    }
    // Every item had a blank column part.
    if (group.empty()) throw Error("没有有效的分组字段被添加到设置中");
    ojson setting = ojson::object();
    setting["title"] = title.toStdString();
    setting["group"] = std::move(group);
    if (source_.storeSums) {
      ojson sum = ojson::object();
      for (const auto& [column, caption] : source_.sums) sum[column] = caption.toStdString();
      setting["sum"] = std::move(sum);
    }
    return setting;
  } catch (const std::exception& e) {
    // Every failure, including the checks above, comes out with the same prefix and its reason.
    throw std::runtime_error(std::string("创建设置对象失败：") + e.what());
  }
}

namespace {

// Index of the last setting whose title is exactly title; -1 when none.
int LastTitled(const ojson& arr, const std::string& title) {
  // Searches from the end, so with duplicate titles the earlier ones are left alone.
  for (int i = static_cast<int>(arr.size()) - 1; i >= 0; --i) {
    const ojson& s = arr[static_cast<size_t>(i)];
    if (s.is_object()) {
      auto t = s.find("title");
      if (t != s.end() && t->is_string() && t->get<std::string>() == title) return i;
    }
  }
  return -1;
}

}  // namespace

template <class Edit>
bool GroupedStats::ChangeSettings(Edit&& edit, int indent) {
  // Works on a copy; a missing object starts from an empty one, and the live object is left as it
  // is.
  ojson changed = Object() ? *Object() : ojson::object();
  if (!changed.is_object()) throw Error("字段配置不是对象");
  // operator[] creates an absent key as null; the next line turns it into an array.
  ojson& arr = changed[source_.settingsKey];
  if (arr.is_null()) arr = ojson::array();
  ::SettingsArray(&changed, source_.settingsKey, "统计设置不是数组");
  // When edit declines, nothing is stored and the caller gets false.
  if (!edit(arr)) return false;
  // The store owns the changed copy, and per its contract it makes the copy live only after the
  // write succeeds.
  source_.store(db_, settings_, std::move(changed), indent);
  return true;
}

void GroupedStats::SaveSetting(const QString& title, const QStringList& items) {
  ojson setting = BuildStatisticSetting(title, items);
  const std::string t = title.toStdString();
  // Saved with indent 2.
  ChangeSettings(
      [&](ojson& arr) {
        const int old = LastTitled(arr, t);
        // An edited setting leaves its old place and goes to the end, so its tab moves to the end
        // of the strip.
        if (old >= 0) arr.erase(arr.begin() + old);
        arr.push_back(std::move(setting));
        return true;
      },
      2);
}

bool GroupedStats::DeleteSetting(const QString& title) {
  const std::string t = title.toStdString();
  return ChangeSettings(
      [&](ojson& arr) {
        const int old = LastTitled(arr, t);
        // No setting has this title: ChangeSettings writes nothing.
        if (old < 0) return false;
        arr.erase(arr.begin() + old);
        return true;
      },
      source_.deleteIndent);
}

}  // namespace stats
