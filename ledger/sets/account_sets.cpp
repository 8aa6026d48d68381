/*
 * Keeps account sets as jy_fenlei rows of ftype f_zhangtao. Each set has three JSON texts: its
 * settings and its income and expense print templates. The texts live as strings in the
 * TZhangtaoConfig cache and, for the open set, as parsed ojson objects in Tsysmain. OpenAccountSet
 * and LoadAccountSetJson move them from the cache into the settings object, and
 * StoreAccountSetJson writes them back. Inserts go through InsertAccountSet, and DeleteAccountSet
 * removes a set's rows from both tables.
 */
#include "ledger/sets/account_sets.h"

#include <stdexcept>

#include "common/json_guard.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace {

// An empty text is an absent object; anything else must be a JSON object.
std::optional<ojson> ParseObject(const QString& text, const char* what) {
  if (text.isEmpty()) return std::nullopt;
  ojson j;
  // A parse error becomes null, so it and a valid non-object such as "[1]" both throw the same
  // runtime_error with the caller's message.
  try {
    j = common::ParseGuardedJson(text.toStdString());
  } catch (const std::exception&) {
    j = nullptr;
  }
  if (!j.is_object()) throw std::runtime_error(what);
  return j;
}

// An absent object dumps as empty text, which ParseObject reads back as absent.
std::string Dump(const std::optional<ojson>& j) { return j ? j->dump() : std::string(); }

}  // namespace

std::vector<TZhangtaoConfig> ReadAccountSets(Db& db) {
  std::vector<TZhangtaoConfig> list;
  SQLite::Statement q(db.raw(),
                      "SELECT fname,f_mobsr,f_mobzc,f_jzbset FROM jy_fenlei WHERE ftype = 'f_zhangtao' ORDER BY id ASC");
  while (q.executeStep()) {
    // The struct takes fname, f_jzbset, f_mobsr and f_mobzc in that order, unlike the SELECT; each
    // column is read by its name.
    TZhangtaoConfig c{ColumnText(q, "fname"), ColumnText(q, "f_jzbset"), ColumnText(q, "f_mobsr"), ColumnText(q, "f_mobzc")};
    if (!c.fname.isEmpty()) list.push_back(std::move(c));
  }
  return list;
}

int FindAccountSet(const std::vector<TZhangtaoConfig>& list, const QString& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].fname == name) return static_cast<int>(i);
  return -1;
}

void LoadAccountSetJson(Tsysmain& s, const QString& jzbset, const QString& mobsr, const QString& mobzc) {
  auto set = ParseObject(jzbset, "账套设置不是有效的JSON对象");
  auto sr = ParseObject(mobsr, "收入打印模板不是有效的JSON对象");
  auto zc = ParseObject(mobzc, "支出打印模板不是有效的JSON对象");
  s.jzbset = std::move(set);
  s.mobsr = std::move(sr);
  s.mobzc = std::move(zc);
}

int StoreAccountSetJson(const Tsysmain& s, std::vector<TZhangtaoConfig>& list) {
  const int i = FindAccountSet(list, s.zhangtao);
  if (i < 0) return -1;
  auto& c = list[static_cast<size_t>(i)];
  c.jzbset = QString::fromStdString(Dump(s.jzbset));
  c.mobsr = QString::fromStdString(Dump(s.mobsr));
  c.mobzc = QString::fromStdString(Dump(s.mobzc));
  return i;
}

void OpenAccountSet(Tsysmain& s, const std::vector<TZhangtaoConfig>& list, const QString& name) {
  if (name == s.zhangtao) return;
  const int i = FindAccountSet(list, name);
  if (i >= 0) {
    const auto& c = list[static_cast<size_t>(i)];
    LoadAccountSetJson(s, c.jzbset, c.mobsr, c.mobzc);
  } else {
    // Settings of the set open before must not pass for this one's.
    LoadAccountSetJson(s, {}, {}, {});
  }
  s.zhangtao = name;
}

void CloseAccountSet(Tsysmain& s) {
  s.zhangtao.clear();
  s.jzbset.reset();
  s.mobsr.reset();
  s.mobzc.reset();
}

void InsertAccountSet(Db& db, const QString& name, const QString& jzbset, const QString& mobsr, const QString& mobzc) {
  SQLite::Statement ins(db.raw(),
                        "INSERT INTO jy_fenlei (fname, ftype,f_mobsr,f_mobzc,f_jzbset,f_zt) "
                        "VALUES (:fname, :ftype,:fmobsr,:fmobzc,:fjzbset,:fzt)");
  const std::string n = name.toStdString();
  ins.bind(":fname", n);
  ins.bind(":ftype", "f_zhangtao");
  ins.bind(":fmobsr", mobsr.toStdString());
  ins.bind(":fmobzc", mobzc.toStdString());
  ins.bind(":fjzbset", jzbset.toStdString());
  // f_zt holds the set's own name, so DeleteAccountSet's f_zt match removes the set row along with
  // its value lists.
  ins.bind(":fzt", n);
  ins.exec();
}

void CreateAccountSet(Db& db, const QString& name) {
  QString sr, zc, set;
  // Defaults come from the settings row with s_id 1; when that row is missing, all three texts
  // stay empty.
  SQLite::Statement q(db.raw(), "select * from jy_sys where s_id=1");
  if (q.executeStep()) {
    sr = ColumnText(q, "s_mobsr");
    zc = ColumnText(q, "s_mobzc");
    set = ColumnText(q, "s_jzb");
  }
  InsertAccountSet(db, name, set, sr, zc);
}

bool CopyAccountSet(Db& db, const std::vector<TZhangtaoConfig>& list, const QString& source, const QString& name) {
  const int src = FindAccountSet(list, source);
  if (src < 0) return false;
  const auto& c = list[static_cast<size_t>(src)];
  InsertAccountSet(db, name, c.jzbset, c.mobsr, c.mobzc);
  return true;
}

void DeleteAccountSet(Db& db, Tsysmain& s, const QString& name) {
  // Value-list rows that belong to no set carry an empty f_zt: no name, no delete.
  if (name.isEmpty()) return;
  const std::string n = name.toStdString();
  TxGuard tx(db);
  SQLite::Statement sets(db.raw(), "delete from jy_fenlei where f_zt=:fname");
  sets.bind(":fname", n);
  sets.exec();
  // Entries are matched by f_zhangtao, not f_zt.
  SQLite::Statement entries(db.raw(), "delete from jy_jzb where f_zhangtao=:fzt");
  entries.bind(":fzt", n);
  entries.exec();
  tx.Commit();
  // The open set is closed only after the commit, so a delete that throws leaves it open.
  if (name == s.zhangtao) CloseAccountSet(s);
}
