/*
 * Describes the account-book statistics to the generic grouped statistics page, as a bundle of
 * settings the page reads. It covers which columns and expressions may be grouped by, where the
 * statistic definitions live, and how they are saved. It also sets the three fixed money sums, the
 * filter to the open set, and every message and dialog position. Saving writes the JSON into the
 * set's jy_fenlei row inside a transaction. Only after the commit are the live settings and, when
 * given, the sets' cache updated.
 */
#include "ledger/stats/tf_jzbtongji.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <set>
#include <stdexcept>

#include "core/data/db.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "core/ui/window_context.h"
#include "ledger/sets/account_sets.h"

namespace ledger {

namespace {

// The allowed columns are f_money, f_com, f_no, f_date and f_txt1 through f_txt15. For example,
// "f_txt16" is refused.
bool IsGroupColumn(const std::string& column) {
  static const std::set<std::string> kFixed = {"f_money", "f_com", "f_no", "f_date"};
  if (kFixed.count(column)) return true;
  for (int i = 1; i <= 15; ++i)
    if (column == "f_txt" + std::to_string(i)) return true;
  return false;
}

// Writes the set's settings into its row; the live object and the cache follow only
// once the row holds them.
void StoreSetStatistics(Db& db, Tsysmain& s, ojson changed, int indent, std::vector<TZhangtaoConfig>* cache) {
  // Invalid UTF-8 in the settings is replaced rather than making the dump throw.
  const std::string text = changed.dump(indent, ' ', false, ojson::error_handler_t::replace);
  TxGuard tx(db);
  SQLite::Statement q(db.raw(),
                      "UPDATE jy_fenlei SET f_jzbset = :jzbjson WHERE fname = :xfname and ftype='f_zhangtao'");
  q.bind(":jzbjson", text);
  q.bind(":xfname", s.zhangtao.toStdString());
  // A set whose row is gone would keep the settings nowhere: that is no save.
  if (q.exec() == 0) throw std::runtime_error("账套 \"" + s.zhangtao.toStdString() + "\" 不存在");
  tx.Commit();
  s.jzbset = std::move(changed);
  // A null cache, when the context keeps none, skips only the cache update.
  if (cache) StoreAccountSetJson(s, *cache);
}

}  // namespace

SqlAllowList LedgerStatsAllowList(Db& db) {
  const SqlAllowList table = SqlAllowList::AccountBook(db);
  std::set<std::string> excluded;
  for (const std::string& column : table.Columns())
    if (!IsGroupColumn(column)) excluded.insert(column);
  return SqlAllowList(db, "jy_jzb", excluded, {kMonthOfDate, kYearOfDate});
}

stats::GroupedStatsSource LedgerStatsSource(const WindowContext& ctx) {
  stats::GroupedStatsSource s;
  s.object = &Tsysmain::jzbset;
  // The pointer is captured by value in the store function; it may be null.
  std::vector<TZhangtaoConfig>* cache = ctx.accountSets;
  s.store = [cache](Db& db, Tsysmain& settings, ojson changed, int indent) {
    StoreSetStatistics(db, settings, std::move(changed), indent, cache);
  };
  s.missingObject = "账套设置不存在";
  s.settingsKey = "tongjijzb";
  s.captionKeys = {"jzbtitles"};
  s.choiceColumns << QStringLiteral("f_com");
  // The choices are the name plus the fifteen free texts, the same text columns IsGroupColumn
  // allows.
  for (int i = 1; i <= 15; ++i) s.choiceColumns << QStringLiteral("f_txt%1").arg(i);
  s.choicesNeedVisible = true;
  s.fixedChoices = {QString::fromLatin1(kMonthOfDate) + U(" - 年月"), QString::fromLatin1(kYearOfDate) + U(" - 年度"),
                    U("f_date - 日期")};
  s.soleChoice = U("f_com - 名称");
  s.groupWidth = 140;
  s.storeSums = false;
  // Expenses are stored negative: their total shows positive, the balance is income
  // less expenses. The amounts are added exactly as the decimal texts they are stored
  // as, so each row's balance is its own income less its expenses to the fen; the
  // absolute value drops the sign of that exact text.
  s.fixedValues = {
      {"decimal_sum(CASE WHEN f_s2z = '收入' THEN f_money ELSE 0 END)", U("收入")},
      {"ltrim(decimal_sum(CASE WHEN f_s2z = '支出' THEN f_money ELSE 0 END), '-')", U("支出")},
      {"decimal_sum(f_money)", U("收支差额")},
  };
  s.sideColumn = "f_zhangtao";
  // Captured when the source is built, so the page keeps the set that was open then.
  s.sideValue = ctx.settings.zhangtao;
  s.keywordInGroups = true;
  s.skipRefused = true;
  s.deleteIndent = 2;
  return s;
}

stats::TongjiSide LedgerTongji(const WindowContext& ctx) {
  stats::TongjiSide s;
  s.pageClass = QStringLiteral("Tf_jzbtongji");
  s.caption = ctx.settings.zhangtao + U("-统计");
  s.gridName = QStringLiteral("grid_jzbtongji");
  s.source = LedgerStatsSource(ctx);
  // Passed as a function, so the allowed columns are read from the database the page uses.
  s.allow = LedgerStatsAllowList;
  s.daysBack = 30;
  s.customStatsCaption = U("自定义统计");
  s.customStatsWidth = 144;
  s.addInMenu = false;
  s.exportCaption = U("导出到Excel");
  s.exportTitle = ctx.settings.zhangtao + U("数据导出");
  s.loadFailed = U("加载自定义统计设置失败：");
  s.loadFailedTail = U("\n已创建空的设置数组。");
  s.validateSettings = true;
  s.showFailed = U("加载默认统计设置失败：");
  s.missingAtShow = U("统计配置不存在，请检查系统配置。");
  s.searchNoSetting = U("请先创建自定义统计配置后再使用搜索功能！");
  s.searchNoTab = U("请先选择一个自定义统计标签后再使用搜索功能！");
  s.searchFailed = U("查询数据失败：");
  s.queryFailed = U("执行查询失败：");
  s.querySql = U("\r\nSQL: ");
  s.noItems = U("错误：必须至少选择一个分组字段！");
  s.ignoredColumn = U("警告：字段 \"%1\" 不存在于数据库中，已忽略。");
  s.noColumnTaken = U("错误：没有有效的分组字段可以进行统计！");
  s.tabClickFailed = U("切换统计设置失败：");
  s.tabNoConfig = U("未找到统计配置数据");
  s.tabOutOfRange = U("统计设置索引超出范围：");
  s.tabRunsDirectly = true;
  s.refreshFailed = U("刷新数据失败：");
  s.deleteFailed = U("删除统计设置失败：");
  s.deleteStoreFailed = U("删除统计设置时发生错误：删除统计设置失败：保存到数据库失败：");
  s.keepCurrentAfterDelete = true;
  s.duplicateTab = U("标签名称 \"%1\" 已存在！");
  s.leftScroll = -120;
  s.scrollLimited = false;
  // Offered when no choice can be built from the columns.
  s.choicesFallback = {U("f_com - 名称"), QString::fromLatin1(kMonthOfDate) + U(" - 年月"),
                       QString::fromLatin1(kYearOfDate) + U(" - 年度"), U("f_date - 日期")};

  stats::SettingDialogLook& d = s.dialog;
  d.title = U("记账本自定义分组统计设置");
  d.size = {600, 500};
  d.heading = U("新建自定义统计设置");
  d.nameLabel = {20, 50};
  d.nameEdit = {90, 47, 300, 0};
  d.nameText = U("新统计设置");
  d.nameHint = U("请输入自定义名称");
  d.listCaption = U("设置分组列:");
  d.listLabel = {20, 80};
  d.list = {20, 105, 460, 240};
  d.up = {490, 145, 80, 30};
  d.down = {490, 185, 80, 30};
  d.note = U("说明：统计结果将固定显示\"收入\"、\"支出\"、\"收支差额\"三列");
  d.notePos = {20, 355};
  d.previewCaption = U("预览统计设置");
  d.preview = {20, 385, 140, 39};
  d.save = {340, 385, 140, 39};
  d.moveNoSelection = U("请先选择要移动的分组字段！");
  d.moveAtTop = U("已经是第一项，无法上移！");
  d.moveAtBottom = U("已经是最后一项，无法下移！");
  d.previewNone = U("请先选择分组字段或统计字段！");
  d.previewFailed = U("预览统计设置失败：");
  d.saveNone = U("请至少选择一个分组字段！");
  d.titleTaken = U("统计名称\"%1\"已存在，请使用其他名称！");
  // After saving, the new statistic runs at once.
  d.runAfterSave = true;
  return s;
}

}  // namespace ledger
