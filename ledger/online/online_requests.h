#pragma once
// The key=value lines the online account-book windows prepare for their server. No
// server belongs to this program: the lists are built and dropped, so these pure
// builders are all there is of the exchange.
#include <QString>
#include <QStringList>

namespace online {

// The entry list's filter, as its page holds it.
struct ListQuery {
  QString perpage;  // page size
  QString fs2z;     // "sr" income, "zc" expense
  QString sdate, edate;
  QString fjzb;     // account-book code
  QString keyword;  // trimmed by the builder
  QString key1, key2;
  QString xsort;
  QString token;
};

// Search and paging ("page=" the page asked for).
QStringList SearchRequest(const ListQuery& q, int page = 1);
// The advanced search: the search without the keyword line, page 1.
QStringList AdvancedSearchRequest(const ListQuery& q);
// One advanced condition: field code + operator + "!*" + value; empty without a
// field code or a value.
QString AdvancedKey(const QString& fieldCode, const QString& op, const QString& value);

QStringList DeleteRequest(const QString& id, const QString& jfid, double jmoney, const QString& token);
// The editor's picture list; an empty list (a new entry) is sent as "[]".
QStringList FilesRequest(const QString& pictures, const QString& token);

struct EntryFields {
  QString jid, jdate, jleixing, jxiangmu, jmark, jcom;
  double jmoney = 0;  // as typed, positive
  QString jother1, jother2, jbank;
  QString fs2z, fjzb, fname, jpicjson, token, jfid;
};
// Save: the amount negated for an expense; editId empty for a new entry, otherwise
// shownMoney is the amount the editor showed when it opened.
QStringList SaveRequest(const EntryFields& e, const QString& editId, double shownMoney);

// The category picker's requests; an empty id saves a new category.
QStringList CategoryListRequest(const QString& ftype, const QString& jzb, const QString& token);
QStringList CategorySaveRequest(const QString& id, const QString& ftype, const QString& jzb, const QString& fname,
                                const QString& token);
QStringList CategoryDeleteRequest(const QString& id, const QString& token);

// Category type of an editor field: type code + "leixing"/"xiangmu"/"com" for the
// subject, business item and person fields, the field's name for the others.
QString CategoryType(const QString& fs2z, const QString& field);

// The field codes of the advanced search by caption ("账户=jbank", ...).
QStringList FieldKeyList();

}  // namespace online

namespace online {

// Why the current user may not change (edit or delete) a row of the list; empty
// when he may. rights as the settings object holds them.
QString ChangeRefusal(const QStringList& rights, const QString& rowFuser, const QString& userFuser,
                      const QString& rowDate, const QString& curMonth);

// The editor's checks in order; the message and the field it focuses, both empty
// when the entry may be saved. jmoney is the typed text.
struct InputRefusal {
  QString message;
  QString field;
};
InputRefusal CheckEntryInput(const QStringList& rights, const QString& curMonth, const QString& jdate,
                             const QString& jleixing, const QString& jbank, const QString& jmoney);

}  // namespace online
