/*
 * Builds lists of "key=value" strings for the online account book's requests, each list carrying
 * one "s=" line that names the service. The list and advanced searches share ListLines, and
 * amounts go through Money for a fixed two-decimal form. Each request carries the token as its own
 * line. ChangeRefusal and CheckEntryInput return the first reason that refuses an action, and an
 * empty result when the action is allowed.
 */
#include "ledger/online/online_requests.h"

#include "common/money_text.h"
#include "common/number_text.h"

namespace online {

namespace {

// The value is appended as given, with no escaping, so a value containing "=" or a line break
// passes unchanged.
QString Line(const char* key, const QString& value) { return QString::fromLatin1(key) + QLatin1Char('=') + value; }

QString Money(double v) { return QString::fromStdString(common::FixedTwoDecimals(v)); }

QStringList ListLines(const ListQuery& q, int page, bool withKeyword) {
  // The line order is fixed: service, page, perpage, fs2z, sdate, edate, fjzb, the optional xlike,
  // then xkey1, xkey2, xsort and token.
  QStringList l{QStringLiteral("s=Wjzblist.getListpage"), Line("page", QString::number(page)), Line("perpage", q.perpage),
                Line("fs2z", q.fs2z),
                Line("sdate", q.sdate),
                Line("edate", q.edate),
                Line("fjzb", q.fjzb)};
  if (withKeyword) l << Line("xlike", q.keyword.trimmed());
  l << Line("xkey1", q.key1) << Line("xkey2", q.key2) << Line("xsort", q.xsort) << Line("token", q.token);
  return l;
}

}  // namespace

QStringList SearchRequest(const ListQuery& q, int page) { return ListLines(q, page, true); }

// The advanced search always asks for page 1 and sends no xlike line; its conditions travel in
// key1 and key2.
QStringList AdvancedSearchRequest(const ListQuery& q) { return ListLines(q, 1, false); }

QString AdvancedKey(const QString& fieldCode, const QString& op, const QString& value) {
  if (fieldCode.isEmpty() || value.isEmpty()) return {};
  // For example, ("jmoney", ">", "100") gives "jmoney>!*100". op is not checked and may be empty.
  return fieldCode + op + QStringLiteral("!*") + value;
}

QStringList DeleteRequest(const QString& id, const QString& jfid, double jmoney, const QString& token) {
  return {QStringLiteral("s=Wjzblist.jzbdelete"), Line("id", id), Line("jfid", jfid), Line("jmoney", Money(jmoney)),
          Line("token", token)};
}

QStringList FilesRequest(const QString& pictures, const QString& token) {
  return {QStringLiteral("s=Wcos.getfiles"), Line("filesname", pictures.isEmpty() ? QStringLiteral("[]") : pictures),
          Line("token", token)};
}

QStringList SaveRequest(const EntryFields& e, const QString& editId, double shownMoney) {
  // Only "zc" negates the amount: 50 with "zc" is sent as -50, and with any other code it stays
  // 50.
  const double money = e.fs2z == QStringLiteral("zc") ? -e.jmoney : e.jmoney;
  QStringList l{Line("jid", e.jid),         Line("jdate", e.jdate),     Line("jleixing", e.jleixing),
                Line("jxiangmu", e.jxiangmu), Line("jmark", e.jmark),     Line("jcom", e.jcom),
                Line("jmoney", Money(money)), Line("jother1", e.jother1), Line("jother2", e.jother2),
                Line("jbank", e.jbank),       Line("fs2z", e.fs2z),       Line("fjzb", e.fjzb),
                Line("fname", e.fname),       Line("jpicjson", e.jpicjson), Line("token", e.token),
                Line("jfid", e.jfid)};
  // An update sends the change of the signed amount as jxmoney: shown -50 and new -80 give -30. An
  // insert sends id=0 and jxmoney=0. Here the service line comes after the fields, unlike the
  // other builders.
  if (!editId.isEmpty())
    l << QStringLiteral("s=wjzblist.jzbupdate") << Line("id", editId) << Line("jxmoney", Money(money - shownMoney));
  else
    l << QStringLiteral("s=wjzblist.jzbinsert") << QStringLiteral("id=0") << QStringLiteral("jxmoney=0");
  return l;
}

QStringList CategoryListRequest(const QString& ftype, const QString& jzb, const QString& token) {
  return {QStringLiteral("s=Wfenlei.getlist"), Line("ftype", ftype), Line("jzb", jzb), Line("token", token)};
}

QStringList CategorySaveRequest(const QString& id, const QString& ftype, const QString& jzb, const QString& fname,
                                const QString& token) {
  // An update sends id but no ftype, while an insert sends ftype but no id.
  if (!id.isEmpty())
    return {QStringLiteral("s=Wfenlei.update"), Line("id", id), Line("jzb", jzb), Line("fname", fname), Line("token", token)};
  return {QStringLiteral("s=Wfenlei.insert"), Line("ftype", ftype), Line("jzb", jzb), Line("fname", fname),
          Line("token", token)};
}

QStringList CategoryDeleteRequest(const QString& id, const QString& token) {
  return {QStringLiteral("s=Wfenlei.delete"), Line("id", id), Line("token", token)};
}

QString CategoryType(const QString& fs2z, const QString& field) {
  // For example, fs2z "sr" with field "jcom" gives "srcom", and a field such as "jbank" is
  // returned unchanged.
  if (field == QStringLiteral("jleixing")) return fs2z + QStringLiteral("leixing");
  if (field == QStringLiteral("jxiangmu")) return fs2z + QStringLiteral("xiangmu");
  if (field == QStringLiteral("jcom")) return fs2z + QStringLiteral("com");
  return field;
}

QStringList FieldKeyList() {
  // Each string is a caption and a field code joined by "=".
  return {QStringLiteral("账户=jbank"), QStringLiteral("科目=jleixing"), QStringLiteral("业务项目=jxiangmu"),
          QStringLiteral("标签=jmark"),  QStringLiteral("人员/单位=jcom"), QStringLiteral("制单人=fname"),
          QStringLiteral("金额=jmoney"), QStringLiteral("备用=jother1"),   QStringLiteral("备注=jother2")};
}

}  // namespace online

namespace online {

QString ChangeRefusal(const QStringList& rights, const QString& rowFuser, const QString& userFuser,
                      const QString& rowDate, const QString& curMonth) {
  // The checks run in order and the first failure is returned. Right "2" is required; without "99"
  // only the user's own rows may be changed; a row outside curMonth needs right "7". The
  // comparison takes the first seven characters of rowDate, so curMonth must use the same
  // year-month prefix form.
  if (!rights.contains(QStringLiteral("2")))
    return QStringLiteral("你没有【收支记账修改、删除权限】，请联系您的账本管理员分配权限。");
  if (!rights.contains(QStringLiteral("99")) && rowFuser != userFuser)
    return QStringLiteral("子账号用户只能修改、删除自己录入的记账，只有管理员才能修改、删除他人记账");
  if (rowDate.left(7) != curMonth && !rights.contains(QStringLiteral("7")))
    return QStringLiteral("你没有【增加、修改、删除本人历史记账权限】，请联系您的账本管理员分配权限。");
  return {};
}

InputRefusal CheckEntryInput(const QStringList& rights, const QString& curMonth, const QString& jdate,
                             const QString& jleixing, const QString& jbank, const QString& jmoney) {
  // The month check comes before the emptiness checks and applies only to a non-empty date, so an
  // empty date gets "请选择日期" instead of the history refusal.
  if (!jdate.isEmpty() && jdate.left(7) != curMonth && !rights.contains(QStringLiteral("7")))
    return {QStringLiteral("你没有【增加、修改、删除历史记账权限】，只能选择【本月】日期记账。"), QStringLiteral("jdate")};
  if (jdate.trimmed().isEmpty()) return {QStringLiteral("请选择日期"), QStringLiteral("jdate")};
  if (jleixing.trimmed().isEmpty()) return {QStringLiteral("请输入或选择【科目】名"), QStringLiteral("jleixing")};
  if (jbank.trimmed().isEmpty()) return {QStringLiteral("请输入或选择【账户】名"), QStringLiteral("jbank")};
  if (jmoney.trimmed().isEmpty()) return {QStringLiteral("请输入金额"), QStringLiteral("jmoney")};
  // Thousands separators are removed before parsing, so "1,234.5" reads as 1234.5; only the upper
  // bound is checked here.
  const std::optional<double> v = ReadNumber(QString(jmoney).remove(QLatin1Char(',')));
  if (!v) return {QStringLiteral("请输入金额"), QStringLiteral("jmoney")};
  if (*v > 99999999.99) return {QStringLiteral("金额不能超过99999999.99"), QStringLiteral("jmoney")};
  return {};
}

}  // namespace online
