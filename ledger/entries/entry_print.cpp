#include "ledger/entries/entry_print.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "common/json_guard.h"
#include "core/data/db.h"
#include "core/printdata/print_data.h"
#include "core/settings/delivered_settings.h"
#include "core/settings/tsysmain.h"
#include "ledger/entries/entry_logic.h"
#include "ledger/sets/account_sets.h"

namespace ledger {

namespace {

bool IsIncome(const QString& type) { return type == QString::fromUtf8(kIncome); }

std::string TextOf(const std::optional<ojson>& t) { return t && t->is_object() ? t->dump() : std::string(); }

// A set without a template of the type (made before templates were delivered, or
// emptied) prints and designs with the delivered one, never with a blank page. The
// delivered text is the one the schema script gives a fresh database.
std::string OrDelivered(std::string text, const QString& type) {
  if (!text.empty()) return text;
  return DeliveredSettingsText(IsIncome(type) ? "s_mobsr" : "s_mobzc");
}

}  // namespace

QStringList EntryDesignOrder() {
  QStringList order{QStringLiteral("f_no"), QStringLiteral("f_date"), QStringLiteral("f_com"), QStringLiteral("f_money")};
  for (int i = 1; i <= 15; ++i) order << QStringLiteral("f_txt%1").arg(i);
  return order;
}

std::optional<std::string> EntryPrintMasterJson(Db& db, const Tsysmain& s, const QString& id) {
  SQLite::Statement row(db.raw(), "SELECT * FROM jy_jzb WHERE f_id = :f_id");
  row.bind(":f_id", id.toStdString());
  if (!row.executeStep()) return std::nullopt;
  const TFieldConfigArray titles = EntryTitles(s);
  ojson master = PrintObjectOf(row, titles, ojson::object());
  // The type names the direction (an expense slip is titled 支出单): the slip shows the
  // amount as the editor does, without the sign the stored expense carries, so that
  // neither the figure nor its capitals read as a refund.
  for (const TFieldConfig& f : titles) {
    if (f.name != QLatin1String("f_money")) continue;
    const std::string key = f.title.toStdString();
    if (master.contains(key) && master[key].is_string())
      master[key] = QString::fromStdString(master[key].get<std::string>()).remove(QLatin1Char('-')).toStdString();
  }
  return ojson::array({master}).dump();
}

std::string HeldEntryTemplateText(const Tsysmain& s, const QString& type) {
  return OrDelivered(TextOf(IsIncome(type) ? s.mobsr : s.mobzc), type);
}

std::optional<std::string> StoredEntryTemplateText(Db& db, const QString& zhangtao, const QString& type) {
  SQLite::Statement q(db.raw(), "SELECT * FROM jy_fenlei WHERE ftype = :ftype AND fname = :fname");
  q.bind(":ftype", "f_zhangtao");
  q.bind(":fname", zhangtao.toStdString());
  if (!q.executeStep()) return std::nullopt;
  const SQLite::Column c = q.getColumn(IsIncome(type) ? "f_mobsr" : "f_mobzc");
  return OrDelivered(c.isNull() ? std::string() : c.getString(), type);
}

TemplateStore StoreLedgerTemplate(Db& db, Tsysmain& s, std::vector<TZhangtaoConfig>* cache, const QString& type,
                                  const char* text) noexcept {
  TemplateStore result;
  try {
    if (!text) return result;
    ojson parsed = common::ParseGuardedJson(text);
    if (!parsed.is_object() || !parsed.contains("v_module")) return result;
    (IsIncome(type) ? s.mobsr : s.mobzc) = std::move(parsed);
    result.taken = true;
    if (cache) StoreAccountSetJson(s, *cache);
    SQLite::Statement q(db.raw(),
                        "UPDATE jy_fenlei SET f_mobsr = :fmobsr, f_mobzc = :fmobzc WHERE fname = :fname AND ftype = :ftype");
    q.bind(":fmobsr", TextOf(s.mobsr));
    q.bind(":fmobzc", TextOf(s.mobzc));
    q.bind(":fname", s.zhangtao.toStdString());
    q.bind(":ftype", "f_zhangtao");
    // A set removed while its designer was open leaves nothing to write to.
    if (q.exec() == 0)
      result.error = QStringLiteral("账套 \"%1\" 不存在").arg(s.zhangtao);
  } catch (const std::exception& e) {
    // A text that is no JSON at all is dropped like any other non-template.
    if (result.taken) result.error = QString::fromUtf8(e.what());
  } catch (...) {
    if (result.taken) result.error = QStringLiteral("未知错误");
  }
  return result;
}

}  // namespace ledger
