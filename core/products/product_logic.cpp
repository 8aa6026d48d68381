/*
 * Holds the window-free product logic. It covers grid column lists built from the "stitles"
 * configuration, and list, search, picker and fetch statements on jy_spbase through ProductStore.
 * It also covers the Excel import (header mapping, then the row insert, then a summary), the
 * editor's slot plan with load and save, and the picker's choice. Column names from the
 * configuration pass through a SqlAllowList before they reach SQL, and values are bound as
 * parameters. ProductStore reads the allow-list lazily and keeps it for its own lifetime.
 */
#include "core/products/product_logic.h"

#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

#include "common/number_text.h"
#include "core/data/db.h"
#include "core/data/sql_columns.h"
#include "core/helpers/u8.h"
#include "core/import/sheet_reader.h"
#include "core/ui/scaling.h"
#include "core/ui/slot_geometry.h"
#include "prompt/work_progress.h"

namespace products {

namespace {


// A factor of exactly 1.0 skips ScaleRound, so the configured width is kept unchanged; for
// example, 110 with bei 1.25 goes to ScaleRound(137.5).
int Scaled(int width, double bei) { return bei == 1.0 ? width : ScaleRound(width * bei); }

// Whether the settings hold a "stitles" key at all; ListColumns uses it to fall back to the key
// column alone.
bool HasLineFields(const std::optional<ojson>& setjson) {
  return setjson && setjson->is_object() && setjson->contains("stitles");
}

// The configured line fields a product list shows: not the bill line's own quantity,
// price and amount. An entry naming no column of the table still gets its (empty)
// column, so the user sees the entry; the search and the import refuse it by name.
void AddConfiguredColumns(std::vector<GridColumn>& cols, const std::optional<ojson>& setjson, double bei) {
  for (const TFieldConfig& f : ReadFieldConfig(setjson, "stitles")) {
    // These three belong to a bill line, not to the product record, so product lists leave them
    // out.
    if (f.name == U("s_number") || f.name == U("s_price") || f.name == U("s_money")) continue;
    GridColumn c;
    c.field = f.name;
    c.caption = f.title;
    c.width = Scaled(f.width, bei);
    // The name column is always visible, even when the configuration hides it, because the
    // picker's choice and the user's search rely on it.
    c.visible = f.visible || f.name == U("s_spname");
    cols.push_back(std::move(c));
  }
}

void AddColumn(std::vector<GridColumn>& cols, const SqlAllowList& real, const char* field,
               const char* caption, int width, bool visible, double bei) {
  const QString f = QString::fromUtf8(field);
  // A fixed price column is added only when jy_spbase really has it; otherwise it is skipped
  // without a message.
  if (!real.IsColumn(f)) return;
  cols.push_back(GridColumn{f, U(caption), Scaled(width, bei), visible, false});
}

std::unique_ptr<SQLite::Statement> Prepare(Db& db, const std::string& sql) {
  return std::make_unique<SQLite::Statement>(db.raw(), sql);
}

}  // namespace

// ---- columns ---------------------------------------------------------------------

std::vector<GridColumn> ListColumns(const std::optional<ojson>& setjson, const SqlAllowList& realColumns,
                                    double bei) {
  std::vector<GridColumn> cols;
  // The key column comes first and is always present but never visible; the search and the import
  // both skip s_id.
  cols.push_back(GridColumn{U("s_id"), U("ID"), Scaled(60, bei), false, false});
  if (!HasLineFields(setjson)) return cols;
  AddConfiguredColumns(cols, setjson, bei);
  AddColumn(cols, realColumns, "s_rkprice", "入库单价", 110, true, bei);
  AddColumn(cols, realColumns, "s_cbprice", "成本单价", 110, true, bei);
  AddColumn(cols, realColumns, "s_ckprice", "出库单价", 110, true, bei);
  return cols;
}

std::vector<GridColumn> PickerColumns(const std::optional<ojson>& setjson, const SqlAllowList& realColumns,
                                      const QString& module, double bei) {
  std::vector<GridColumn> cols;
  AddConfiguredColumns(cols, setjson, bei);
  // Only one price column is added, chosen by side: "rk" gets the inbound price, and every other
  // code, including an empty one, gets the outbound price.
  if (module == U("rk"))
    AddColumn(cols, realColumns, "s_rkprice", "入库单价", 130, true, bei);
  else
    AddColumn(cols, realColumns, "s_ckprice", "出库单价", 130, true, bei);
  return cols;
}

// ---- list ------------------------------------------------------------------------

ProductStore::ProductStore(Db& db) : db_(db) {}

const SqlAllowList& ProductStore::Columns() {
  // The allow-list is read on the first call only. If SqlAllowList::Products throws, columns_
  // stays empty, so the next call tries again.
  if (!columns_) columns_ = SqlAllowList::Products(db_);
  return *columns_;
}

std::unique_ptr<SQLite::Statement> ProductStore::ListQuery() {
  return Prepare(db_, "SELECT *,s_id as sid FROM jy_spbase ORDER BY s_id");
}

std::unique_ptr<SQLite::Statement> ProductStore::SearchQuery(const QStringList& shownFields, const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return ListQuery();
  std::string where;
  std::set<QString> seen;
  for (const QString& f : shownFields) {
    // s_id is never searched. The seen set stops a field shown in two grid columns from adding two
    // identical OR terms.
    if (f == U("s_id") || !seen.insert(f).second) continue;
    where += where.empty() ? "WHERE " : " OR ";
    where += Columns().Quoted(f, U("无效的查询字段：")) + " LIKE :searchParam ESCAPE '\\'";
  }
  // Reached when every shown field was s_id or a repeat; an empty WHERE falls back to the full
  // list.
  if (where.empty()) return ListQuery();
  auto q = Prepare(db_, "SELECT *,s_id as sid FROM jy_spbase " + where + " ORDER BY s_id");
  // The escaped text is wrapped in "%" on both ends, so it matches anywhere within the field.
  q->bind(":searchParam", (U("%") + LikeEscape(t) + U("%")).toStdString());
  return q;
}

std::unique_ptr<SQLite::Statement> ProductStore::FetchRow(long long id) {
  auto q = Prepare(db_, "SELECT * FROM jy_spbase WHERE s_id = :record_id");
  q->bind(":record_id", static_cast<int64_t>(id));
  // On success, the statement is returned already stepped onto the row, so callers read its
  // columns without stepping.
  if (!q->executeStep()) return nullptr;
  return q;
}

void ProductStore::Delete(long long id) {
  // A missing id deletes nothing and raises nothing.
  SQLite::Statement q(db_.raw(), "DELETE FROM jy_spbase WHERE s_id = :id");
  q.bind(":id", static_cast<int64_t>(id));
  q.exec();
}

std::unique_ptr<SQLite::Statement> ProductStore::PickerQuery(const QString& text) {
  // The text is not trimmed here, unlike in SearchQuery, so a text of only spaces still filters to
  // names that contain spaces.
  if (text.isEmpty()) return Prepare(db_, "SELECT *, s_id AS x_id FROM jy_spbase ORDER BY s_spname");
  auto q = Prepare(db_,
                   "SELECT *, s_id AS x_id FROM jy_spbase WHERE s_spname LIKE :search ESCAPE '\\' "
                   "ORDER BY s_spname");
  q->bind(":search", (U("%") + LikeEscape(text) + U("%")).toStdString());
  return q;
}

// ---- import ----------------------------------------------------------------------

QStringList MapImportHeaders(const QStringList& header, const std::vector<GridColumn>& candidates) {
  // The result has exactly one entry per header cell, in the same order, so entry i names the
  // field for sheet column i.
  QStringList mapping;
  std::set<QString> taken;
  for (const QString& cell : header) {
    const QString h = cell.trimmed();
    QString field;
    if (!h.isEmpty()) {
      for (const GridColumn& c : candidates) {
        // The key is never a target; a header saying "s_id" or "ID" maps to nothing.
        if (c.field == U("s_id")) continue;
        if (c.caption == h || c.field == h) {
          field = c.field;
          break;
        }
      }
    }
    // A second sheet column for a field already filled would name it twice in the
    // insert; the first column keeps it.
    if (!field.isEmpty() && !taken.insert(field).second) field.clear();
    mapping << field;
  }
  return mapping;
}

ImportCount RunImport(Db& db, const SheetData& sheet, const QStringList& mapping, WorkProgress* progress) {
  const SqlAllowList table = importer::BeforeRows([&db] { return SqlAllowList::Products(db); });
  importer::Target target;
  target.table = &table;
  target.fields = mapping;
  target.refusal = U("无效的导入字段：");
  target.rule = importer::RowRule::FirstCellFilled;
  // The first row is the header row. An empty sheet gives column 0, and with no data rows nothing
  // is inserted.
  target.firstColumn = sheet.rows.empty() ? 0 : importer::FirstHeaderColumn(sheet.rows.front());
  target.progress = progress;
  const importer::Result r = importer::ImportRows(db, sheet, target);
  // Positional: ok, failed, refused (filled below), cancelled, skipped text.
  ImportCount count{r.ok, r.failed, {}, r.cancelled, importer::SkippedText(r.skipped)};
  // The database's own errors are only counted, as they always were; a row refused
  // for its length would otherwise vanish into the count without a reason.
  for (const importer::RowFailure& f : r.failures)
    if (f.tooLong) count.refused << U("第 %1 行：").arg(f.row) + f.message;
  return count;
}

QString ImportSummary(const ImportCount& c) {
  // A cancelled import reports only the cancel text; counts and skipped rows are dropped.
  if (c.cancelled) return importer::kCancelledText;
  QString text = U("导入完成！") + U("\n成功导入：%1 条记录\n失败：%2 条记录").arg(c.ok).arg(c.failed);
  if (!c.skipped.isEmpty()) text += QLatin1Char('\n') + c.skipped;
  // Example: with 12 refused rows, the summary lists the first 10 and then one line holding "…".
  constexpr int kListed = 10;
  for (int i = 0; i < c.refused.size() && i < kListed; ++i) text += QLatin1Char('\n') + c.refused[i];
  if (c.refused.size() > kListed) text += QStringLiteral("\n…");
  return text;
}

ImportOutcome ImportProductsFile(Db& db, const QString& path, const std::vector<GridColumn>& candidates,
                                 WorkProgress* progress) {
  ImportOutcome out;
  try {
    if (!QFileInfo(path).isFile()) {
      out.message = U("文件不存在：") + path;
      return out;
    }
    SheetData sheet;
    QString error;
    if (!ReadFirstSheet(path, sheet, &error, SheetLimits(), progress)) {
      // A cancel during reading returns with an empty message and ran false, so the caller shows
      // nothing and does not reload.
      if (progress && progress->Cancelled()) return out;  // given up: nothing to say
      const QString noSheet = QString::fromUtf8(kNoWorksheetMessage);
      // An empty error, or one that is itself the no-worksheet text, is shown as that text alone,
      // without the "导入失败：" prefix.
      out.message = error.isEmpty() || error == noSheet ? noSheet : U("导入失败：") + error;
      return out;
    }
    const QStringList mapping =
        MapImportHeaders(sheet.rows.empty() ? QStringList() : sheet.rows.front(), candidates);
    if (!importer::AnyField(mapping)) {
      out.message = U("未找到匹配的字段，请检查Excel文件的标题行！");
      return out;
    }
    out.count = RunImport(db, sheet, mapping, progress);
    out.ran = true;
    out.message = ImportSummary(out.count);
  } catch (const std::exception& e) {
    out.message = U("导入失败：") + DbErrorText(e);
  }
  return out;
}

// ---- editor ----------------------------------------------------------------------

const QStringList& EditorFields() {
  // Built once on first use: s_spname, s_txt1 to s_txt12, then three prices, making 16 names.
  static const QStringList fields = [] {
    QStringList f{QStringLiteral("s_spname")};
    for (int i = 1; i <= 12; ++i) f << QStringLiteral("s_txt%1").arg(i);
    f << QStringLiteral("s_rkprice") << QStringLiteral("s_cbprice") << QStringLiteral("s_ckprice");
    return f;
  }();
  return fields;
}

SlotPlace EditorSlot(int n) {
  const FieldSlot s = FieldSlotAt(n);
  // Only the top-left corners are used, so the slot's sizes play no part in placement.
  return {s.label.topLeft(), s.edit.topLeft()};
}

EditorLayout PlanEditorLayout(const std::optional<ojson>& setjson) {
  EditorLayout out;
  const QStringList& fields = EditorFields();
  // Every text field starts out hidden, so one the configuration never mentions stays off the
  // panel; s_spname does not start hidden.
  for (int i = 1; i <= 12; ++i) out.hidden.insert(QStringLiteral("s_txt%1").arg(i));
  int slot = 0;
  for (const TFieldConfig& f : ReadFieldConfig(setjson, "stitles")) {
    if (!fields.contains(f.name)) continue;
    out.captions[f.name] = f.title;
    if (f.visible) {
      // Slots count only visible entries. Example: s_spname shown, s_txt1 hidden, s_txt2 shown
      // gives slots 0 and 1, and s_txt1 ends up hidden.
      out.placed.push_back({f.name, f.title, slot++});
      out.hidden.erase(f.name);
    } else {
      // A later shown entry for the same field erases it from hidden again, because entries are
      // applied in configuration order.
      out.hidden.insert(f.name);
    }
  }
  // The prices are always placed after the configured fields, under fixed captions. This overrides
  // the configured caption and visibility, and a configured price ends up placed twice.
  const std::pair<const char*, const char*> prices[] = {
      {"s_rkprice", "入库单价"}, {"s_cbprice", "成本单价"}, {"s_ckprice", "出库单价"}};
  for (const auto& [name, caption] : prices) {
    const QString n = QString::fromUtf8(name);
    out.captions[n] = U(caption);
    out.placed.push_back({n, U(caption), slot++});
    out.hidden.erase(n);
  }
  return out;
}

std::optional<std::map<QString, QString>> LoadProduct(Db& db, long long id) {
  SQLite::Statement q(db.raw(), "SELECT * FROM jy_spbase WHERE s_id = :id");
  q.bind(":id", static_cast<int64_t>(id));
  if (!q.executeStep()) return std::nullopt;
  std::map<QString, QString> row;
  for (int i = 0; i < q.getColumnCount(); ++i)
    row[QString::fromUtf8(q.getColumnName(i))] = ColumnText(q.getColumn(i));
  return row;
}

SaveResult SaveProduct(Db& db, int editMode, long long id, const std::vector<std::pair<QString, QString>>& fields) {
  SaveResult out;
  try {
    const SqlAllowList real = SqlAllowList::Products(db);
    const QString refusal = U("无效的字段：");
    std::vector<const std::pair<QString, QString>*> used;
    // The key is never written; if it is in the edits, it is dropped before the SQL is built.
    for (const auto& f : fields)
      if (f.first != U("s_id")) used.push_back(&f);
    // The catch below turns this into a failed SaveResult, like any other error.
    if (used.empty()) throw std::runtime_error("没有可保存的字段");
    std::vector<std::string> names;
    for (const auto* f : used) names.push_back(real.Quoted(f->first, refusal));
    SQLite::Statement q(db.raw(), editMode == 1 ? UpdateSql("jy_spbase", names, "s_id = ?")
                                                : InsertSql("jy_spbase", names));
    // Values bind positionally in the same order as the names. On an update, the id takes the last
    // "?". Example: with two fields, the values go to 1 and 2 and the id to 3.
    int p = 1;
    for (const auto* f : used) q.bind(p++, f->second.toStdString());
    if (editMode == 1) q.bind(p, static_cast<int64_t>(id));
    const int changed = q.exec();
    // Zero changed rows on an update means the row was deleted after the editor loaded it.
    if (editMode == 1 && changed == 0) {
      out.message = U("保存失败：该商品已不存在，可能已被删除");
      return out;
    }
    out.ok = true;
    out.message = editMode == 1 ? U("修改成功！") : U("添加成功！");
  } catch (const std::exception& e) {
    out.message = U("保存失败：") + DbErrorText(e);
  }
  return out;
}

// ---- picker ----------------------------------------------------------------------

PickResult ChoosePicked(const GridModel& model, int row, const std::optional<ojson>& setjson) {
  PickResult out;
  // Covers an empty grid and a current row of -1 or out of range.
  if (model.RowCount() == 0 || row < 0 || row >= model.RowCount()) {
    out.message = U("请先选择一个商品");
    return out;
  }
  // x_id is the key alias that PickerQuery adds to every row.
  out.id = model.Text(row, QStringLiteral("x_id"));
  for (const TFieldConfig& f : ReadFieldConfig(setjson, "stitles")) {
    if (f.name == U("s_spname") && model.FieldIndex(f.name) >= 0) {
      out.name = model.Text(row, f.name);
    } else if (f.name == U("s_price") && model.FieldIndex(f.name) >= 0) {
      // A price text that is not a number gives 0 and does not fail the choice.
      out.price = ReadNumber(model.Text(row, f.name)).value_or(0);
    }
  }
  // The name is also blank when s_spname is not configured or is not in the data, so the choice is
  // refused then too.
  if (out.name.trimmed().isEmpty()) {
    out.message = U("无法获取商品名称");
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace products
