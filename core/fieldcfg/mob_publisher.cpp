/*
 * Rebuilds the table of a side's print template from the line-field configuration and stores it.
 * SyncTemplateGridColumns drives the flow: LoadFieldConfigs reads the "stitles" entries, and
 * LoadModuleTemplateGrid reads the old table through ReadTemplateGridFrom. FieldKeyOf then ties
 * each old column to a field name, the new columns are built, FitWidths sizes them and the sum
 * column is chosen. WriteTemplateGrid edits a copy, updates jy_sys, and only then replaces the
 * template held in the shared Tsysmain. Template and TemplateColumn map the codes "ck"/"rk" to the
 * settings member and to the database column.
 */
#include "core/fieldcfg/mob_publisher.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "common/json_guard.h"
#include "common/template_keys.h"
#include "core/data/db.h"
#include "core/settings/settings_array.h"
#include "core/settings/tsysmain.h"

namespace {

// Integer settings as the template's own reader takes them: whole numbers as they
// are, fractions cut, flags 0/1, anything else the default.
int IntOf(const ojson& o, const char* key, int def) {
  // Example: 3.7 gives 3, -2.9 gives -2, true gives 1, and the string "5" gives def.
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (it->is_number_integer()) {
    const long long v = it->get<long long>();
    // Clamping keeps a 64-bit value from wrapping, e.g. 5000000000 becomes INT_MAX.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  }
  if (it->is_number_float()) {
    const double v = std::trunc(it->get<double>());
    // NaN and infinities stay non-finite after trunc and fall back to def.
    if (!std::isfinite(v)) return def;
    return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
  }
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  return def;
}

// A value of another JSON type gives def rather than making get throw.
std::string StrOf(const ojson& o, const char* key, const std::string& def) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return def;
  return it->get<std::string>();
}

QString QStrOf(const ojson& o, const char* key) { return QString::fromStdString(StrOf(o, key, {})); }

// Only a JSON true counts; 1 or "true" read as false.
bool BoolOf(const ojson& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Items that are not objects read as type 0.
int ItemType(const ojson& item) { return item.is_object() ? IntOf(item, tplkey::v_itemtype, 0) : 0; }

// First table item of a template, or null.
template <class J>
auto FirstTableItem(J& templ) -> decltype(&templ) {
  if (!templ.is_object()) return nullptr;
  auto items = templ.find(tplkey::qalpr_item);
  if (items == templ.end() || !items->is_array()) return nullptr;
  for (auto& item : *items)
    if (ItemType(item) == tpldef::kTableItemType) return &item;
  return nullptr;
}

}  // namespace

TMobPublisher::TMobPublisher(Db& db, Tsysmain& settings, QString module)
    : db_(db), settings_(settings), module_(std::move(module)) {}

const char* TMobPublisher::TemplateColumn(const QString& module) {
  if (module == QLatin1String("ck")) return "s_mobck";
  if (module == QLatin1String("rk")) return "s_mobrk";
  return nullptr;
}

// Points into settings_, so assigning through it replaces the template in memory.
std::optional<ojson>* TMobPublisher::Template(const QString& module) {
  if (module == QLatin1String("ck")) return &settings_.mobck;
  if (module == QLatin1String("rk")) return &settings_.mobrk;
  return nullptr;
}

TFieldConfigArray TMobPublisher::LoadFieldConfigs(const std::optional<ojson>& setjson) {
  TFieldConfigArray out;
  if (!setjson) return out;
  if (!setjson->is_object()) throw std::runtime_error("字段配置不是 JSON 对象");
  for (const auto& e : SettingsArray(setjson, "stitles", "字段配置中没有明细字段（stitles）")) {
    TFieldConfig f;
    // The defaults are set before the object check, so an entry that is not an object still yields
    // a hidden row of width 180 and later rows keep their positions.
    f.visible = false;
    f.width = 180;
    if (e.is_object()) {
      f.title = QStrOf(e, "title");
      f.name = QStrOf(e, "name");
      f.visible = BoolOf(e, "visible");
      // Only a numeric width is read; a string such as "120" leaves 180.
      f.width = e.contains("width") && e["width"].is_number() ? IntOf(e, "width", 180) : 180;
      f.isheji = BoolOf(e, "isheji");
      f.oldname = QStrOf(e, "oldname");
      f.iskucun = BoolOf(e, "iskucun");
    }
    out.push_back(std::move(f));
  }
  return out;
}

void TMobPublisher::ReadTemplateGrid(const std::string& templateText, TSubTableConfig& cfg) {
  cfg = TSubTableConfig{};
  ReadTemplateGridFrom(common::ParseGuardedJson(templateText), cfg);
}

void TMobPublisher::ReadTemplateGridFrom(const ojson& templ, TSubTableConfig& cfg) {
  // Resetting first means a template without a table item leaves no stale values behind.
  cfg = TSubTableConfig{};
  const ojson* item = FirstTableItem(templ);
  if (!item) return;
  cfg.v_gridTable = StrOf(*item, tplkey::v_gridTable, "");
  cfg.v_gridRowCount = IntOf(*item, tplkey::v_gridRowCount, tpldef::kGridRowCount);
  cfg.v_gridColCount = IntOf(*item, tplkey::v_gridColCount, tpldef::kGridColCount);
  cfg.v_gridShowHead = IntOf(*item, tplkey::v_gridShowHead, tpldef::kGridShowHead);
  cfg.v_gridHeadFont = StrOf(*item, tplkey::v_gridHeadFont, tpldef::kGridHeadFont);
  cfg.v_gridFullnull = IntOf(*item, tplkey::v_gridFullnull, tpldef::kGridFullnull);
  cfg.v_gridShowSum = IntOf(*item, tplkey::v_gridShowSum, tpldef::kGridShowSum);
  cfg.v_gridSumText = StrOf(*item, tplkey::v_gridSumText, tpldef::kGridSumText);
  cfg.v_gridShowTotal = IntOf(*item, tplkey::v_gridShowTotal, tpldef::kGridShowTotal);
  cfg.v_gridTotalText = StrOf(*item, tplkey::v_gridTotalText, tpldef::kGridTotalText);
  cfg.v_gridSumCol = IntOf(*item, tplkey::v_gridSumCol, tpldef::kGridSumCol);
  cfg.v_gridHeadRow = IntOf(*item, tplkey::v_gridHeadRow, tpldef::kGridHeadRow);
  cfg.v_gridHeadheight = IntOf(*item, tplkey::v_gridHeadheight, tpldef::kGridHeadHeight);
  // itemWidth stays 0 unless the width is a positive finite number; at 0, FitWidths leaves the
  // widths alone.
  if (auto w = item->find(tplkey::v_Width); w != item->end() && w->is_number()) {
    const double width = w->get<double>();
    cfg.itemWidth = std::isfinite(width) && width > 0 ? width : 0;
  }
  cfg.v_daxieText = StrOf(*item, tplkey::v_daxieText, "");
  auto cols = item->find(tplkey::qalpr_gridcol);
  // A missing table item returns quietly, but a table item without its column array is an error.
  if (cols == item->end() || !cols->is_array()) throw std::runtime_error("打印模板的表格没有“列属性”");
  int pos = 0;
  for (const auto& c : *cols) {
    if (!c.is_object()) throw std::runtime_error("打印模板的表格列不是 JSON 对象");
    TSubTableColumn col;
    col.v_no = IntOf(c, tplkey::v_no, 0);
    col.v_index = IntOf(c, tplkey::v_index, tpldef::kColIndex);
    // A column without v_xh takes its position, e.g. the third column gets 2.
    col.v_xh = IntOf(c, tplkey::v_xh, pos);
    col.v_field = StrOf(c, tplkey::v_field, "");
    col.v_caption = StrOf(c, tplkey::v_caption, "");
    col.v_width = IntOf(c, tplkey::v_width, tpldef::kColWidth);
    col.v_headAlign = IntOf(c, tplkey::v_headAlign, tpldef::kColHeadAlign);
    col.v_dataAlign = IntOf(c, tplkey::v_dataAlign, tpldef::kColDataAlign);
    col.v_precision = IntOf(c, tplkey::v_precision, tpldef::kColPrecision);
    col.v_sum = IntOf(c, tplkey::v_sum, tpldef::kColSum);
    cfg.columns.push_back(std::move(col));
    ++pos;
  }
}

void TMobPublisher::LoadModuleTemplateGrid(TSubTableConfig& cfg) {
  cfg = TSubTableConfig{};
  std::optional<ojson>* templ = Template(module_);
  // Unknown codes and a side with no template leave cfg zero-filled.
  if (!templ || !*templ) return;
  ReadTemplateGridFrom(**templ, cfg);
}

bool TMobPublisher::WriteTemplateGrid(const TSubTableConfig& cfg) {
  std::optional<ojson>* templ = Template(module_);
  const char* column = TemplateColumn(module_);
  // Returns before anything is changed in memory or in the database.
  if (!templ || !*templ || !column) return false;

  // Changed on a copy: the settings object takes the new template only once it is
  // stored, so memory and database never disagree after a failed write.
  ojson changed = **templ;
  // The item is looked up in the copy, so no edit reaches settings_ before the store.
  ojson* item = FirstTableItem(changed);
  if (!item) return false;
  ojson& it = *item;
  it[tplkey::v_gridTable] = cfg.v_gridTable;
  it[tplkey::v_gridRowCount] = cfg.v_gridRowCount;
  // The print library makes exactly this many columns before it fills them.
  it[tplkey::v_gridColCount] = static_cast<int>(cfg.columns.size());
  it[tplkey::v_gridShowHead] = cfg.v_gridShowHead;
  it[tplkey::v_gridHeadFont] = cfg.v_gridHeadFont;
  it[tplkey::v_gridFullnull] = cfg.v_gridFullnull;
  it[tplkey::v_gridShowSum] = cfg.v_gridShowSum;
  it[tplkey::v_gridSumText] = cfg.v_gridSumText;
  it[tplkey::v_gridShowTotal] = cfg.v_gridShowTotal;
  it[tplkey::v_gridTotalText] = cfg.v_gridTotalText;
  it[tplkey::v_gridSumCol] = cfg.v_gridSumCol;
  it[tplkey::v_gridHeadRow] = cfg.v_gridHeadRow;
  it[tplkey::v_gridHeadheight] = cfg.v_gridHeadheight;
  // Templates that lack the key do not gain it.
  if (it.contains(tplkey::v_daxieText)) it[tplkey::v_daxieText] = cfg.v_daxieText;
  ojson cols = ojson::array();
  for (const TSubTableColumn& c : cfg.columns) {
    ojson o = ojson::object();
    o[tplkey::v_no] = c.v_no;
    o[tplkey::v_index] = c.v_index;
    o[tplkey::v_xh] = c.v_xh;
    // v_field takes the caption, not cfg's v_field; the next rebuild reads it back as a caption
    // through FieldKeyOf.
    o[tplkey::v_field] = c.v_caption;
    o[tplkey::v_caption] = c.v_caption;
    o[tplkey::v_width] = c.v_width;
    o[tplkey::v_headAlign] = c.v_headAlign;
    o[tplkey::v_dataAlign] = c.v_dataAlign;
    o[tplkey::v_precision] = c.v_precision;
    o[tplkey::v_sum] = c.v_sum;
    cols.push_back(std::move(o));
  }
  // ordered_json keeps insertion order, so erasing before assigning moves the column array to the
  // end of the item.
  it.erase(tplkey::qalpr_gridcol);
  it[tplkey::qalpr_gridcol] = std::move(cols);

  // Compact text with non-ASCII kept; invalid UTF-8 is replaced instead of making dump throw.
  const std::string text = changed.dump(-1, ' ', false, ojson::error_handler_t::replace);
  // The table holds its one row.
  SQLite::Statement q(db_.raw(), std::string("UPDATE jy_sys SET ") + column + " = :json");
  q.bind(":json", text);
  // SQLiteCpp throws on failure, so the assignment below is skipped and memory keeps the old
  // template.
  q.exec();
  *templ = std::move(changed);
  return true;
}

namespace {

// The row number column the delivered templates open with; it is no line field.
const char kRowNumberField[] = "序号";
const char kNameField[] = "s_spname";

// rfind at position 0 is a prefix test: s_spname, or any key starting with "s_txt".
bool IsTextField(const std::string& key) { return key == kNameField || key.rfind("s_txt", 0) == 0; }

// Which field an old column showed: its caption as the fields were captioned before
// the change, as they are now, or as they were delivered. "" when none.
std::string FieldKeyOf(const std::string& caption, const TFieldConfigArray& previous,
                       const TFieldConfigArray& current) {
  if (caption == kRowNumberField) return caption;
  const QString c = QString::fromStdString(caption);
  // Previous captions are tried first, so a renamed field still claims its column. Example: s_txt1
  // was "规格" and is now "型号"; the old column "规格" maps to s_txt1. Delivered names (oldname) are
  // the last resort.
  for (const TFieldConfigArray* set : {&previous, &current})
    for (const TFieldConfig& f : *set)
      if (!f.name.isEmpty() && f.title == c) return f.name.toStdString();
  for (const TFieldConfig& f : current)
    if (!f.name.isEmpty() && f.oldname == c) return f.name.toStdString();
  return {};
}

// Widths that fill the table: every column in proportion, then 商品名称 widened to the
// widest text column where the proportions left it narrower, the others giving way.
void FitWidths(std::vector<TSubTableColumn>& cols, const std::vector<std::string>& keys, double tableWidth) {
  if (!(tableWidth > 0) || cols.empty()) return;
  double sum = 0;
  // Widths below 1 count as 1, so the sum is never zero. Example: widths 10, 30, 60 in a table of
  // 200 give 20, 60, 120.
  for (const TSubTableColumn& c : cols) sum += std::max(c.v_width, 1);
  std::vector<double> w;
  for (const TSubTableColumn& c : cols) w.push_back(std::max(c.v_width, 1) * tableWidth / sum);
  int name = -1;
  double widestText = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (keys[i] == kNameField) name = static_cast<int>(i);
    else if (IsTextField(keys[i])) widestText = std::max(widestText, w[i]);
  }
  // Example: name 20, text column 60, other column 120, table 200. The extra 40 is taken in
  // proportion, giving name 60, text 46.67 and other 93.33, and the total stays 200.
  if (name >= 0 && w[name] < widestText) {
    const double extra = widestText - w[name];
    double others = 0;
    for (size_t i = 0; i < w.size(); ++i)
      if (static_cast<int>(i) != name) others += w[i];
    for (size_t i = 0; i < w.size(); ++i)
      if (static_cast<int>(i) != name) w[i] -= extra * w[i] / others;
    w[name] = widestText;
  }
  // Whole millimetres as the record holds them; what rounding leaves goes to the
  // widest text column (else the last).
  int total = 0;
  for (size_t i = 0; i < cols.size(); ++i) total += cols[i].v_width = std::max(1, static_cast<int>(std::lround(w[i])));
  // The rounding remainder actually goes to the s_spname column when there is one, otherwise to
  // the last. Example: a table width of 200.4 with rounded widths summing to 199 adds 1.
  int slack = name >= 0 ? name : static_cast<int>(cols.size()) - 1;
  cols[slack].v_width = std::max(1, cols[slack].v_width + static_cast<int>(std::lround(tableWidth)) - total);
}

}  // namespace

bool TMobPublisher::SyncTemplateGridColumns(const TFieldConfigArray& previous) {
  if (!settings_.setjson) return false;
  // Throws on a configuration that is not an object, before any change.
  const TFieldConfigArray all = LoadFieldConfigs(settings_.setjson);
  TFieldConfigArray shown;
  for (const TFieldConfig& f : all)
    if (f.visible) shown.push_back(f);
  // With no visible field the template is left untouched.
  if (shown.empty()) return false;

  TSubTableConfig cfg;
  LoadModuleTemplateGrid(cfg);
  // The old columns by the field they showed: the rebuild keeps what the user set on
  // them and what the total row names by them.
  std::vector<std::string> oldKeys;
  for (const TSubTableColumn& c : cfg.columns) oldKeys.push_back(FieldKeyOf(c.v_field, previous, all));
  // An empty key never matches, so old columns that could not be tied to a field are dropped; on
  // duplicate keys the first column wins.
  const auto oldColumn = [&](const std::string& key) -> const TSubTableColumn* {
    for (size_t i = 0; i < oldKeys.size(); ++i)
      if (!key.empty() && oldKeys[i] == key) return &cfg.columns[i];
    return nullptr;
  };
  const int oldSumCol = cfg.v_gridSumCol;
  // v_gridSumCol is 1-based; 0 or a value past the old columns gives no key.
  const std::string sumColKey =
      oldSumCol >= 1 && oldSumCol <= static_cast<int>(oldKeys.size()) ? oldKeys[oldSumCol - 1] : std::string();
  std::string daxieKey;
  // The first old column whose caption equals v_daxieText, ignoring case, names the field spelt
  // out in capitals.
  for (size_t i = 0; i < cfg.columns.size() && daxieKey.empty(); ++i)
    if (!cfg.v_daxieText.empty() && QString::fromStdString(cfg.columns[i].v_caption)
                                            .compare(QString::fromStdString(cfg.v_daxieText), Qt::CaseInsensitive) == 0)
      daxieKey = oldKeys[i];

  std::vector<TSubTableColumn> cols;
  std::vector<std::string> keys;
  // The row-number column is kept, in first place, only if the old table had one.
  if (const TSubTableColumn* rowNo = oldColumn(kRowNumberField)) {
    cols.push_back(*rowNo);
    keys.push_back(kRowNumberField);
  }
  static const QString kAmount = QStringLiteral("金额");
  static const QString kQuantity = QStringLiteral("数量");
  for (const TFieldConfig& f : shown) {
    const std::string key = f.name.toStdString();
    TSubTableColumn c;
    c.v_no = 0;
    c.v_index = tpldef::kColIndex;
    c.v_field = c.v_caption = f.title.toStdString();
    // A new column's width is the field width divided by 8, raised to kColWidth; e.g. 120 gives 15
    // before that floor.
    c.v_width = std::max(f.width / 8, tpldef::kColWidth);
    c.v_headAlign = tpldef::kColHeadAlign;
    c.v_dataAlign = tpldef::kColDataAlign;
    c.v_precision = tpldef::kColPrecision;
    // A known field keeps its old alignment, precision, index and width, but v_sum is recomputed
    // below.
    if (const TSubTableColumn* old = oldColumn(key)) {
      c.v_index = old->v_index;
      c.v_width = std::max(old->v_width, 1);
      c.v_headAlign = old->v_headAlign;
      c.v_dataAlign = old->v_dataAlign;
      c.v_precision = old->v_precision;
    }
    // A column is summed when its caption contains 金额 or 数量, or the field is marked isheji.
    c.v_sum = f.title.contains(kAmount) || f.title.contains(kQuantity) || f.isheji ? 1 : 0;
    cols.push_back(std::move(c));
    keys.push_back(key);
  }
  // v_xh is renumbered 0, 1, 2… in the new order.
  for (size_t p = 0; p < cols.size(); ++p) cols[p].v_xh = static_cast<int>(p);
  FitWidths(cols, keys, cfg.itemWidth);

  // The total row's caption stays in the column it named; where that column is gone,
  // it goes to the last column before the first summed one, so no sum is covered.
  int sumCol = 0;
  // The old sum column is kept only if its field still shows and is not summed.
  for (size_t p = 0; p < keys.size() && !sumColKey.empty(); ++p)
    if (keys[p] == sumColKey && !cols[p].v_sum) sumCol = static_cast<int>(p) + 1;
  if (sumCol == 0) {
    // Otherwise this counts the unsummed columns before the first summed one. Example: summed
    // columns at 0-based 2 and 4 give 2 (1-based). If the first column is summed, the count stays
    // 0 and the fallback 1 applies.
    for (size_t p = 0; p < cols.size() && cols[p].v_sum == 0; ++p) sumCol = static_cast<int>(p) + 1;
    if (sumCol == 0) sumCol = 1;
  }
  cfg.v_gridSumCol = sumCol;
  // The capitals spell out the total of the column they named, under its new caption.
  for (size_t p = 0; p < keys.size() && !daxieKey.empty(); ++p)
    if (keys[p] == daxieKey) cfg.v_daxieText = cols[p].v_caption;

  cfg.columns = std::move(cols);
  cfg.v_gridColCount = static_cast<int>(cfg.columns.size());
  // When the side has no template, cfg started zero-filled and this returns false without storing
  // anything.
  return WriteTemplateGrid(cfg);
}
