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
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (it->is_number_integer()) {
    const long long v = it->get<long long>();
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  }
  if (it->is_number_float()) {
    const double v = std::trunc(it->get<double>());
    if (!std::isfinite(v)) return def;
    return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
  }
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  return def;
}

std::string StrOf(const ojson& o, const char* key, const std::string& def) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return def;
  return it->get<std::string>();
}

QString QStrOf(const ojson& o, const char* key) { return QString::fromStdString(StrOf(o, key, {})); }

bool BoolOf(const ojson& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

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
    f.visible = false;
    f.width = 180;
    if (e.is_object()) {
      f.title = QStrOf(e, "title");
      f.name = QStrOf(e, "name");
      f.visible = BoolOf(e, "visible");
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
  auto cols = item->find(tplkey::qalpr_gridcol);
  if (cols == item->end() || !cols->is_array()) throw std::runtime_error("打印模板的表格没有“列属性”");
  int pos = 0;
  for (const auto& c : *cols) {
    if (!c.is_object()) throw std::runtime_error("打印模板的表格列不是 JSON 对象");
    TSubTableColumn col;
    col.v_no = IntOf(c, tplkey::v_no, 0);
    col.v_index = IntOf(c, tplkey::v_index, tpldef::kColIndex);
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
  if (!templ || !*templ) return;
  ReadTemplateGridFrom(**templ, cfg);
}

bool TMobPublisher::WriteTemplateGrid(const TSubTableConfig& cfg) {
  std::optional<ojson>* templ = Template(module_);
  const char* column = TemplateColumn(module_);
  if (!templ || !*templ || !column) return false;

  // Changed on a copy: the settings object takes the new template only once it is
  // stored, so memory and database never disagree after a failed write.
  ojson changed = **templ;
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
  ojson cols = ojson::array();
  for (const TSubTableColumn& c : cfg.columns) {
    ojson o = ojson::object();
    o[tplkey::v_no] = c.v_no;
    o[tplkey::v_index] = c.v_index;
    o[tplkey::v_xh] = c.v_xh;
    o[tplkey::v_field] = c.v_caption;
    o[tplkey::v_caption] = c.v_caption;
    o[tplkey::v_width] = c.v_width;
    o[tplkey::v_headAlign] = c.v_headAlign;
    o[tplkey::v_dataAlign] = c.v_dataAlign;
    o[tplkey::v_precision] = c.v_precision;
    o[tplkey::v_sum] = c.v_sum;
    cols.push_back(std::move(o));
  }
  it.erase(tplkey::qalpr_gridcol);
  it[tplkey::qalpr_gridcol] = std::move(cols);

  const std::string text = changed.dump(-1, ' ', false, ojson::error_handler_t::replace);
  // The table holds its one row.
  SQLite::Statement q(db_.raw(), std::string("UPDATE jy_sys SET ") + column + " = :json");
  q.bind(":json", text);
  q.exec();
  *templ = std::move(changed);
  return true;
}

bool TMobPublisher::SyncTemplateGridColumns() {
  if (!settings_.setjson) return false;
  TFieldConfigArray shown;
  for (TFieldConfig& f : LoadFieldConfigs(settings_.setjson))
    if (f.visible) shown.push_back(std::move(f));
  if (shown.empty()) return false;

  TSubTableConfig cfg;
  LoadModuleTemplateGrid(cfg);
  cfg.columns.clear();
  static const QString kAmount = QStringLiteral("金额");
  static const QString kQuantity = QStringLiteral("数量");
  for (size_t p = 0; p < shown.size(); ++p) {
    const TFieldConfig& f = shown[p];
    TSubTableColumn c;
    c.v_no = 0;
    c.v_index = tpldef::kColIndex;
    c.v_xh = static_cast<int>(p);
    c.v_field = c.v_caption = f.title.toStdString();
    c.v_width = std::max(f.width / 8, tpldef::kColWidth);
    c.v_headAlign = tpldef::kColHeadAlign;
    c.v_dataAlign = tpldef::kColDataAlign;
    c.v_precision = tpldef::kColPrecision;
    c.v_sum = f.title.contains(kAmount) || f.title.contains(kQuantity) || f.isheji ? 1 : 0;
    cfg.columns.push_back(std::move(c));
  }
  cfg.v_gridColCount = static_cast<int>(cfg.columns.size());
  return WriteTemplateGrid(cfg);
}
