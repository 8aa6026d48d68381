#pragma once
// Sums of lines over a date range, grouped by columns the user picked and saved as
// named settings. The logic knows nothing of bills or account sets: the table or view,
// its allow-list, the settings object and key, how a changed object is stored, the
// value columns and the side condition are handed in, so every grouped statistic of
// the program runs on this one class.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/sql_allow_list.h"
#include "core/grid/grid_model.h"

class Db;
struct Tsysmain;
using ojson = nlohmann::ordered_json;

namespace stats {

// Writes a changed settings object and makes it the live one; throws, changing
// nothing in memory, when the write fails.
using SettingsStore = std::function<void(Db& db, Tsysmain& settings, ojson changed, int indent)>;

// What one grouped statistic works on.
struct GroupedStatsSource {
  // The settings object holding the array, and how a changed copy of it is stored;
  // left empty: the field configuration in Tsysmain.setjson and its row in jy_sys.
  std::optional<ojson> Tsysmain::*object = nullptr;
  SettingsStore store;
  const char* missingObject = "字段配置不存在";  // the load error when the object is absent
  std::string settingsKey;               // array of settings in the settings object
  std::vector<std::string> captionKeys;  // field arrays whose "title" names a column, in lookup order
  QStringList choiceColumns;             // the columns the setting dialog offers to group by
  bool choicesNeedVisible = false;       // only field entries with "visible" true are offered
  QStringList fixedChoices;              // offered after the fields, in this order
  QString soleChoice;                    // put in front when no field is offered
  int groupWidth = 150;
  // Summed columns and their captions; storeSums writes them as the setting's "sum".
  std::vector<std::pair<std::string, QString>> sums;
  // The summed amount: its cells, export and footer to the fen ("#0.00"); the other
  // sums show their plain figures.
  std::string amountSum;
  bool storeSums = true;
  // Value columns the program fixes: select text (no outside name in it) and the
  // result column's name, which is also its caption. Summed in the footer.
  std::vector<std::pair<std::string, QString>> fixedValues;
  std::string sideColumn;  // with sideValue: only the rows of one side or set; empty: every row
  QString sideValue;
  std::string dateColumn = "f_date";
  QStringList fallbackSearch;  // search columns while the grid shows none
  bool keywordInGroups = false;  // the keyword looks in the group columns only
  // A group column the allow-list refuses is left out and named in GroupQuery::ignored
  // instead of failing the whole statement.
  bool skipRefused = false;
  int deleteIndent = -1;  // how the settings object is written after a deletion
};

// The bill lines of one side over v_kuall: module "ck" or "rk".
GroupedStatsSource BillStatsSource(const QString& module);

// A statement ready to run: its text, the values it binds in order, the grid columns
// of its result.
struct GroupQuery {
  std::string sql;
  std::vector<std::string> params;
  std::vector<GridColumn> columns;
  int groups = 0;       // group columns taken (the first columns)
  QStringList ignored;  // group columns left out (skipRefused)
};

// The column of a group item "column - caption" (the trimmed text before the first
// " - ", or the whole trimmed item) and its caption (after it, or the column).
std::pair<QString, QString> SplitGroupItem(const QString& item);

class GroupedStats {
 public:
  GroupedStats(Db& db, Tsysmain& settings, GroupedStatsSource source, SqlAllowList allow);

  const GroupedStatsSource& Source() const { return source_; }
  Db& Database() const { return db_; }

  // Makes sure the settings array exists. Found: it was there. Created: the key was
  // absent and an empty array now stands under it in memory. Throws when there is no
  // field configuration or the key holds no array.
  enum class Load { Found, Created };
  Load LoadStatisticSettings();

  // The settings array, null when the object or the array is missing.
  const ojson* SettingsArray() const;
  int SettingCount() const;
  // Whether a setting's "title" is exactly title.
  bool HasTitle(const QString& title) const;
  QString SettingTitle(int index) const;
  // Member names of the setting's "group", in order (empty when it has none).
  QStringList SettingGroups(int index) const;

  // "column - caption" for each offered column of the caption arrays, then the fixed
  // choices. Throws when an array holds something other than field entries.
  QStringList GroupChoices() const;
  // Caption of a column: the date groupings' own, else the first field entry naming
  // it, else the name itself.
  QString FieldTitle(const QString& column) const;

  // The grouped sums of items between from and to (both days included), keeping only
  // lines where some search column contains keyword (when it is not blank); without
  // search columns the keyword looks in the result's own columns. "%" and "_" in the
  // keyword are LIKE wildcards; its text is always bound. Group and search columns
  // must pass the allow-list (SqlNameRefused otherwise).
  GroupQuery BuildGroupQuery(const QStringList& items, const QStringList& searchColumns, const QString& keyword,
                             const QDate& from, const QDate& to) const;

  // A new setting object: "title" (as typed), "group" and, with storeSums, "sum". Throws
  // "创建设置对象失败：" with the reason when no usable item is left.
  ojson BuildStatisticSetting(const QString& title, const QStringList& items) const;
  // Replaces the last setting titled title by a new one at the end, stored formatted.
  // The new configuration is built on a copy and takes the place of the live one only
  // after the write committed: a failed store throws and changes nothing.
  void SaveSetting(const QString& title, const QStringList& items);
  // Removes the last setting titled title, stored with deleteIndent; same copy rule. False
  // when no setting has that title (nothing is written).
  bool DeleteSetting(const QString& title);

 private:
  std::optional<ojson>& Object() const { return settings_.*(source_.object); }
  const ojson* Setting(int index) const;
  // The configuration with the settings array replaced by edit(array) applied to a copy.
  template <class Edit>
  bool ChangeSettings(Edit&& edit, int indent);

  Db& db_;
  Tsysmain& settings_;
  GroupedStatsSource source_;
  SqlAllowList allow_;
};

}  // namespace stats
