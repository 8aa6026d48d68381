#include "bills/editor/bill_logic.h"
#include "bills/numbers/order_number.h"

#include <QDateTime>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/datefmt.h"
#include "common/json_guard.h"
#include "common/number_text.h"
#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/data/sql_columns.h"
#include "core/grid/grid_rows.h"
#include "core/helpers/helpers.h"
#include "core/settings/tsysmain.h"

namespace bills {

namespace {

const QString kSid = QStringLiteral("s_id");
const QString kCbPrice = QStringLiteral("s_cbprice");
const QString kNumber = QStringLiteral("s_number");
const QString kPrice = QStringLiteral("s_price");
const QString kMoney = QStringLiteral("s_money");

}  // namespace

// ---- Sides --------------------------------------------------------------------------

int BillSide::EditOffset(const QString& name) const {
  if (code == QLatin1String("rk") && (name == QLatin1String("f_money") || name == QLatin1String("f_txt2")))
    return 80;
  return 85;
}

const BillSide& OutboundSide() {
  static const BillSide s{QStringLiteral("ck"), QStringLiteral("出库开单"), "cktitles", QStringLiteral("s_ckprice"),
                          true, false};
  return s;
}

const BillSide& InboundSide() {
  static const BillSide s{QStringLiteral("rk"), QStringLiteral("入库开单"), "rktitles", QStringLiteral("s_rkprice"),
                          false, true};
  return s;
}

const BillSide* SideByCode(const QString& code) {
  if (code == QLatin1String("ck")) return &OutboundSide();
  if (code == QLatin1String("rk")) return &InboundSide();
  return nullptr;
}

const QStringList& HeaderControlNames() {
  static const QStringList names = [] {
    QStringList n{QStringLiteral("f_number"), QStringLiteral("f_com"), QStringLiteral("f_date"),
                  QStringLiteral("f_money")};
    for (int i = 1; i <= 11; ++i) n << QStringLiteral("f_txt%1").arg(i);
    return n;
  }();
  return names;
}

bool HasHeaderControl(const QString& name) { return HeaderControlNames().contains(name); }

// ---- Header layout ------------------------------------------------------------------

HeaderLayout LayoutHeader(const TFieldConfigArray& titles, int panelWidth, const BillSide& side) {
  HeaderLayout out;
  const int w = (panelWidth - 30) / 3;
  for (const auto& e : titles) {
    // Number, partner and date are always part of a bill, whatever the settings say.
    const bool visible = e.visible || e.name == QLatin1String("f_number") || e.name == QLatin1String("f_com") ||
                         e.name == QLatin1String("f_date");
    const bool hasControl = HasHeaderControl(e.name);
    if (!visible) {
      if (hasControl) out.cells.push_back(HeaderCell{e.name, e.title, false, {}, {}, 0});
      continue;
    }
    const int n = out.placed++;
    const int c = n % 3, r = n / 3;
    if (!hasControl) continue;  // the cell stays empty
    HeaderCell cell;
    cell.name = e.name;
    cell.title = e.title;
    cell.shown = true;
    cell.label = QPoint(20 + w * c, 20 + kHeaderRowHeight * r);
    cell.edit = QPoint(20 + w * c + side.EditOffset(e.name), 15 + kHeaderRowHeight * r);
    cell.editWidth = w - 100;
    out.cells.push_back(cell);
  }
  if (out.placed > 0) out.panelHeight = ((out.placed - 1) / 3 + 1) * kHeaderRowHeight + 20;
  return out;
}

// ---- Numbers ------------------------------------------------------------------------

bool ParseNumber(const QString& text, double* value) {
  const std::optional<double> v = ReadNumber(text);
  if (!v) return false;
  if (value) *value = *v;
  return true;
}

namespace {

// A line amount is money: held to the fen where it is made, so the figure stored is
// the one every window, statistic and printed bill shows and adds.
std::optional<QString> AmountToTheFen(const QString& a, const QString& b) {
  if (!ParseNumber(a, nullptr) || !ParseNumber(b, nullptr)) return std::nullopt;
  const std::optional<std::string> m = common::FixedProduct(a.toStdString(), b.toStdString(), 2);
  // An amount past what the money text holds to the fen is no amount either.
  if (!m || !ReadNumber(QString::fromStdString(*m))) return std::nullopt;
  return QString::fromStdString(*m);
}

}  // namespace

bool LineAmount(const QString& number, const QString& price, QString* amount) {
  const std::optional<QString> m = AmountToTheFen(number, price);
  if (!m) return false;
  if (amount) *amount = *m;
  return true;
}

// ---- Lines --------------------------------------------------------------------------

BillLines::BillLines() : fields_{kSid, kCbPrice} {}

void BillLines::Define(const TFieldConfigArray& stitles) {
  rows_.clear();
  fields_ = QStringList{kSid, kCbPrice};
  for (const auto& e : stitles)
    if (!e.name.isEmpty() && !fields_.contains(e.name)) fields_ << e.name;
}

void BillLines::Redefine(const TFieldConfigArray& stitles) {
  const QStringList before = fields_;
  std::vector<std::vector<QString>> rows = std::move(rows_);
  Define(stitles);
  std::vector<int> from;  // per field: its index before, or -1
  for (const QString& f : fields_) from.push_back(static_cast<int>(before.indexOf(f)));
  rows_.reserve(rows.size());
  for (const auto& old : rows) {
    std::vector<QString>& row = rows_.emplace_back(fields_.size());
    for (size_t f = 0; f < from.size(); ++f)
      if (from[f] >= 0) row[f] = old[static_cast<size_t>(from[f])];
  }
}

QString BillLines::Value(int row, int field) const {
  if (row < 0 || row >= Count() || field < 0 || field >= fields_.size()) return {};
  return rows_[row][field];
}

bool BillLines::SetStoredValue(int row, int field, const QString& text) {
  if (row < 0 || row >= Count() || field < 0 || field >= fields_.size()) return false;
  QString v = text;
  const QString& name = fields_[field];
  if (name == kSid) {
    bool ok = false;
    const qlonglong id = text.trimmed().toLongLong(&ok);
    if (!text.trimmed().isEmpty() && !ok) return false;
    v = text.trimmed().isEmpty() ? QString() : QString::number(id);
  } else if (name == kCbPrice) {
    double d = 0;
    if (!text.trimmed().isEmpty()) {
      if (!ParseNumber(text, &d)) return false;
      v = FormatNumber(d);
    } else {
      v.clear();
    }
  }
  rows_[row][field] = v;
  return true;
}

bool BillLines::SetValue(int row, int field, const QString& text) {
  if (text.size() > kLineTextSize) return false;
  if (field >= 0 && field < fields_.size() && fields_[field] == kMoney) {
    // A typed amount is held to the fen like a worked-out one; other text stays as typed.
    if (const std::optional<QString> m = AmountToTheFen(text, QStringLiteral("1")))
      return SetStoredValue(row, field, *m);
  }
  return SetStoredValue(row, field, text);
}

int BillLines::Append(int sid) {
  rows_.emplace_back(fields_.size());
  rows_.back()[0] = QString::number(sid);
  return Count() - 1;
}

void BillLines::AppendBlanks(int count) {
  for (int i = 0; i < count; ++i) Append(i);
}

void BillLines::Remove(int row) {
  if (row >= 0 && row < Count()) rows_.erase(rows_.begin() + row);
}

bool BillLines::IsSavedLine(int row) const {
  return !Value(row, kSpName).trimmed().isEmpty() && !Value(row, kNumber).trimmed().isEmpty();
}

bool BillLines::UpdateAmount(int row) {
  const int fp = FieldIndex(kPrice), fn = FieldIndex(kNumber), fm = FieldIndex(kMoney);
  if (fp < 0 || fn < 0 || fm < 0) return false;
  const QString price = Value(row, fp), number = Value(row, fn);
  if (price.isEmpty() || number.isEmpty() || Value(row, kSpName).isEmpty()) return false;
  QString amount;
  if (!LineAmount(number, price, &amount) || amount == Value(row, fm)) return false;
  return SetValue(row, fm, amount);
}

BillLines::Posted BillLines::Post(int row, int field, const QString& text) {
  if (row < 0 || row >= Count() || field < 0 || field >= fields_.size()) return Posted::Refused;
  const QString before = Value(row, field);
  if (text == before) return Posted::Unchanged;
  const QString amountBefore = Value(row, kMoney);
  if (!SetValue(row, field, text)) return Posted::Refused;
  if (Value(row, field) == before) return Posted::Unchanged;
  const QString& name = fields_[field];
  if (name == kNumber || name == kPrice || (name == kSpName && amountBefore.isEmpty())) UpdateAmount(row);
  return Posted::Changed;
}

bool BillLines::IsBlank(int row) const {
  for (int f = 1; f < fields_.size(); ++f)  // field 0 is the row number
    if (!rows_[row][f].isEmpty()) return false;
  return true;
}

bool BillLines::SameLines(const BillLines& other) const {
  QStringList mine = fields_, theirs = other.fields_;
  mine.sort();
  theirs.sort();
  if (mine != theirs) return false;
  int a = 0, b = 0;
  for (;;) {
    while (a < Count() && IsBlank(a)) ++a;
    while (b < other.Count() && other.IsBlank(b)) ++b;
    if (a == Count() || b == other.Count()) return a == Count() && b == other.Count();
    for (int f = 1; f < fields_.size(); ++f)
      if (rows_[a][f] != other.Value(b, fields_[f])) return false;
    ++a;
    ++b;
  }
}

common::DecimalSum BillLines::ExactSum() const {
  common::DecimalSum sum;
  const int fm = FieldIndex(kMoney);
  if (fm < 0) return sum;
  // The amounts are added as the decimal texts they are, so the total is their true
  // sum rounded once. Each is read as the statistics and list footers read it, by the
  // number it starts with; one past the number limit is no amount and adds nothing.
  for (int i = 0; i < Count(); ++i) {
    if (!IsSavedLine(i)) continue;
    const std::string text = rows_[i][fm].toStdString();
    const std::string_view number = common::NumberAtStart(text);
    if (ReadNumber(QString::fromUtf8(number.data(), static_cast<qsizetype>(number.size()))))
      sum.Add(number);
  }
  return sum;
}

double BillLines::Sum() const { return ExactSum().Value(); }

QString BillLines::Total() const { return QString::fromStdString(ExactSum().Money()); }

// ---- Checks -------------------------------------------------------------------------

BillCheck ValidateBill(const HeaderValues& header, const BillLines& lines, const QString& numberCaption,
                       const QString& partnerCaption, const QString& productCaption) {
  auto value = [&](const char* name) {
    auto it = header.find(QString::fromLatin1(name));
    return it == header.end() ? QString() : it->second.trimmed();
  };
  BillCheck r;
  r.ok = false;
  if (value("f_number").isEmpty()) {
    r.message = QStringLiteral("请输入") + numberCaption;
    r.focus = BillCheck::Focus::Number;
    return r;
  }
  if (value("f_com").isEmpty()) {
    r.message = QStringLiteral("请输入") + partnerCaption;
    r.focus = BillCheck::Focus::Partner;
    return r;
  }
  bool any = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const bool hasName = !lines.Value(i, kSpName).trimmed().isEmpty();
    const bool hasNumber = !lines.Value(i, kNumber).trimmed().isEmpty();
    if (!hasName && hasNumber) {
      r.message = QStringLiteral("当前行填写了数量，【") + productCaption + QStringLiteral("】必须填写");
      r.focus = BillCheck::Focus::ProductColumn;
      r.row = i;
      return r;
    }
    if (hasName && hasNumber) any = true;
  }
  if (!any) {
    r.message = QStringLiteral("请添加至少一行明细");
    r.focus = BillCheck::Focus::Grid;
    return r;
  }
  return BillCheck{};
}

// ---- Saving -------------------------------------------------------------------------

namespace {

const char* kInsertHeader =
    "INSERT INTO jy_kuf (f_txt1, f_txt2, f_txt3, f_txt4, f_txt5, f_txt6, f_txt7, f_txt8, f_txt9, f_txt10, "
    "f_txt11, f_txt12, f_money, f_number, f_com, f_no, f_type, f_date) VALUES (:f_txt1, :f_txt2, :f_txt3, "
    ":f_txt4, :f_txt5, :f_txt6, :f_txt7, :f_txt8, :f_txt9, :f_txt10, :f_txt11, :f_txt12, :f_money, :f_number, "
    ":f_com, :f_no, :f_type, :f_date)";
const char* kUpdateHeader =
    "UPDATE jy_kuf SET f_txt1=:f_txt1, f_txt2=:f_txt2, f_txt3=:f_txt3, f_txt4=:f_txt4, f_txt5=:f_txt5, "
    "f_txt6=:f_txt6, f_txt7=:f_txt7, f_txt8=:f_txt8, f_txt9=:f_txt9, f_txt10=:f_txt10, f_txt11=:f_txt11, "
    "f_txt12=:f_txt12, f_money=:f_money, f_number=:f_number, f_com=:f_com, f_type=:f_type, f_date=:f_date "
    "WHERE f_no=:f_no";

// The line fields that are written, as (quoted column, field index): every field of
// the line set that is a real column of jy_kus, whether its grid column is shown or
// not, so that hiding a column never erases what is stored in it. The editor's row
// number and the two key columns are never taken from the line set. A configured
// field that is no column is refused by name: what is typed into it would otherwise
// be dropped without a word.
std::vector<std::pair<std::string, int>> WrittenLineFields(Db& db, const BillLines& lines) {
  const SqlAllowList cols = SqlAllowList::BillLines(db);
  const QString refusal = QStringLiteral("无效的字段：");
  std::vector<std::pair<std::string, int>> out;
  for (int i = 0; i < lines.Fields().size(); ++i) {
    const QString& f = lines.Fields()[i];
    if (f == kSid || f == QLatin1String("s_fno") || f == QLatin1String("s_ftype")) continue;
    out.emplace_back(cols.Quoted(f, refusal), i);
  }
  return out;
}

}  // namespace

SaveResult SaveBill(Db& db, const BillSide& side, int editMode, const QString& editKey, const HeaderValues& header,
                    const BillLines& lines, const std::function<QString()>& newKey) {
  SaveResult res;
  const QString kLinesFailed = QStringLiteral("保存明细数据失败: ");
  // Refused before anything is written or a key is taken.
  std::vector<std::pair<std::string, int>> fields;
  try {
    if (!lines.Empty()) fields = WrittenLineFields(db, lines);
  } catch (const std::exception& e) {
    res.message = kLinesFailed + DbErrorText(e);
    return res;
  }
  const QString key = editMode == 0 ? (newKey ? newKey() : NewBillKey()) : editKey;
  std::unique_ptr<TxGuard> tx;
  try {
    tx = std::make_unique<TxGuard>(db);
    SQLite::Statement q(db.raw(), editMode == 0 ? kInsertHeader : kUpdateHeader);
    auto text = [&](const char* name) {
      auto it = header.find(QString::fromLatin1(name));
      return it == header.end() ? std::string() : it->second.toStdString();
    };
    for (int i = 1; i <= 11; ++i) {
      const std::string n = "f_txt" + std::to_string(i);
      q.bind(":" + n, text(n.c_str()));
    }
    q.bind(":f_txt12", std::string());  // never carries a value
    for (const char* n : {"f_money", "f_number", "f_com", "f_date"}) q.bind(std::string(":") + n, text(n));
    q.bind(":f_no", key.toStdString());
    q.bind(":f_type", side.code.toStdString());
    if (q.exec() == 0) throw std::runtime_error("单据不存在或已被删除");
  } catch (const std::exception& e) {
    tx.reset();  // rolls back
    res.message = QStringLiteral("保存数据失败: ") + DbErrorText(e);
    return res;
  }

  try {
    if (!lines.Empty()) {
      if (editMode != 0) {
        SQLite::Statement del(db.raw(), "DELETE FROM jy_kus WHERE s_fno = :s_fno");
        del.bind(":s_fno", key.toStdString());
        del.exec();
      }
      std::vector<std::string> cols = {"s_fno", "s_ftype"};
      std::vector<int> idx;
      for (const auto& f : fields) {
        cols.push_back(f.first);
        idx.push_back(f.second);
      }
      SQLite::Statement ins(db.raw(), InsertSql("jy_kus", cols));
      const std::string fno = key.toStdString(), ftype = side.code.toStdString();
      for (int r = 0; r < lines.Count(); ++r) {
        if (!lines.IsSavedLine(r)) continue;
        ins.reset();
        ins.bind(1, fno);
        ins.bind(2, ftype);
        for (size_t i = 0; i < idx.size(); ++i) ins.bind(static_cast<int>(i) + 3, lines.Value(r, idx[i]).toStdString());
        ins.exec();
      }
    }
    tx->Commit();
  } catch (const std::exception& e) {
    tx.reset();  // the header change goes with the lines
    res.message = kLinesFailed + DbErrorText(e);
    return res;
  }
  res.ok = true;
  res.key = key;
  return res;
}

// ---- Loading ------------------------------------------------------------------------

bool LoadBill(Db& db, const QString& key, HeaderValues* header, BillLines* lines) {
  bool found = false;
  QString fno;
  {
    SQLite::Statement q(db.raw(), "SELECT * FROM jy_kuf WHERE f_no = :f_no");
    q.bind(":f_no", key.toStdString());
    if (q.executeStep()) {
      found = true;
      for (int i = 0; i < q.getColumnCount(); ++i) {
        const QString name = QString::fromUtf8(q.getColumnName(i));
        if (name == QLatin1String("f_no")) fno = ColumnText(q.getColumn(i));
        if (header && HasHeaderControl(name)) (*header)[name] = ColumnText(q.getColumn(i));
      }
    }
  }
  if (lines) {
    if (found) {
      SQLite::Statement q(db.raw(), "SELECT * FROM jy_kus WHERE s_fno = :s_fno ORDER BY s_id");
      q.bind(":s_fno", fno.toStdString());
      std::vector<int> map;
      while (q.executeStep()) {
        if (map.empty()) {
          for (int i = 0; i < q.getColumnCount(); ++i)
            map.push_back(lines->FieldIndex(QString::fromUtf8(q.getColumnName(i))));
        }
        const int row = lines->Append(lines->Count());
        for (int i = 0; i < q.getColumnCount(); ++i) {
          if (map[i] < 0) continue;
          const SQLite::Column c = q.getColumn(i);
          QString v = ColumnText(c);
          if (c.isNull() && lines->Fields()[map[i]] == kPrice) v = QStringLiteral("0");
          lines->SetStoredValue(row, map[i], v);  // a value that does not fit is skipped
        }
      }
    }
    lines->AppendBlanks(kBlankLines);
  }
  return found;
}

// ---- Product and partner picks ------------------------------------------------------

bool FillProductLine(Db& db, const BillSide& side, const TFieldConfigArray& stitles, BillLines& lines, int row,
                     const QString& productId) {
  if (productId.trimmed().isEmpty() || stitles.empty() || row < 0 || row >= lines.Count()) return false;
  SQLite::Statement q(db.raw(), "SELECT * FROM jy_spbase WHERE s_id = :id");
  q.bind(":id", productId.toStdString());
  if (!q.executeStep()) return false;
  std::map<QString, QString> product;
  for (int i = 0; i < q.getColumnCount(); ++i)
    product[QString::fromUtf8(q.getColumnName(i))] = ColumnText(q.getColumn(i));

  bool priceShown = false;
  for (const auto& e : stitles) {
    // The product-name column is always shown.
    const bool shown = e.visible || e.name == kSpName;
    if (e.name == kPrice && shown) priceShown = true;
    if (!shown || !lines.HasField(e.name)) continue;
    auto it = product.find(e.name);
    if (it != product.end()) lines.SetValue(row, e.name, it->second);  // a value that does not fit is skipped
  }
  lines.SetValue(row, kNumber, QStringLiteral("1"));
  if (priceShown) {
    auto it = product.find(side.priceColumn);
    if (it != product.end()) lines.SetValue(row, kPrice, it->second);
    auto cb = product.find(kCbPrice);
    if (cb != product.end() && !cb->second.isEmpty()) lines.SetValue(row, kCbPrice, cb->second);
  }
  lines.UpdateAmount(row);
  return true;
}

void ApplyPartnerRow(const std::map<QString, QString>& partnerRow, const TFieldConfigArray& headerTitles,
                     const std::function<bool(const QString&)>& editShown, HeaderValues& header) {
  for (const auto& e : headerTitles) {
    const bool target = e.name == QLatin1String("f_com") || e.name == QLatin1String("f_money") ||
                        (e.name.startsWith(QLatin1String("f_txt")) && HasHeaderControl(e.name));
    if (!target) continue;
    auto it = partnerRow.find(e.name);
    if (it == partnerRow.end()) continue;
    if (editShown && !editShown(e.name)) continue;
    header[e.name] = it->second;
  }
}

QString FallbackBillNumber() {
  return QStringLiteral("D") + common::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), QDateTime::currentDateTime());
}

QString NewBillNumber(Db& db, const QString& moduleCode, QString* notice) {
  if (notice) notice->clear();
  OrderNumberEngine engine(db);
  TOrderNumberRuleInfo rule;
  if (!engine.LoadOrderRule(moduleCode, rule)) return FallbackBillNumber();
  TOrderNumberResult result;
  engine.AdvanceOrderSequence(rule, result);
  if (result.success) return result.number;
  const QString number = FallbackBillNumber();
  if (notice)
    *notice = QStringLiteral("未能按单号规则生成新单号，本单暂用单号 %1。\n").arg(number) + result.error;
  return number;
}

// ---- Document -----------------------------------------------------------------------

SaveResult BillDocument::Save(Db& db, const std::function<QString()>& newKey) {
  if (Untouched()) {
    SaveResult r;
    SQLite::Statement q(db.raw(), "SELECT 1 FROM jy_kuf WHERE f_no = :f_no");
    q.bind(":f_no", EditKey.toStdString());
    r.ok = q.executeStep();
    if (r.ok)
      r.key = EditKey;
    else
      r.message = QStringLiteral("保存数据失败: 单据不存在或已被删除");
    return r;
  }
  SaveResult r = SaveBill(db, *side_, EditMode, EditKey, header, lines, newKey);
  if (r.ok) {
    EditMode = 1;
    EditKey = r.key;
    MarkStored();
  }
  return r;
}

bool BillDocument::Load(Db& db) {
  if (EditKey.isEmpty()) return false;
  lines.Clear();
  header.clear();
  const bool found = LoadBill(db, EditKey, &header, &lines);
  if (found) MarkStored();
  return found;
}

void BillDocument::MarkStored() { stored_ = Stored{EditKey, header, lines}; }

bool BillDocument::Untouched() const {
  if (EditMode != 1 || !stored_ || stored_->key != EditKey) return false;
  // Only the header edits count: a value the editor has no edit for is never written.
  for (const QString& name : HeaderControlNames()) {
    const auto now = header.find(name), then = stored_->header.find(name);
    const QString a = now == header.end() ? QString() : now->second;
    const QString b = then == stored_->header.end() ? QString() : then->second;
    if (a != b) return false;
  }
  return lines.SameLines(stored_->lines);
}

// ---- Print template design ----------------------------------------------------------

namespace {

bool IsOutbound(const BillSide& side) { return side.code == QLatin1String("ck"); }

std::optional<ojson>& HeldTemplate(Tsysmain& settings, const BillSide& side) {
  return IsOutbound(side) ? settings.mobck : settings.mobrk;
}

}  // namespace

BillPrintData BuildBillPrintData(Db& db, const Tsysmain& settings, const BillSide& side, const QString& key) {
  const TFieldConfigArray headerTitles = ReadFieldConfig(settings.setjson, side.titlesKey, QStringLiteral("f_txt"));
  const TFieldConfigArray lineTitles = ReadFieldConfig(settings.setjson, "stitles");
  ojson master = ojson::array();
  SQLite::Statement head(db.raw(), "SELECT * FROM jy_kuf WHERE f_no = :f_no");
  head.bind(":f_no", key.toStdString());
  while (head.executeStep()) master.push_back(PrintObjectOf(head, headerTitles, ojson::object()));
  ojson detail = ojson::array();
  // s_id grows with every saved line, so it is the order the lines were entered in.
  SQLite::Statement lines(db.raw(), "SELECT * FROM jy_kus WHERE s_fno = :s_fno ORDER BY s_id");
  lines.bind(":s_fno", key.toStdString());
  int no = 0;
  while (lines.executeStep()) {
    ojson o = ojson::object();
    o["序号"] = ++no;
    detail.push_back(PrintObjectOf(lines, lineTitles, std::move(o)));
  }
  return {master.dump(), detail.dump()};
}

std::string HeldTemplateText(const Tsysmain& settings, const BillSide& side) {
  const std::optional<ojson>& held = IsOutbound(side) ? settings.mobck : settings.mobrk;
  return held && held->is_object() ? held->dump() : std::string("{}");
}

bool StoreDesignedTemplate(Db& db, Tsysmain& settings, const BillSide& side, const char* text) noexcept {
  try {
    if (!text) return false;
    ojson parsed = common::ParseGuardedJson(text);
    if (!parsed.is_object() || !parsed.contains("v_module")) return false;
    HeldTemplate(settings, side) = std::move(parsed);
    const char* sql = IsOutbound(side) ? "UPDATE jy_sys SET s_mobck = :mobck WHERE s_id = 1"
                                       : "UPDATE jy_sys SET s_mobrk = :mobrk WHERE s_id = 1";
    SQLite::Statement q(db.raw(), sql);
    q.bind(1, std::string(text));
    return q.exec() > 0;
  } catch (...) {
    // The held template may already be the new one; the stored one stays as it was.
    return false;
  }
}

}  // namespace bills
