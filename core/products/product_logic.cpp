#include "core/products/product_logic.h"

#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data/db.h"
#include "core/import/sheet_reader.h"
#include "core/helpers/u8.h"
#include "core/ui/scaling.h"
#include "core/ui/slot_geometry.h"

namespace products {

namespace {

constexpr const char* kTable = "jy_spbase";

bool IsReal(const std::set<std::string>& real, const QString& field) {
  return !field.isEmpty() && real.count(field.toStdString()) > 0;
}

std::string Q(const QString& field) { return QuoteIdent(field.toStdString()); }

int Scaled(int width, double bei) { return bei == 1.0 ? width : ScaleRound(width * bei); }

bool HasLineFields(const std::optional<ojson>& setjson) {
  return setjson && setjson->is_object() && setjson->contains("stitles");
}

// The configured line fields a product list shows: not the bill line's own quantity,
// price and amount, and only real columns.
void AddConfiguredColumns(std::vector<GridColumn>& cols, const std::optional<ojson>& setjson,
                          const std::set<std::string>& real, double bei) {
  for (const TFieldConfig& f : ReadFieldConfig(setjson, "stitles")) {
    if (f.name == U("s_number") || f.name == U("s_price") || f.name == U("s_money")) continue;
    if (!IsReal(real, f.name)) continue;
    GridColumn c;
    c.field = f.name;
    c.caption = f.title;
    c.width = Scaled(f.width, bei);
    c.visible = f.visible || f.name == U("s_spname");
    cols.push_back(std::move(c));
  }
}

void AddColumn(std::vector<GridColumn>& cols, const std::set<std::string>& real, const char* field,
               const char* caption, int width, bool visible, double bei) {
  const QString f = QString::fromUtf8(field);
  if (!IsReal(real, f)) return;
  cols.push_back(GridColumn{f, U(caption), Scaled(width, bei), visible, false});
}

std::unique_ptr<SQLite::Statement> Prepare(Db& db, const std::string& sql) {
  return std::make_unique<SQLite::Statement>(db.raw(), sql);
}

}  // namespace

// ---- columns ---------------------------------------------------------------------

std::vector<GridColumn> ListColumns(const std::optional<ojson>& setjson, const std::set<std::string>& realColumns,
                                    double bei) {
  std::vector<GridColumn> cols;
  cols.push_back(GridColumn{U("s_id"), U("ID"), Scaled(60, bei), false, false});
  if (!HasLineFields(setjson)) return cols;
  AddConfiguredColumns(cols, setjson, realColumns, bei);
  AddColumn(cols, realColumns, "s_rkprice", "入库单价", 110, true, bei);
  AddColumn(cols, realColumns, "s_cbprice", "成本单价", 110, true, bei);
  AddColumn(cols, realColumns, "s_ckprice", "出库单价", 110, true, bei);
  return cols;
}

std::vector<GridColumn> PickerColumns(const std::optional<ojson>& setjson, const std::set<std::string>& realColumns,
                                      const QString& module, double bei) {
  std::vector<GridColumn> cols;
  AddConfiguredColumns(cols, setjson, realColumns, bei);
  if (module == U("rk"))
    AddColumn(cols, realColumns, "s_rkprice", "入库单价", 130, true, bei);
  else
    AddColumn(cols, realColumns, "s_ckprice", "出库单价", 130, true, bei);
  return cols;
}

// ---- list ------------------------------------------------------------------------

ProductStore::ProductStore(Db& db) : db_(db) {}

const std::set<std::string>& ProductStore::Columns() {
  if (!columns_) columns_ = TableColumns(db_, kTable);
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
    if (f == U("s_id") || !IsReal(Columns(), f) || !seen.insert(f).second) continue;
    where += where.empty() ? "WHERE " : " OR ";
    where += Q(f) + " LIKE :searchParam";
  }
  if (where.empty()) return ListQuery();
  auto q = Prepare(db_, "SELECT *,s_id as sid FROM jy_spbase " + where + " ORDER BY s_id");
  q->bind(":searchParam", (U("%") + t + U("%")).toStdString());
  return q;
}

std::unique_ptr<SQLite::Statement> ProductStore::FetchRow(long long id) {
  auto q = Prepare(db_, "SELECT * FROM jy_spbase WHERE s_id = :record_id");
  q->bind(":record_id", static_cast<int64_t>(id));
  if (!q->executeStep()) return nullptr;
  return q;
}

void ProductStore::Delete(long long id) {
  SQLite::Statement q(db_.raw(), "DELETE FROM jy_spbase WHERE s_id = :id");
  q.bind(":id", static_cast<int64_t>(id));
  q.exec();
}

std::unique_ptr<SQLite::Statement> ProductStore::PickerQuery(const QString& text) {
  if (text.isEmpty()) return Prepare(db_, "SELECT *, s_id AS x_id FROM jy_spbase ORDER BY s_spname");
  auto q = Prepare(db_,
                   "SELECT *, s_id AS x_id FROM jy_spbase WHERE s_spname LIKE :search ESCAPE '\\' "
                   "ORDER BY s_spname");
  q->bind(":search", (U("%") + LikeEscape(text) + U("%")).toStdString());
  return q;
}

// ---- import ----------------------------------------------------------------------

QStringList MapImportHeaders(const QStringList& header, const std::vector<GridColumn>& candidates) {
  QStringList mapping;
  std::set<QString> taken;
  for (const QString& cell : header) {
    const QString h = cell.trimmed();
    QString field;
    if (!h.isEmpty()) {
      for (const GridColumn& c : candidates) {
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

ImportCount RunImport(Db& db, const SheetData& sheet, const QStringList& mapping) {
  ImportCount count;
  const std::set<std::string> real = TableColumns(db, kTable);
  std::vector<int> cols;  // sheet columns imported
  std::string names, params;
  for (int i = 0; i < mapping.size(); ++i) {
    if (!IsReal(real, mapping[i])) continue;
    if (!cols.empty()) {
      names += ", ";
      params += ", ";
    }
    names += Q(mapping[i]);
    params += "?";
    cols.push_back(i);
  }
  if (cols.empty()) return count;
  SQLite::Statement q(db.raw(), "INSERT INTO jy_spbase (" + names + ") VALUES (" + params + ")");
  for (size_t r = 1; r < sheet.rows.size(); ++r) {
    const QStringList& row = sheet.rows[r];
    if (row.isEmpty() || row.first().trimmed().isEmpty()) continue;
    try {
      // A failed row leaves its error on the statement; the next row starts clean.
      q.tryReset();
      q.clearBindings();
      int p = 1;
      for (int c : cols) q.bind(p++, (c < row.size() ? row[c].trimmed() : QString()).toStdString());
      q.exec();
      ++count.ok;
    } catch (const std::exception&) {
      ++count.failed;
    }
  }
  return count;
}

QString ImportSummary(const ImportCount& c) {
  return U("导入完成！\n成功导入：%1 条记录\n失败：%2 条记录").arg(c.ok).arg(c.failed);
}

ImportOutcome ImportProductsFile(Db& db, const QString& path, const std::vector<GridColumn>& candidates) {
  ImportOutcome out;
  try {
    if (!QFileInfo(path).isFile()) {
      out.message = U("文件不存在：") + path;
      return out;
    }
    SheetData sheet;
    QString error;
    if (!ReadFirstSheet(path, sheet, &error)) {
      out.message = error.isEmpty() ? U("无法读取Excel工作表！") : U("导入失败：") + error;
      return out;
    }
    const QStringList mapping =
        MapImportHeaders(sheet.rows.empty() ? QStringList() : sheet.rows.front(), candidates);
    bool any = false;
    for (const QString& f : mapping) any = any || !f.isEmpty();
    if (!any) {
      out.message = U("未找到匹配的字段，请检查Excel文件的标题行！");
      return out;
    }
    out.count = RunImport(db, sheet, mapping);
    out.ran = true;
    out.message = ImportSummary(out.count);
  } catch (const std::exception& e) {
    out.message = U("导入失败：") + QString::fromUtf8(e.what());
  }
  return out;
}

// ---- editor ----------------------------------------------------------------------

const QStringList& EditorFields() {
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
  return {s.label.topLeft(), s.edit.topLeft()};
}

EditorLayout PlanEditorLayout(const std::optional<ojson>& setjson) {
  EditorLayout out;
  const QStringList& fields = EditorFields();
  for (int i = 1; i <= 12; ++i) out.hidden.insert(QStringLiteral("s_txt%1").arg(i));
  int slot = 0;
  for (const TFieldConfig& f : ReadFieldConfig(setjson, "stitles")) {
    if (!fields.contains(f.name)) continue;
    out.captions[f.name] = f.title;
    if (f.visible) {
      out.placed.push_back({f.name, f.title, slot++});
      out.hidden.erase(f.name);
    } else {
      out.hidden.insert(f.name);
    }
  }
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
    row[QString::fromUtf8(q.getColumnName(i))] = QString::fromStdString(q.getColumn(i).getString());
  return row;
}

SaveResult SaveProduct(Db& db, int editMode, long long id, const std::vector<std::pair<QString, QString>>& fields) {
  SaveResult out;
  try {
    const std::set<std::string> real = TableColumns(db, kTable);
    std::vector<const std::pair<QString, QString>*> used;
    for (const auto& f : fields)
      if (f.first != U("s_id") && IsReal(real, f.first)) used.push_back(&f);
    if (used.empty()) throw std::runtime_error("没有可保存的字段");
    std::string sql;
    if (editMode == 1) {
      sql = "UPDATE jy_spbase SET ";
      for (size_t i = 0; i < used.size(); ++i) sql += (i ? ", " : "") + Q(used[i]->first) + " = ?";
      sql += " WHERE s_id = ?";
    } else {
      std::string names, params;
      for (size_t i = 0; i < used.size(); ++i) {
        names += (i ? ", " : "") + Q(used[i]->first);
        params += i ? ", ?" : "?";
      }
      sql = "INSERT INTO jy_spbase (" + names + ") VALUES (" + params + ")";
    }
    SQLite::Statement q(db.raw(), sql);
    int p = 1;
    for (const auto* f : used) q.bind(p++, f->second.toStdString());
    if (editMode == 1) q.bind(p, static_cast<int64_t>(id));
    const int changed = q.exec();
    if (editMode == 1 && changed == 0) {
      out.message = U("保存失败：该商品已不存在，可能已被删除");
      return out;
    }
    out.ok = true;
    out.message = editMode == 1 ? U("修改成功！") : U("添加成功！");
  } catch (const std::exception& e) {
    out.message = U("保存失败：") + QString::fromUtf8(e.what());
  }
  return out;
}

// ---- picker ----------------------------------------------------------------------

PickResult ChoosePicked(const GridModel& model, int row, const std::optional<ojson>& setjson) {
  PickResult out;
  if (model.RowCount() == 0 || row < 0 || row >= model.RowCount()) {
    out.message = U("请先选择一个商品");
    return out;
  }
  out.id = model.Text(row, QStringLiteral("x_id"));
  for (const TFieldConfig& f : ReadFieldConfig(setjson, "stitles")) {
    if (f.name == U("s_spname") && model.FieldIndex(f.name) >= 0) {
      out.name = model.Text(row, f.name);
    } else if (f.name == U("s_price") && model.FieldIndex(f.name) >= 0) {
      bool ok = false;
      const double v = model.Text(row, f.name).trimmed().toDouble(&ok);
      out.price = ok ? v : 0;
    }
  }
  if (out.name.trimmed().isEmpty()) {
    out.message = U("无法获取商品名称");
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace products
