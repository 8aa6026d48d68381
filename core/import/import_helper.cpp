#include "core/import/import_helper.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <stdexcept>

#include "core/data/db.h"
#include "core/data/sql_columns.h"
#include "core/data/sql_allow_list.h"
#include "core/import/sheet_reader.h"
#include "prompt/work_progress.h"

namespace importer {

namespace {

QString Cell(const QStringList& row, int column) { return column < row.size() ? row[column].trimmed() : QString(); }

bool IsBlankRow(const QStringList& row) {
  for (const QString& c : row)
    if (!c.trimmed().isEmpty()) return false;
  return true;
}

// Why a row that holds something is not imported; empty when it is.
QString MissingCell(const QStringList& row, const Target& t, const QStringList& header) {
  if (t.rule == RowRule::FirstCellFilled) {
    if (!Cell(row, t.firstColumn).isEmpty()) return {};
    const QString caption = Cell(header, t.firstColumn);
    return (caption.isEmpty() ? QStringLiteral("第%1列").arg(t.firstColumn + 1) : caption) + QStringLiteral("为空");
  }
  if (!t.required) return {};
  if (t.required->column >= 0 && !Cell(row, t.required->column).isEmpty()) return {};
  return t.required->caption + QStringLiteral("为空");
}

// The first cell above the cap, as the row's refusal; empty when none is.
QString TooLong(const QStringList& row, const std::vector<int>& columns) {
  for (int c : columns) {
    if (c < row.size() && row[c].size() > kMaxCellChars)
      return QStringLiteral("第 %1 列的文字超过 %2 个字符，该行未导入").arg(c + 1).arg(kMaxCellChars);
  }
  return {};
}

}  // namespace

QString StopText(const std::exception& cause, int written) {
  const QString undone = written > 0
                             ? QStringLiteral("导入已停止：此前写入的 %1 条记录已全部撤销，没有导入任何记录。").arg(written)
                             : QStringLiteral("导入已停止，没有导入任何记录。");
  return DbErrorText(cause) + QLatin1Char('\n') + undone;
}

ImportStopped::ImportStopped(const QString& text, int undone)
    : std::runtime_error(text.toStdString()), undone_(undone) {}

bool RefusesEveryRow(const std::exception& e) {
  const auto* se = dynamic_cast<const SQLite::Exception*>(&e);
  if (!se) return false;
  switch (se->getErrorCode() & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
      return true;
    default:
      return false;  // a constraint, a mismatch, a value too big: this row's own
  }
}

QString SkippedText(const std::vector<RowSkip>& skipped) {
  if (skipped.empty()) return {};
  constexpr size_t kNamed = 10;
  QStringList named;
  for (size_t i = 0; i < skipped.size() && i < kNamed; ++i)
    named << QStringLiteral("第%1行 ").arg(skipped[i].row) + skipped[i].reason;
  QString text = QStringLiteral("跳过 %1 行：").arg(skipped.size()) + named.join(QStringLiteral("；"));
  if (skipped.size() > kNamed) text += QStringLiteral("…");
  return text;
}

int FirstHeaderColumn(const QStringList& header) {
  for (int i = 0; i < header.size(); ++i)
    if (!header[i].trimmed().isEmpty()) return i;
  return 0;
}

bool AnyField(const QStringList& fields) {
  for (const QString& f : fields)
    if (!f.isEmpty()) return true;
  return false;
}

Result ImportRows(Db& db, const SheetData& sheet, const Target& t,
                  const std::function<void(const RowFailure&)>& onFailure) {
  if (!t.table) throw std::logic_error("import without a table");
  std::vector<int> columns;
  std::vector<std::string> names;
  for (int i = 0; i < t.fields.size(); ++i) {
    if (t.fields[i].isEmpty()) continue;
    names.push_back(t.table->Quoted(t.fields[i], t.refusal));
    columns.push_back(i);
  }
  if (columns.empty()) throw std::runtime_error("没有可导入的字段");
  // The program's own columns, not the settings': they need no allow-list.
  for (const auto& fixed : t.fixed) names.push_back(QuoteIdent(fixed.first));

  SQLite::Statement insert(db.raw(), InsertSql(QuoteIdent(t.table->Table()), names));
  Result result;
  auto fail = [&](int row, const QString& message, bool tooLong) {
    ++result.failed;
    result.failures.push_back({row, message, tooLong});
    if (onFailure) onFailure(result.failures.back());
  };

  // Anything that ends the transaction early leaves nothing of the file: the guard rolls
  // back what the rows wrote, and the text says how many rows that took back.
  try {
    TxGuard tx(db);
    struct Finished {
      WorkProgress* p;
      ~Finished() {
        if (p) p->Finish();
      }
    } finished{t.progress};
    if (t.progress) t.progress->Begin(WorkProgress::Stage::Inserting, qint64(sheet.rows.size()) - 1);
    for (size_t r = 1; r < sheet.rows.size(); ++r) {
      if (t.progress) {
        t.progress->Step(qint64(r) - 1);
        // The user's "取消" takes back every row written so far: the guard rolls back.
        if (t.progress->Cancelled()) {
          result.cancelled = true;
          break;
        }
      }
      const QStringList& row = sheet.rows[r];
      if (IsBlankRow(row)) continue;
      if (const QString missing = MissingCell(row, t, sheet.rows.front()); !missing.isEmpty()) {
        result.skipped.push_back({static_cast<int>(r), missing});
        continue;
      }
      const int number = static_cast<int>(r);
      if (const QString why = TooLong(row, columns); !why.isEmpty()) {
        fail(number, why, true);
        continue;
      }
      db.Exec("SAVEPOINT import_row");
      try {
        // A failed row leaves its error on the statement; the next row starts clean.
        insert.tryReset();
        insert.clearBindings();
        int p = 1;
        for (int c : columns) insert.bind(p++, Cell(row, c).toStdString());
        for (const auto& fixed : t.fixed) insert.bind(p++, fixed.second.toStdString());
        insert.exec();
        db.Exec("RELEASE import_row");
        ++result.ok;
      } catch (const std::exception& e) {
        // A refusal that ended the whole transaction (RAISE(ROLLBACK), ON CONFLICT
        // ROLLBACK, a full disk SQLite answers so) took the rows before it along, and
        // one that refuses every row would only fail the rest: neither is one row's fault.
        if (sqlite3_get_autocommit(db.raw().getHandle()) || RefusesEveryRow(e)) throw;
        db.Exec("ROLLBACK TO import_row");
        db.Exec("RELEASE import_row");
        fail(number, DbErrorText(e), false);
      }
    }
    // A "取消" given while the last rows went in is heard before they become final.
    if (!result.cancelled && t.progress && t.progress->CancelledBeforeCommit()) result.cancelled = true;
    if (result.cancelled) {
      result.ok = 0;
      return result;  // the guard rolls back
    }
    tx.Commit();
  } catch (const ImportStopped&) {
    throw;
  } catch (const std::exception& e) {
    throw ImportStopped(StopText(e, result.ok), result.ok);
  }
  return result;
}

}  // namespace importer
