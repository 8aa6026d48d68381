#pragma once
// Sums of lines over a date range, grouped by columns the user picked and saved as
// named settings in the field configuration. The logic knows nothing of bills: the
// table or view, its allow-list, the settings key and the side condition are handed
// in, so every grouped statistic of the program runs on this one class.
#include <QDate>
#include <QString>
#include <QStringList>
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

// What one grouped statistic works on.
struct GroupedStatsSource {
  std::string settingsKey;               // array of settings in the field configuration
  std::vector<std::string> captionKeys;  // field arrays whose "title" names a column, in lookup order
  QStringList choiceColumns;             // the columns the setting dialog offers to group by
  // Summed columns and their captions; storeSums writes them as the setting's "sum".
  std::vector<std::pair<std::string, QString>> sums;
  bool storeSums = true;
  std::string sideColumn;  // with sideValue: only the rows of one side; empty: every row
  QString sideValue;
  std::string dateColumn = "f_date";
  QStringList fallbackSearch;  // search columns while the grid shows none
};

// The bill lines of one side over v_kuall: module "ck" or "rk".
GroupedStatsSource BillStatsSource(const QString& module);

// A statement ready to run: its text, the values it binds in order, the grid columns
// of its result.
struct GroupQuery {
  std::string sql;
  std::vector<std::string> params;
  std::vector<GridColumn> columns;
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

  int SettingCount() const;
  QString SettingTitle(int index) const;
  // Member names of the setting's "group", in order (empty when it has none).
  QStringList SettingGroups(int index) const;

  // "column - caption" for each allowed column of the caption arrays, then the two
  // date groupings. Throws when an array holds something other than field entries.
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

  // A new setting object: "title" (as typed), "group", "sum". Throws
  // "创建设置对象失败：" with the reason when no usable item is left.
  ojson BuildStatisticSetting(const QString& title, const QStringList& items) const;
  // Replaces the last setting titled title by a new one at the end, stored formatted.
  // The new configuration is built on a copy and takes the place of the live one only
  // after the write committed: a failed store throws and changes nothing.
  void SaveSetting(const QString& title, const QStringList& items);
  // Removes the last setting titled title, stored compact; same copy rule. False
  // when no setting has that title (nothing is written).
  bool DeleteSetting(const QString& title);

 private:
  const ojson* SettingsArray() const;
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
