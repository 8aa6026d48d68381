/*
 * Builds and runs the SQL for the jy_company table on behalf of the partner pages, tying each read
 * and write to module_, and maps the side's stored field entries to grid columns. Column names
 * that come from configuration, searches or sheet headers pass through the lazily read
 * SqlAllowList before they reach SQL text; values are bound. Import reads a sheet, maps its header
 * with MapHeader and hands the rows to the importer with f_type fixed, reporting through a Prompt.
 */
#include "core/partners/partner_logic.h"

#include <stdexcept>

#include "core/data/db.h"
#include "core/data/sql_columns.h"
#include "core/export/spreadsheet_writer.h"
#include "core/import/import_helper.h"
#include "core/import/sheet_reader.h"
#include "prompt/prompt.h"
#include "core/helpers/u8.h"

namespace {

// Header fields of a bill that a partner row does not have.
bool IsBillOnlyField(const QString& name) {
  // These three names are skipped in both column sets, so they never reach a partner query.
  return name == QLatin1String("f_number") || name == QLatin1String("f_date") || name == QLatin1String("f_money");
}

std::unique_ptr<SQLite::Statement> Prepare(Db& db, const QString& sql) {
  return std::make_unique<SQLite::Statement>(db.raw(), sql.toStdString());
}

void Bind(SQLite::Statement& q, int index, const QString& text) { q.bind(index, text.toStdString()); }

}  // namespace

// Compares UTF-16 code units one by one and folds only A-Z: "F_Com" equals "f_com", but a
// non-ASCII letter must match exactly.
bool SameIgnoringAsciiCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

PartnerLogic::PartnerLogic(Db& db, QString module) : db_(db), module_(std::move(module)) {}

const SqlAllowList& PartnerLogic::Columns() {
  // Read from the database on first use and kept for the object's lifetime, so later schema
  // changes are not seen through this object.
  if (!columns_) columns_ = SqlAllowList::Partners(db_);
  return *columns_;
}

bool PartnerLogic::IsPartnerColumn(const QString& name) { return Columns().IsColumn(name); }

TFieldConfigArray PartnerLogic::SideFields(const std::optional<ojson>& setjson, const QString& module) {
  // For module "ck" the entries come from the settings key "cktitles".
  return ReadFieldConfig(setjson, (module + QStringLiteral("titles")).toStdString(), QStringLiteral("f_txt"));
}

std::vector<GridColumn> PartnerLogic::ConfiguredColumns(const TFieldConfigArray& fields, bool forList) {
  std::vector<GridColumn> cols;
  GridColumn id;
  id.field = QStringLiteral("f_id");
  id.caption = QStringLiteral("ID");
  id.width = forList ? 64 : 0;
  id.visible = false;
  cols.push_back(id);
  for (const auto& f : fields) {
    if (IsBillOnlyField(f.name)) continue;
    if (forList && (f.name.isEmpty() || f.title.isEmpty())) continue;
    // An entry that names no partner column keeps its empty column: the search and
    // the import refuse it by name instead of the entry vanishing unexplained.
    GridColumn c;
    c.field = f.name;
    c.caption = f.title;
    c.width = forList ? 145 : f.width;
    // f_com is shown even when its entry says hidden, so the partner's name is always on screen.
    c.visible = f.visible || f.name == QLatin1String("f_com");
    cols.push_back(c);
  }
  return cols;
}

std::vector<GridColumn> PartnerLogic::ListColumns(const TFieldConfigArray& fields) {
  return ConfiguredColumns(fields, true);
}

std::vector<GridColumn> PartnerLogic::PickerColumns(const TFieldConfigArray& fields) {
  return ConfiguredColumns(fields, false);
}

std::unique_ptr<SQLite::Statement> PartnerLogic::ListQuery() {
  // The key is also selected as fid because the list page uses fid as its key field.
  auto q = Prepare(db_, QStringLiteral("SELECT *,f_id as fid FROM jy_company WHERE f_type = ? ORDER BY f_id"));
  Bind(*q, 1, module_);
  return q;
}

std::unique_ptr<SQLite::Statement> PartnerLogic::SearchQuery(const QString& text, const QStringList& fields) {
  QStringList conds;
  for (const auto& f : fields) {
    // The key column is never searched, so a field list holding only f_id leaves conds empty and
    // falls back to the whole side.
    if (f == QLatin1String("f_id")) continue;
    // Every condition reuses parameter ?1. For fields f_com and f_txt1 this gives two LIKE tests
    // joined by OR, with the side bound as ?2. A name outside the allow list makes Quoted raise
    // before any SQL is built.
    conds << QString::fromStdString(Columns().Quoted(f, U("无效的查询字段："))) + QStringLiteral(" LIKE ?1 ESCAPE '\\'");
  }
  if (conds.isEmpty()) return ListQuery();
  auto q = Prepare(db_, QStringLiteral("SELECT *,f_id as fid FROM jy_company WHERE (") + conds.join(QStringLiteral(" OR ")) +
                            QStringLiteral(") AND f_type = ?2 ORDER BY f_id"));
  // LikeEscape together with ESCAPE '\\' makes % and _ in the typed text literal, and the % added
  // at both ends turns the match into a "contains" test.
  Bind(*q, 1, QLatin1Char('%') + LikeEscape(text) + QLatin1Char('%'));
  Bind(*q, 2, module_);
  return q;
}

std::unique_ptr<SQLite::Statement> PartnerLogic::RowQuery(long long id) {
  auto q = Prepare(db_, QStringLiteral("SELECT * FROM jy_company WHERE f_id = ? AND f_type = ?"));
  q->bind(1, static_cast<int64_t>(id));
  Bind(*q, 2, module_);
  return q;
}

std::unique_ptr<SQLite::Statement> PartnerLogic::PickerQuery(const QString& text) {
  std::unique_ptr<SQLite::Statement> q;
  if (text.isEmpty()) {
    q = Prepare(db_, QStringLiteral("SELECT * FROM jy_company WHERE f_type = ? ORDER BY f_com"));
    Bind(*q, 1, module_);
  } else {
    q = Prepare(db_, QStringLiteral("SELECT * FROM jy_company WHERE f_type = ? AND f_com LIKE ? ESCAPE '\\' "
                                    "ORDER BY f_com"));
    Bind(*q, 1, module_);
    Bind(*q, 2, QLatin1Char('%') + LikeEscape(text) + QLatin1Char('%'));
  }
  return q;
}

void PartnerLogic::Delete(long long id) {
  SQLite::Statement q(db_.raw(), "DELETE FROM jy_company WHERE f_id = ?");
  q.bind(1, static_cast<int64_t>(id));
  q.exec();
}

std::optional<PartnerValues> PartnerLogic::LoadRecord(long long id) {
  auto q = RowQuery(id);
  // No row of this side with that key yields nullopt, even when the key belongs to the other side.
  if (!q->executeStep()) return std::nullopt;
  PartnerValues values;
  for (int i = 0; i < q->getColumnCount(); ++i)
    values.emplace_back(QString::fromUtf8(q->getColumnName(i)), ColumnText(q->getColumn(i)));
  return values;
}

void PartnerLogic::Save(int editMode, long long id, const PartnerValues& fields) {
  if (fields.empty()) throw std::runtime_error(U("没有可保存的字段").toStdString());
  std::vector<std::string> names;
  // Each name is checked against the allow list; an unknown name raises before anything is
  // written.
  for (const auto& f : fields) names.push_back(Columns().Quoted(f.first, U("无效的字段：")));
  names.push_back("f_type");
  // Parameters follow the names. With three fields they are bound as 1 to 3, f_type is 4, and for
  // an update the key in "f_id = ?" is 5.
  const int typeIndex = static_cast<int>(fields.size()) + 1;
  SQLite::Statement q(db_.raw(), editMode == 0 ? InsertSql("jy_company", names)
                                               : UpdateSql("jy_company", names, "f_id = ?"));
  for (size_t i = 0; i < fields.size(); ++i) Bind(q, static_cast<int>(i) + 1, fields[i].second);
  Bind(q, typeIndex, module_);
  if (editMode != 0) q.bind(typeIndex + 1, static_cast<int64_t>(id));
  const int changed = q.exec();
  // An update that touched no row means the record is gone, and this is reported instead of a
  // silent success.
  if (editMode != 0 && changed == 0)
    throw std::runtime_error(U("该记录已不存在（可能已被删除），没有保存任何内容").toStdString());
}

SheetWrite PartnerLogic::Export(const QString& path, const SheetTable& table, WorkProgress* progress,
                                QString* error) {
  return WriteSheet(path, QStringLiteral("Company Data"), table, SheetWriteOptions{false, progress}, error);
}

QStringList PartnerLogic::MapHeader(const QStringList& header, const std::vector<GridColumn>& columns) {
  QStringList mapped;
  for (const auto& cell : header) {
    const QString text = cell.trimmed();
    QString field;
    if (!text.isEmpty()) {
      for (const auto& c : columns) {
        if (c.field == QLatin1String("f_id")) continue;
        if (SameIgnoringAsciiCase(text, c.caption) || SameIgnoringAsciiCase(text, c.field)) {
          field = c.field;
          break;
        }
      }
    }
    // Two sheet columns for one field: the first one keeps it.
    if (!field.isEmpty() && mapped.contains(field)) field.clear();
    mapped << field;
  }
  return mapped;
}

int PartnerLogic::Import(const QString& path, const std::vector<GridColumn>& columns, Prompt& p) {
  const std::unique_ptr<WorkProgress> progress = p.Progress(U("导入数据"));
  SheetData sheet;
  QString error;
  if (!ReadFirstSheet(path, sheet, &error, SheetLimits(), progress.get())) {
    // A read the user cancelled returns -1 with no message.
    if (progress->Cancelled()) return -1;  // given up: nothing to say
    progress->Finish();
    // The reader says what is wrong with the file (too large, damaged, locked by a
    // password); only a workbook without any sheet gets the page's own words.
    if (error.isEmpty() || error == QString::fromUtf8(kNoWorksheetMessage))
      p.Failure(U("Excel文件中没有找到工作表！"));
    else
      p.Failure(U("导入数据时出错：") + error);
    return -1;
  }
  return Import(sheet, columns, p, progress.get());
}

int PartnerLogic::Import(const SheetData& sheet, const std::vector<GridColumn>& columns, Prompt& p,
                         WorkProgress* progress) {
  try {
    importer::Target target;
    target.table = &importer::BeforeRows([this]() -> const SqlAllowList& { return Columns(); });
    // An empty sheet maps no fields, which the AnyField check below turns into the header-mismatch
    // message.
    target.fields = sheet.rows.empty() ? QStringList() : MapHeader(sheet.rows.front(), columns);
    target.refusal = U("无效的导入字段：");
    target.fixed = {{"f_type", module_}};
    target.rule = importer::RowRule::AnyCellFilled;
    // A partner without a name is no partner: such a row is skipped and named.
    importer::RequiredCell name;
    name.column = static_cast<int>(target.fields.indexOf(QStringLiteral("f_com")));
    name.caption = U("名称");
    for (const GridColumn& c : columns)
      if (c.field == QLatin1String("f_com") && !c.caption.isEmpty()) name.caption = c.caption;
    target.required = name;
    if (!importer::AnyField(target.fields)) {
      if (progress) progress->Finish();
      p.Message(U("Excel文件的标题行与系统字段不匹配！"));
      return -1;
    }
    target.progress = progress;
    // Each refused row is reported through p with its row number as the import goes; the other
    // rows are still stored.
    const importer::Result r = importer::ImportRows(db_, sheet, target, [&p](const importer::RowFailure& f) {
      p.Failure(U("导入第 ") + QString::number(f.row) + U(" 行数据时出错：") + f.message);
    });
    if (r.cancelled) {
      p.Message(importer::kCancelledText);
      // A cancelled import returns 0 rather than -1, so the calling page still reloads its list.
      return 0;
    }
    QString text = U("数据导入完成！共导入 ") + QString::number(r.ok) + U(" 条记录。");
    if (!r.skipped.empty()) text += QLatin1Char('\n') + importer::SkippedText(r.skipped);
    p.Message(text);
    return r.ok;
  } catch (const std::exception& e) {
    // Finished here too, because the exception can come after the progress dialog was shown.
    if (progress) progress->Finish();
    p.Failure(U("导入数据时出错：") + DbErrorText(e));
    return -1;
  }
}
