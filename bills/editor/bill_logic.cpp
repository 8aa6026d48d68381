/*
 * Holds the bill rules that need no window: where the header fields sit, the line set and its
 * figures, the checks before saving, the reads and writes of a bill in jy_kuf (header) and jy_kus
 * (lines), product and partner fills, new bill numbers and the print data. BillLines keeps every
 * line as a row of texts, one per field. Field 0 is the row number and field 1 the cost price, and
 * each edit passes through Post or SetValue, which hold figures in the form ReadNumber reads and
 * amounts to the fen. BillDocument joins a header map, the lines and the image of the bill as last
 * read or written. Save compares that image with the database inside one transaction, so a bill
 * changed by another program is not overwritten unless the user asks for it.
 */
#include "bills/editor/bill_logic.h"
#include "bills/numbers/order_number.h"

#include <QDateTime>
#include <algorithm>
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

// Field names used by the line rules; s_id and s_cbprice are also the two fields every line set
// starts with, at indexes 0 and 1.
const QString kSid = QStringLiteral("s_id");
const QString kCbPrice = QStringLiteral("s_cbprice");
const QString kNumber = QStringLiteral("s_number");
const QString kPrice = QStringLiteral("s_price");
const QString kMoney = QStringLiteral("s_money");

}  // namespace

// ---- Sides --------------------------------------------------------------------------

int BillSide::EditOffset(const QString& name) const {
  // The inbound side's money and f_txt2 edits sit 80 pixels right of their label; every other edit
  // sits 85 pixels right, which LayoutHeader adds to the label's x.
  if (code == QLatin1String("rk") && (name == QLatin1String("f_money") || name == QLatin1String("f_txt2")))
    return 80;
  return 85;
}

// A function-local static, so the side lives for the whole program and SideByCode can hand out its
// address.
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

// Any code other than "ck" or "rk" gives null, which callers must check before using the side.
const BillSide* SideByCode(const QString& code) {
  if (code == QLatin1String("ck")) return &OutboundSide();
  if (code == QLatin1String("rk")) return &InboundSide();
  return nullptr;
}

// Fifteen names, built once: number, partner, date, money, then f_txt1 to f_txt11; only these are
// loaded into the header map and compared by Untouched.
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
  // Places visible entries in three columns, row by row; for example a panel 930 wide gives w =
  // 300, so the third visible entry (n = 2) gets its label at x 620, its edit at 705 (offset 85)
  // and an edit width of 200.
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
    // The slot is counted before the control check, so a visible entry with no edit leaves a gap
    // in the grid instead of closing it up.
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
  // Height covers every started row: 7 placed entries give (6 / 3 + 1) = 3 rows of
  // kHeaderRowHeight plus a 20-pixel margin; with nothing placed the default height stays.
  if (out.placed > 0) out.panelHeight = ((out.placed - 1) / 3 + 1) * kHeaderRowHeight + 20;
  return out;
}

// ---- Numbers ------------------------------------------------------------------------

bool ParseNumber(const QString& text, double* value) {
  // value may be null when the caller only wants to know whether the text reads as a number.
  const std::optional<double> v = ReadNumber(text);
  if (!v) return false;
  if (value) *value = *v;
  return true;
}

namespace {

// A line amount is money: held to the fen where it is made, so the figure stored is
// the one every window, statistic and printed bill shows and adds.
std::optional<QString> AmountToTheFen(const QString& a, const QString& b) {
  // Both factors must read as numbers first; FixedProduct then multiplies the decimal texts and
  // keeps two places, so no binary rounding enters the amount.
  if (!ParseNumber(a, nullptr) || !ParseNumber(b, nullptr)) return std::nullopt;
  const std::optional<std::string> m = common::FixedProduct(a.toStdString(), b.toStdString(), 2);
  // An amount past what the money text holds to the fen is no amount either.
  if (!m || !ReadNumber(QString::fromStdString(*m))) return std::nullopt;
  return QString::fromStdString(*m);
}

}  // namespace

// False when either factor is unreadable or the product is too large to read back as a number;
// amount may be null to test only.
bool LineAmount(const QString& number, const QString& price, QString* amount) {
  const std::optional<QString> m = AmountToTheFen(number, price);
  if (!m) return false;
  if (amount) *amount = *m;
  return true;
}

bool IsNumberField(const QString& field) {
  return field == kNumber || field == kPrice || field == kMoney || field == kCbPrice;
}

QString NotANumberMessage(int row, const QString& caption, const QString& typed) {
  return QStringLiteral("第%1行“%2”不是有效的数字，输入为“%3”").arg(row + 1).arg(caption, typed);
}

// ---- Lines --------------------------------------------------------------------------

BillLines::BillLines() : fields_{kSid, kCbPrice} {}

// Drops every line; s_id and s_cbprice always lead, and entries with an empty or repeated name are
// skipped, so a field's index is not its position in stitles.
void BillLines::Define(const TFieldConfigArray& stitles) {
  rows_.clear();
  fields_ = QStringList{kSid, kCbPrice};
  for (const auto& e : stitles)
    if (!e.name.isEmpty() && !fields_.contains(e.name)) fields_ << e.name;
}

// Keeps the lines across a new definition: for old fields [s_id, s_cbprice, a, b] and new [s_id,
// s_cbprice, b, c], from is [0, 1, 3, -1], so b keeps its values, c starts empty and a's values
// are lost.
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

// Out-of-range rows or fields give an empty string, which the emptiness checks elsewhere treat as
// a missing value.
QString BillLines::Value(int row, int field) const {
  if (row < 0 || row >= Count() || field < 0 || field >= fields_.size()) return {};
  return rows_[row][field];
}

// Stores without the number grammar except for the two key fields: s_id must be an integer (" 007
// " is stored as "7"), and s_cbprice is reformatted by FormatNumber; an empty text clears either.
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

// Texts longer than kLineTextSize are refused whatever the field.
bool BillLines::SetValue(int row, int field, const QString& text) {
  if (text.size() > kLineTextSize) return false;
  if (field >= 0 && field < fields_.size() && IsNumberField(fields_[field])) {
    // A figure is stored as the grammar reads it, so every statistic and total reads
    // the same figure the user saw; anything else stays out of the line.
    const QString plain = PlainNumberText(text).trimmed();
    // An emptied number field is cleared, not refused.
    if (plain.isEmpty()) return SetStoredValue(row, field, QString());
    if (!ReadNumber(plain)) return false;
    if (fields_[field] == kMoney) {
      // A typed amount is held to the fen like a worked-out one.
      const std::optional<QString> m = AmountToTheFen(plain, QStringLiteral("1"));
      return m && SetStoredValue(row, field, *m);
    }
    // Quantity, price and cost price are stored in their plain form, so a figure the user typed in
    // another form is kept as the text ReadNumber accepts.
    return SetStoredValue(row, field, plain);
  }
  return SetStoredValue(row, field, text);
}

// The new line holds only its row number; the caller chooses that number, so it need not match the
// line's position.
int BillLines::Append(int sid) {
  rows_.emplace_back(fields_.size());
  rows_.back()[0] = QString::number(sid);
  return Count() - 1;
}

// Numbers the blanks 0 to count - 1 whatever lines already exist, so these numbers repeat ones
// already in use.
void BillLines::AppendBlanks(int count) {
  for (int i = 0; i < count; ++i) Append(i);
}

void BillLines::Remove(int row) {
  if (row >= 0 && row < Count()) rows_.erase(rows_.begin() + row);
}

bool BillLines::IsSavedLine(int row) const {
  // A line is written on save only when it has both a product name and a quantity; all other lines
  // are dropped or named by DroppedLinesQuestion.
  return !Value(row, kSpName).trimmed().isEmpty() && !Value(row, kNumber).trimmed().isEmpty();
}

// Ignores whitespace, unlike IsBlank, which counts a cell holding only spaces as content.
bool BillLines::HoldsSomething(int row) const {
  if (row < 0 || row >= Count()) return false;
  for (int f = 1; f < fields_.size(); ++f)  // field 0 is the row number
    if (!rows_[row][f].trimmed().isEmpty()) return true;
  return false;
}

// Such a value can reach a line only through SetStoredValue, for example from a stored bill, since
// SetValue refuses unreadable figures.
bool BillLines::IsUnreadableNumber(int row, int field) const {
  if (field < 0 || field >= fields_.size() || !IsNumberField(fields_[field])) return false;
  const QString v = Value(row, field);
  return !v.trimmed().isEmpty() && !ReadNumber(v);
}

// Works only when price, quantity and product name are all set; an amount that cannot be made is
// stored as empty, and true means the stored amount changed.
bool BillLines::UpdateAmount(int row) {
  const int fp = FieldIndex(kPrice), fn = FieldIndex(kNumber), fm = FieldIndex(kMoney);
  if (fp < 0 || fn < 0 || fm < 0) return false;
  const QString price = Value(row, fp), number = Value(row, fn);
  if (price.isEmpty() || number.isEmpty() || Value(row, kSpName).isEmpty()) return false;
  QString amount;
  if (!LineAmount(number, price, &amount)) amount.clear();
  if (amount == Value(row, fm)) return false;
  return SetStoredValue(row, fm, amount);
}

// Applies one typed cell and keeps the amount in step: for name set, quantity "2" and price "3.5",
// typing "4" as the quantity stores it and works the amount out again from 4 and 3.5.
BillLines::Posted BillLines::Post(int row, int field, const QString& text) {
  if (row < 0 || row >= Count() || field < 0 || field >= fields_.size()) return Posted::Refused;
  const QString& name = fields_[field];
  const QString before = Value(row, field);
  // A cell closed as it was opened leaves its line alone, also one whose stored figure
  // the grammar cannot read (the line is marked, and the save names it); only a
  // full-width figure typed again is taken in its plain form.
  if (text == before && !(IsUnreadableNumber(row, field) && ReadTypedNumber(text))) return Posted::Unchanged;
  const bool factor = name == kNumber || name == kPrice;
  const bool hadFactors = !Value(row, kNumber).trimmed().isEmpty() && !Value(row, kPrice).trimmed().isEmpty();
  const bool hadName = !Value(row, kSpName).trimmed().isEmpty();
  if (factor) {
    // A quantity or price is refused when its amount would pass what the money text
    // holds; an other factor the grammar cannot read is no reason to refuse this one.
    const QString plain = PlainNumberText(text).trimmed();
    const QString other = Value(row, name == kNumber ? kPrice : kNumber);
    // The check runs only when both factors read, so a bad figure in the other column is left for
    // the save check to report.
    if (!plain.isEmpty() && ReadNumber(plain) && ReadNumber(other) && !LineAmount(plain, other, nullptr))
      return Posted::Refused;
  }
  if (!SetValue(row, field, text)) return Posted::Refused;
  // A text that becomes the old value after normalising (typing " 5" over "5") changes nothing and
  // is reported as unchanged.
  if (Value(row, field) == before) return Posted::Unchanged;
  if (factor) {
    const bool hasAll = !Value(row, kNumber).trimmed().isEmpty() && !Value(row, kPrice).trimmed().isEmpty() &&
                        !Value(row, kSpName).trimmed().isEmpty();
    // With both factors and a name the amount is worked out; losing a factor that was set before
    // clears the amount, since it no longer follows from the line.
    if (hasAll) {
      UpdateAmount(row);
    } else if (hadFactors && HasField(kMoney)) {
      // The amount was made of (or typed against) the quantity and price before.
      SetStoredValue(row, FieldIndex(kMoney), QString());
    }
  } else if (name == kSpName && !hadName) {
    // A name given to a line whose factors were already set makes its amount now, because
    // UpdateAmount needs the name.
    UpdateAmount(row);
  }
  return Posted::Changed;
}

// Does not check row bounds; callers pass only rows below Count().
bool BillLines::IsBlank(int row) const {
  for (int f = 1; f < fields_.size(); ++f)  // field 0 is the row number
    if (!rows_[row][f].isEmpty()) return false;
  return true;
}

// Compares field sets as sets and values by field name, skipping blank lines on both sides and
// field 0, so renumbered lines, added blanks or reordered fields still count as the same.
bool BillLines::SameLines(const BillLines& other) const {
  QStringList mine = fields_, theirs = other.fields_;
  mine.sort();
  theirs.sort();
  if (mine != theirs) return false;
  int a = 0, b = 0;
  for (;;) {
    while (a < Count() && IsBlank(a)) ++a;
    while (b < other.Count() && other.IsBlank(b)) ++b;
    // Ends when either side runs out of non-blank lines; the sets match only if both ran out
    // together.
    if (a == Count() || b == other.Count()) return a == Count() && b == other.Count();
    for (int f = 1; f < fields_.size(); ++f)
      if (rows_[a][f] != other.Value(b, fields_[f])) return false;
    ++a;
    ++b;
  }
}

// Adds only lines that would be saved, so the total is the sum of what SaveBill writes.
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

// The exact sum turned into a double, for display figures; Total gives the money text instead.
double BillLines::Sum() const { return ExactSum().Value(); }

QString BillLines::Total() const { return QString::fromStdString(ExactSum().Money()); }

// ---- Checks -------------------------------------------------------------------------

std::vector<UnreadableFigure> UnreadableFigures(const BillLines& lines, const LineCaption& lineCaption) {
  // Row by row and, within a row, field by field, so ValidateBill can walk the list alongside its
  // line loop with a single index.
  std::vector<UnreadableFigure> out;
  for (int r = 0; r < lines.Count(); ++r) {
    for (int f = 0; f < lines.Fields().size(); ++f) {
      if (!lines.IsUnreadableNumber(r, f)) continue;
      const QString& name = lines.Fields()[f];
      const QString caption = lineCaption ? lineCaption(name) : name;
      out.push_back({r, name, NotANumberMessage(r, caption, lines.Value(r, f))});
    }
  }
  return out;
}

// Asks about lines that hold something yet would not be saved; for row 0 lacking a quantity, row 1
// lacking a name and row 2 lacking a quantity, it names rows 1 and 3 first, then row 2, and uses
// the plural ending since three lines are dropped.
QString DroppedLinesQuestion(const BillLines& lines, const LineCaption& lineCaption, int* firstRow) {
  auto caption = [&](const QString& field) { return lineCaption ? lineCaption(field) : field; };
  // What each line lacks, in the order the lines stand; lines lacking the same thing
  // are named together ("第1、3行没有数量").
  std::vector<std::pair<QString, QStringList>> lacks;
  int first = -1, count = 0;
  for (int r = 0; r < lines.Count(); ++r) {
    if (lines.IsSavedLine(r) || !lines.HoldsSomething(r)) continue;
    // A line with no name is reported as lacking the name even when its quantity is also empty.
    const QString missing = lines.Value(r, kSpName).trimmed().isEmpty() ? kSpName : kNumber;
    auto it = std::find_if(lacks.begin(), lacks.end(), [&](const auto& l) { return l.first == missing; });
    if (it == lacks.end()) it = lacks.insert(lacks.end(), {missing, {}});
    it->second << QString::number(r + 1);
    if (first < 0) first = r;
    ++count;
  }
  // firstRow is -1 when no line is dropped; the empty text then means there is nothing to ask.
  if (firstRow) *firstRow = first;
  if (lacks.empty()) return {};
  QStringList parts;
  for (const auto& [missing, rows] : lacks)
    parts << QStringLiteral("第") + rows.join(QStringLiteral("、")) + QStringLiteral("行没有") + caption(missing);
  return parts.join(QStringLiteral("，")) +
         (count == 1 ? QStringLiteral("，保存时不会保存该行。是否继续保存？")
                     : QStringLiteral("，保存时不会保存这些行。是否继续保存？"));
}

// Checks in a fixed order and stops at the first failure: number, partner, header total, then each
// line, and last whether any line would be saved.
BillCheck ValidateBill(const HeaderValues& header, const BillLines& lines, const QString& numberCaption,
                       const QString& partnerCaption, const QString& productCaption, const LineCaption& lineCaption,
                       const QString& moneyCaption) {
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
  // The header total as the user may have typed it: nothing the grammar cannot read is
  // stored as a figure.
  if (const QString money = value("f_money"); !money.isEmpty() && !ReadNumber(money)) {
    r.message = QStringLiteral("“") + moneyCaption + QStringLiteral("”不是有效的数字，输入为“") + money +
                QStringLiteral("”");
    r.focus = BillCheck::Focus::Money;
    return r;
  }
  const std::vector<UnreadableFigure> unreadable = UnreadableFigures(lines, lineCaption);
  bool any = false;
  size_t nextUnreadable = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    // An unreadable figure on a line is reported before that line's missing name.
    if (nextUnreadable < unreadable.size() && unreadable[nextUnreadable].row == i) {
      r.message = unreadable[nextUnreadable].message;
      r.focus = BillCheck::Focus::Cell;
      r.row = i;
      r.field = unreadable[nextUnreadable].field;
      return r;
    }
    const bool hasName = !lines.Value(i, kSpName).trimmed().isEmpty();
    const bool hasNumber = !lines.Value(i, kNumber).trimmed().isEmpty();
    if (!hasName && hasNumber) {
      r.message = QStringLiteral("当前行填写了数量，【") + productCaption + QStringLiteral("】必须填写");
      r.focus = BillCheck::Focus::ProductColumn;
      r.row = i;
      return r;
    }
    // A line with a name and no quantity passes here; it is not saved and is named by
    // DroppedLinesQuestion.
    if (hasName && hasNumber) any = true;
  }
  if (!any) {
    r.message = QStringLiteral("请添加至少一行明细");
    r.focus = BillCheck::Focus::Grid;
    return r;
  }
  // A default-constructed BillCheck is returned when every check passes.
  return BillCheck{};
}

// ---- Saving -------------------------------------------------------------------------

namespace {

// Every parameter is named, so the order of the binds below does not matter; f_txt12 is in the
// statement but has no edit.
const char* kInsertHeader =
    "INSERT INTO jy_kuf (f_txt1, f_txt2, f_txt3, f_txt4, f_txt5, f_txt6, f_txt7, f_txt8, f_txt9, f_txt10, "
    "f_txt11, f_txt12, f_money, f_number, f_com, f_no, f_type, f_date) VALUES (:f_txt1, :f_txt2, :f_txt3, "
    ":f_txt4, :f_txt5, :f_txt6, :f_txt7, :f_txt8, :f_txt9, :f_txt10, :f_txt11, :f_txt12, :f_money, :f_number, "
    ":f_com, :f_no, :f_type, :f_date)";
// The bill number f_no is the key and is never changed by an update.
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
  // Quoted throws for a field that is not a column of jy_kus, with the refusal text; SaveBill
  // catches this before opening its transaction.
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

// Reads every header row for the key in f_id order and the lines in s_id order; this image is what
// the conflict checks compare with operator==.
StoredBillImage ReadStoredBill(Db& db, const QString& key) {
  StoredBillImage image;
  const std::string k = key.toStdString();
  {
    SQLite::Statement q(db.raw(), "SELECT * FROM jy_kuf WHERE f_no = :f_no ORDER BY f_id");
    q.bind(":f_no", k);
    image.header = RowImages(q);
  }
  // A missing bill returns found false with no lines read.
  image.found = !image.header.empty();
  if (!image.found) return image;
  {
    SQLite::Statement q(db.raw(), "SELECT f_money FROM jy_kuf WHERE f_no = :f_no ORDER BY f_id");
    q.bind(":f_no", k);
    // The stored total is taken from the first header row only.
    if (q.executeStep()) image.money = ColumnText(q.getColumn(0));
  }
  SQLite::Statement q(db.raw(), "SELECT * FROM jy_kus WHERE s_fno = :s_fno ORDER BY s_id");
  q.bind(":s_fno", k);
  image.lines = RowImages(q);
  return image;
}

// Both totals are added into decimal sums and their texts compared, so the comparison does not
// depend on binary rounding; a stored total that is not decimal text never matches.
bool SameTotal(const QString& stored, const QString& linesTotal) {
  common::DecimalSum a, b;
  const std::string s = stored.trimmed().toStdString();
  if (!common::IsDecimalText(s) || !a.Add(s) || !b.Add(linesTotal.toStdString())) return false;
  return a.Text() == b.Text();
}

QString TotalMismatchMessage(const QString& stored, const QString& linesTotal) {
  return QStringLiteral("此单据保存的金额 %1 与明细合计 %2 不一致，保存后将按明细合计更正为 %2。")
      .arg(stored, linesTotal);
}

// Refuses bad line fields, takes the key, and in one transaction checks for a conflicting change,
// writes the header, replaces the lines and reads the stored image back, then commits.
SaveResult SaveBill(Db& db, const BillSide& side, int editMode, const QString& editKey, const HeaderValues& header,
                    const BillLines& lines, const std::function<QString()>& newKey,
                    const StoredBillImage* expected, StoredBillImage* written) {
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
  // The new key is taken only after the field check, so a refused save uses up no bill number.
  const QString key = editMode == 0 ? (newKey ? newKey() : NewBillKey()) : editKey;
  std::unique_ptr<TxGuard> tx;
  try {
    tx = std::make_unique<TxGuard>(db);
    if (expected && editMode != 0) {
      // Read under the write lock: nobody can change the bill between this look and
      // the write.
      const StoredBillImage now = ReadStoredBill(db, key);
      if (!now.found) throw std::runtime_error("单据不存在或已被删除");
      if (!(now == *expected)) {
        // Rolls back before returning so nothing is locked while the user is asked whether to
        // overwrite.
        tx.reset();
        res.conflict = true;
        res.message = kOverwriteQuestion;
        return res;
      }
    }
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
    // An update that matches no row means the bill is gone; throwing rolls back the transaction.
    if (q.exec() == 0) throw std::runtime_error("单据不存在或已被删除");
  } catch (const std::exception& e) {
    tx.reset();  // rolls back
    res.message = QStringLiteral("保存数据失败: ") + DbErrorText(e);
    return res;
  }

  // Lines go in the same transaction as the header, so a failure here leaves the stored bill as it
  // was.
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
        // Parameters 1 and 2 hold the bill key and side, so line field i binds at i + 3, in the
        // order of cols.
        for (size_t i = 0; i < idx.size(); ++i) ins.bind(static_cast<int>(i) + 3, lines.Value(r, idx[i]).toStdString());
        ins.exec();
      }
    }
    // The image is read before the commit, so it is exactly what this save wrote.
    if (written) *written = ReadStoredBill(db, key);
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
  // Fills only the header names the editor has edits for; the lines are read by the f_no stored in
  // the row.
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
        // Column-to-field indexes are built from the first row and reused; columns with no field
        // in the line set map to -1 and are skipped.
        if (map.empty()) {
          for (int i = 0; i < q.getColumnCount(); ++i)
            map.push_back(lines->FieldIndex(QString::fromUtf8(q.getColumnName(i))));
        }
        // Stored lines are numbered by their position, assuming the line set starts empty.
        const int row = lines->Append(lines->Count());
        for (int i = 0; i < q.getColumnCount(); ++i) {
          if (map[i] < 0) continue;
          const SQLite::Column c = q.getColumn(i);
          QString v = ColumnText(c);
          // A stored null price loads as "0", so the line still has a price to work an amount
          // from.
          if (c.isNull() && lines->Fields()[map[i]] == kPrice) v = QStringLiteral("0");
          lines->SetStoredValue(row, map[i], v);  // a value that does not fit is skipped
        }
      }
    }
    // Blank lines are appended even when the bill is not found, so the grid always has lines to
    // type into.
    lines->AppendBlanks(kBlankLines);
  }
  return found;
}

// ---- Product and partner picks ------------------------------------------------------

bool FillProductLine(Db& db, const BillSide& side, const TFieldConfigArray& stitles, BillLines& lines, int row,
                     const QString& productId) {
  // An empty id, no line titles, a row out of range or an unknown product returns false and leaves
  // the line untouched.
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
  // Every picked product starts with a quantity of 1.
  lines.SetValue(row, kNumber, QStringLiteral("1"));
  if (priceShown) {
    // The price comes from the side's price column (outbound or inbound), and only when the price
    // column is shown.
    auto it = product.find(side.priceColumn);
    // A product price the grammar cannot read gives the line no price, rather than
    // leaving the price of what the line held before.
    if (it != product.end() && !lines.SetValue(row, kPrice, it->second)) lines.SetValue(row, kPrice, QString());
    auto cb = product.find(kCbPrice);
    if (cb != product.end() && !cb->second.isEmpty()) lines.SetValue(row, kCbPrice, cb->second);
  }
  // A line whose amount cannot be made and which has no price gets its amount cleared.
  if (!lines.UpdateAmount(row) && priceShown && lines.Value(row, kPrice).trimmed().isEmpty())
    lines.SetValue(row, kMoney, QString());  // no amount stays from the line's earlier price
  return true;
}

// Copies partner values into the partner, money and f_txt header edits; other names, values the
// partner row lacks and edits editShown reports hidden are left alone, and a null editShown lets
// all through.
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

// "D" followed by the current local time in the pattern given to FormatDateTime.
QString FallbackBillNumber() {
  return QStringLiteral("D") + common::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), QDateTime::currentDateTime());
}

// With no rule for the module the fallback number is used with no notice; a rule that fails to
// advance gives the fallback plus a notice with the engine's error.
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

SaveResult BillDocument::Save(Db& db, const std::function<QString()>& newKey, bool overwrite) {
  // A bill opened from the database is compared with what it holds now, unless the user
  // chose to overwrite whatever another program wrote.
  const StoredBillImage* expected = EditMode == 1 && opened_ && !overwrite ? &*opened_ : nullptr;
  // An unchanged opened bill whose stored total differs from its lines only has its total
  // corrected; overwrite skips this and writes the whole bill.
  if (Untouched() && TotalDisagrees() && !overwrite) return CorrectTotal(db, expected);
  // An unchanged bill is not written; the save succeeds only if the bill still exists.
  if (Untouched() && !overwrite) {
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
  StoredBillImage written;
  SaveResult r = SaveBill(db, *side_, EditMode, EditKey, header, lines, newKey, expected, &written);
  // After the first successful save of a new bill the document edits that stored bill, so a second
  // save updates it instead of inserting again.
  if (r.ok) {
    EditMode = 1;
    EditKey = r.key;
    MarkStored();
    opened_ = std::move(written);
  }
  return r;
}

// Writes only the lines total into f_money, under the same conflict check as a full save; the
// header map takes the new total only after the commit.
SaveResult BillDocument::CorrectTotal(Db& db, const StoredBillImage* expected) {
  SaveResult r;
  const QString total = lines.Total();
  StoredBillImage written;
  try {
    TxGuard tx(db);
    if (expected) {
      const StoredBillImage now = ReadStoredBill(db, EditKey);
      if (!now.found) throw std::runtime_error("单据不存在或已被删除");
      if (!(now == *expected)) {
        r.conflict = true;
        r.message = kOverwriteQuestion;
        // Returning while tx is in scope rolls back through its destructor, as no commit has run.
        return r;  // the guard rolls back
      }
    }
    SQLite::Statement q(db.raw(), "UPDATE jy_kuf SET f_money = :f_money WHERE f_no = :f_no");
    q.bind(":f_money", total.toStdString());
    q.bind(":f_no", EditKey.toStdString());
    if (q.exec() == 0) throw std::runtime_error("单据不存在或已被删除");
    written = ReadStoredBill(db, EditKey);
    tx.Commit();
  } catch (const std::exception& e) {
    r.message = QStringLiteral("保存数据失败: ") + DbErrorText(e);
    return r;
  }
  header[QStringLiteral("f_money")] = total;
  MarkStored();
  opened_ = std::move(written);
  r.ok = true;
  r.key = EditKey;
  return r;
}

// Needs a key; clears the header and lines first so nothing of an earlier bill remains.
bool BillDocument::Load(Db& db) {
  if (EditKey.isEmpty()) return false;
  lines.Clear();
  header.clear();
  // The snapshot is read before the bill is loaded, as the image a later save compares with.
  TakeSnapshot(db);
  const bool found = LoadBill(db, EditKey, &header, &lines);
  // The stored state is recorded only for a bill that was found, so Untouched stays false
  // otherwise.
  if (found) MarkStored();
  return found;
}

void BillDocument::TakeSnapshot(Db& db) { opened_ = ReadStoredBill(db, EditKey); }

QString BillDocument::StoredTotal() const { return opened_ ? opened_->money : QString(); }

// Only an opened, existing bill can disagree; a new bill has nothing stored to compare.
bool BillDocument::TotalDisagrees() const {
  return EditMode == 1 && opened_ && opened_->found && !SameTotal(opened_->money, lines.Total());
}

void BillDocument::MarkStored() { stored_ = Stored{EditKey, header, lines}; }

// Untouched only for an opened bill whose state was recorded under the same key.
bool BillDocument::Untouched() const {
  if (EditMode != 1 || !stored_ || stored_->key != EditKey) return false;
  // Only the header edits count: a value the editor has no edit for is never written.
  for (const QString& name : HeaderControlNames()) {
    // A missing header name counts as empty, so a name absent on one side and empty on the other
    // is no change.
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

// A reference to the side's template held in the settings, so assigning through it replaces that
// template.
std::optional<ojson>& HeldTemplate(Tsysmain& settings, const BillSide& side) {
  return IsOutbound(side) ? settings.mobck : settings.mobrk;
}

}  // namespace

// Gives the header rows and lines of one bill as JSON array texts for the print library, shaped by
// the configured header and line titles.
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
    // The line number shown in print starts at 1 for the first line in s_id order.
    o["序号"] = ++no;
    detail.push_back(PrintObjectOf(lines, lineTitles, std::move(o)));
  }
  return {master.dump(), detail.dump()};
}

std::string HeldTemplateText(const Tsysmain& settings, const BillSide& side) {
  const std::optional<ojson>& held = IsOutbound(side) ? settings.mobck : settings.mobrk;
  // A side with no template, or one that is not an object, gives an empty object text.
  return held && held->is_object() ? held->dump() : std::string("{}");
}

// Accepts only a JSON object with "v_module"; the settings take the parsed template and jy_sys row
// 1 takes the text exactly as received.
bool StoreDesignedTemplate(Db& db, Tsysmain& settings, const BillSide& side, const char* text) noexcept {
  try {
    if (!text) return false;
    ojson parsed = common::ParseGuardedJson(text);
    if (!parsed.is_object() || !parsed.contains("v_module")) return false;
    HeldTemplate(settings, side) = std::move(parsed);
    const char* sql = IsOutbound(side) ? "UPDATE jy_sys SET s_mobck = :mobck WHERE s_id = 1"
                                       : "UPDATE jy_sys SET s_mobrk = :mobrk WHERE s_id = 1";
    SQLite::Statement q(db.raw(), sql);
    // The statement has a single parameter, so binding by position 1 fits either side's name.
    q.bind(1, std::string(text));
    // True only when jy_sys has a row with s_id 1 to update.
    return q.exec() > 0;
  } catch (...) {
    // The held template may already be the new one; the stored one stays as it was.
    return false;
  }
}

}  // namespace bills
