/*
 * Imports account-book entries from sheet data. MatchImportHeader maps the title row to fields,
 * and each data row is checked by ValidateImportRow using NormalizeImportDate and ReadNumber. Rows
 * that pass are rewritten into stored form and collected, after the title row, into a second
 * SheetData. importer::ImportRows then writes that data with the set's name fixed in f_zhangtao.
 * Failures from the checks are added to the writer's counts in one EntryImportResult, and
 * ImportSummary turns the counts into the text for the summary box.
 */
#include "ledger/import/entry_import.h"

#include <QDate>

#include <cmath>

#include "common/number_text.h"
#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/import/import_helper.h"
#include "core/import/sheet_reader.h"
#include "core/settings/tsysmain.h"
#include "ledger/entries/entry_logic.h"

namespace ledger {

namespace {

// Columns out of range read as empty, including -1 for a field that no title matched, so a missing
// required column makes every row fail its emptiness check.
QString Cell(const QStringList& row, int col) { return col >= 0 && col < row.size() ? row[col].trimmed() : QString(); }

// The sheet column that feeds field: the rightmost, as the checks read it.
int LastColumnOf(const QStringList& fields, const QString& field) { return fields.lastIndexOf(field); }

// Only ASCII digits count, and an empty part is refused, so a date with a doubled "-" fails.
bool AllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace

QStringList MatchImportHeader(const QStringList& header, const std::vector<GridColumn>& listColumns) {
  QStringList fields;
  for (const QString& title : header) {
    QString field;
    const QString t = title.trimmed();
    for (const GridColumn& c : listColumns) {
      // f_id is never matched, so no sheet column can feed the id. The caption must equal the
      // trimmed title exactly, with case counted.
      if (c.field == QLatin1String("f_id") || c.caption != t) continue;
      field = c.field;
      break;
    }
    if (!field.isEmpty() && fields.contains(field)) field.clear();
    fields << field;
  }
  return fields;
}

std::optional<QString> NormalizeImportDate(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('-'));
  // The year must have exactly four characters and the month and day at most two, so a one-digit
  // month or day is accepted and comes back padded to yyyy-MM-dd.
  if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() > 2 || parts[2].size() > 2) return std::nullopt;
  for (const QString& p : parts)
    if (!AllDigits(p)) return std::nullopt;
  const QDate d(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
  // QDate rejects a day that does not exist in its month even when every part is well formed.
  if (!d.isValid()) return std::nullopt;
  return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ValidateImportRow(int row, const QString& com, const QString& type, const QString& date,
                          const QString& money) {
  // row is the sheet's 0-based index, and the title sits at index 0, so row + 1 is the
  // spreadsheet's own row number: index 1 gives "第2行".
  const QString no = QStringLiteral("第") + QString::number(row + 1);
  QString err;
  // Every failing check adds its own reason instead of stopping at the first, so one message can
  // list several faults of the same row.
  if (com.isEmpty()) err += no + QStringLiteral("行：公司/备注不能为空；");
  if (type.isEmpty())
    err += no + QStringLiteral("行：收支类型不能为空；");
  else if (type != QString::fromUtf8(kIncome) && type != QString::fromUtf8(kExpense))
    err += no + QStringLiteral("行：收支类型只能是\"收入\"或\"支出\"；");
  if (date.isEmpty())
    err += no + QStringLiteral("行：日期不能为空；");
  else if (!NormalizeImportDate(date))
    err += no + QStringLiteral("行：日期格式错误，请使用yyyy-mm-dd格式；");
  if (money.isEmpty())
    err += no + QStringLiteral("行：金额不能为空；");
  else if (!ReadNumber(money))
    err += no + QStringLiteral("行：金额格式错误，请输入有效数字；");
  return err;
}

EntryImportResult ImportEntrySheet(Db& db, const Tsysmain& s, const SheetData& sheet,
                                   const std::vector<GridColumn>& listColumns,
                                   const std::function<void(const QString&)>& rowMessage,
                                   WorkProgress* progress) {
  EntryImportResult result;
  // An empty sheet returns with matched false and all counts zero.
  if (sheet.rows.empty()) return result;
  const QStringList fields = MatchImportHeader(sheet.rows[0], listColumns);
  // When no title matched any field, nothing is written and matched stays false.
  if (!importer::AnyField(fields)) return result;
  result.matched = true;

  // MatchImportHeader leaves each field in at most one column, so lastIndexOf finds that column,
  // or -1 when no title matched.
  const int comCol = LastColumnOf(fields, QStringLiteral("f_com"));
  const int typeCol = LastColumnOf(fields, QStringLiteral("f_s2z"));
  const int dateCol = LastColumnOf(fields, QStringLiteral("f_date"));
  const int moneyCol = LastColumnOf(fields, QStringLiteral("f_money"));

  // The rows that pass the checks, already in their stored form; the helper then
  // writes them all in one transaction.
  SheetData good;
  // The title row is copied first so that good keeps the sheet's layout and fields still index its
  // columns.
  good.rows.push_back(sheet.rows[0]);
  std::vector<importer::RowSkip> skipped;
  for (size_t r = 1; r < sheet.rows.size(); ++r) {
    QStringList row = sheet.rows[r];
    // The reported number is the spreadsheet row (r + 1); the reason names the first column's
    // title, or "第1列" when that title is empty.
    if (Cell(row, 0).isEmpty()) {
      // A row that holds something is named; a wholly blank one is no row.
      bool blank = true;
      for (const QString& c : row) blank = blank && c.trimmed().isEmpty();
      if (!blank) {
        const QString caption = Cell(sheet.rows[0], 0);
        skipped.push_back({int(r) + 1, (caption.isEmpty() ? QStringLiteral("第1列") : caption) + QStringLiteral("为空")});
      }
      continue;
    }
    const QString type = Cell(row, typeCol);
    const QString err =
        ValidateImportRow(int(r), Cell(row, comCol), type, Cell(row, dateCol), Cell(row, moneyCol));
    if (!err.isEmpty()) {
      // Refused rows are counted here; the writer's own failures are added after it returns.
      ++result.failed;
      if (rowMessage) rowMessage(err);
      continue;
    }
    // The amount's sign comes only from the type: "-12.5" becomes 12.5 for income and -12.5 for an
    // expense, because the absolute value is taken first. A date is rewritten in its normalized
    // form.
    for (int c = 0; c < fields.size() && c < row.size(); ++c) {
      if (fields[c] == QLatin1String("f_date")) {
        row[c] = NormalizeImportDate(row[c]).value_or(row[c].trimmed());
      } else if (fields[c] == QLatin1String("f_money")) {
        const double x = std::fabs(ReadNumber(row[c]).value_or(0));
        row[c] = FormatNumber(type == QString::fromUtf8(kExpense) ? -x : x);
      }
    }
    good.rows.push_back(row);
  }

  const SqlAllowList allow = importer::BeforeRows([&db] { return SqlAllowList::AccountBook(db); });
  importer::Target target;
  target.table = &allow;
  target.fields = fields;
  target.refusal = QStringLiteral("字段无效：");
  // Every stored row gets the open set's name in f_zhangtao, whatever the sheet holds.
  target.fixed = {{"f_zhangtao", s.zhangtao}};
  target.rule = importer::RowRule::FirstCellFilled;
  target.firstColumn = 0;
  target.progress = progress;
  const importer::Result r = importer::ImportRows(db, good, target);
  // result.ok starts at 0, so it ends equal to the writer's count, while failed also includes the
  // rows refused above.
  result.ok += r.ok;
  result.failed += r.failed;
  result.cancelled = r.cancelled;
  result.skipped = importer::SkippedText(skipped);
  return result;
}

QString ImportSummary(int ok, int failed, bool cancelled, const QString& skipped) {
  // A cancelled import reports only the cancellation text, with no counts or skipped rows.
  if (cancelled) return importer::kCancelledText;
  QString text = QStringLiteral("导入完成！") +
                 QStringLiteral("\n\r成功导入：%1 条记录\n\r失败：%2 条记录").arg(ok).arg(failed);
  if (!skipped.isEmpty()) text += QStringLiteral("\n\r") + skipped;
  return text;
}

}  // namespace ledger
