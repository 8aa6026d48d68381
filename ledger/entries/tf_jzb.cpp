/*
 * Shows the open set's entries in a searchable list page and routes its buttons, menu and keys to
 * the entry logic. The date range, type combo and keyword feed SearchEntries, which builds the
 * statement from SearchSql and PrepareSearch and reloads the grid; actions that change rows (add,
 * edit, delete, import) and the date header click end by searching again. Columns come from the
 * set's layout in BuildEntryColumns, redone on each show and after an accepted field setup, while
 * the date order lives in the settings' xsort and the ini file. The editor and field-setup dialogs
 * run through the runEditor and runFieldConfig callables set in the constructor.
 */
#include "ledger/entries/tf_jzb.h"

#include <QAction>
#include <QDateEdit>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data/db.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/import/sheet_reader.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "core/ui/caption_fit.h"
#include "core/ui/context_scale.h"
#include "core/ui/my_combo_box.h"
#include "core/ui/my_popup_menu.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "ledger/entries/entry_logic.h"
#include "ledger/sets/set_names.h"
#include "ledger/entries/tf_jzbdan.h"
#include "ledger/fieldcfg/tf_jzb_fieldconfig.h"
#include "ledger/import/entry_import.h"

using namespace ledger;

namespace {

// Only "desc" in any letter case means newest first; an empty or other value sorts ascending.
bool Descending(const Tsysmain& s) { return s.xsort.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0; }

// The date shows whole, day and time of day included, at any text size; the typical
// text sizes it while the list is empty.
const std::vector<TextColumn>& WholeTextColumns() {
  static const std::vector<TextColumn> columns{{"f_date", "0000-00-00"}};
  return columns;
}

}  // namespace

Tf_jzb::Tf_jzb(QWidget* parent, const WindowContext& ctx) : ListPage(ctx, parent) {
  // Set before FormCreate so the buttons and menu built there call through it: adding passes 0
  // with no id, men_editClick passes 1 with the row's fid.
  runEditor = [this](const QString& type, int editmode, const QString& editid) {
    return ShowEntryEditor(Context(), type, editmode, editid, this);
  };
  runFieldConfig = [this] {
    TF_jzb_fieldconfig dlg(Context(), this);
    return dlg.exec() == QDialog::Accepted;
  };
  FormCreate();
}

Tf_jzb::~Tf_jzb() = default;

void Tf_jzb::FormCreate() {
  com_s2z = new TMyComboBox();
  com_s2z->setObjectName(QStringLiteral("com_s2z"));
  // The displayed text of the current item becomes EntrySearch::type in SearchEntries, which adds
  // no filter for the all-types text.
  com_s2z->SetItemsKeyValue({U("全部=all"), U("收入=sr"), U("支出=zc")});
  com_s2z->setCurrentIndex(0);
  // Refreshes the list only when the editor reports true; errors are shown with the add-failure
  // prefix instead of escaping.
  auto add = [this](const QString& type) {
    Guarded(U("添加记录失败: "), [this, &type] {
      if (runEditor(type, 0, QString())) SearchEntries();
    });
  };
  BuildPage(QStringLiteral("Tf_jzb"), Context().settings.zhangtao + U("-查询"), QSize(1235, 750),
            WithDateFilter(
                {
                    Button("btn_sradd", "收入记账", &btn_sradd, [add] { add(U(kIncome)); }),
                    Button("btn_zcadd", "支出记账", &btn_zcadd, [add] { add(U(kExpense)); }),
                    Space(16),
                },
                {"Label2", "Label3", &dates, &datee, [this] { SearchEntries(); }, &btn_more, [this] { PopMore(); },
                 {com_s2z}}),
            QStringLiteral("grid_jzb"), QStringLiteral("fid"));

  BuildMoreMenu(btn_more);
  // Each created action is kept in its member pointer so other handlers, such as Menu_duoxuanClick
  // renaming Menu_duoxuan, can reach it.
  auto item = [this](QAction*& out, const char* name, const char* text, std::function<void()> action) {
    out = pop_more->addAction(U(text));
    out->setObjectName(QString::fromLatin1(name));
    connect(out, &QAction::triggered, this, std::move(action));
  };
  item(men_edit, "men_edit", "修改选中记账", [this] { men_editClick(); });
  item(MenuItem3, "MenuItem3", "导出Excel", [this] { ExportList(U("记账本")); });
  item(Menu_imp, "Menu_imp", "从Excel导入数据", [this] { ImportEntriesFromExcel(QString()); });
  item(MenuItem_FieldConfig, "MenuItem_FieldConfig", "自定义字段配置", [this] {
    // Columns are rebuilt only when the dialog was accepted; the saved widths are then grown again
    // so the date still fits.
    Guarded([this] {
      if (!runFieldConfig()) return;
      BuildEntryColumns();
      GrowColumnsToText(*Grid(), WholeTextColumns(), savedWidths_);
    });
  });
  item(MenuItem1, "MenuItem1", "保存表格布局", [this] { SaveLayout(AccountSetSection(Context().settings.zhangtao)); });
  item(Menu_duoxuan, "Menu_duoxuan", "切换到多选", [this] { Menu_duoxuanClick(); });
  item(MenuItem2, "MenuItem2", "删除选中记账", [this] { MenuItem2Click(); });

  const QDate today = Context().Today();
  datee->setDate(today);
  // The default range runs from 30 days before today through today.
  dates->setDate(today.addDays(-30));

  connect(Grid(), &ListGrid::TitleClicked, this, [this](const QString& f) { grid_jzbTitleBtnClick(f); });
  BindKeys({.insert = {}, .enter = [this] { men_editClick(); }, .del = [this] { MenuItem2Click(); }, .f5 = [this] {
              SearchEntries();
            }});
  ScaleForm(this, Context());
}

void Tf_jzb::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Guarded([this] {
    // Runs on every show, not just the first, so a layout changed since is picked up; the saved
    // grid layout is applied after the columns are set.
    BuildEntryColumns();
    const QString section = AccountSetSection(Context().settings.zhangtao);
    GridLayout(*Grid(), section, true);
    savedWidths_ = GridLayoutWidths(section);
    GrowColumnsToText(*Grid(), WholeTextColumns(), savedWidths_);
    // The first search waits for the first show, when the grid already has its columns and layout.
    if (!shown_) {
      shown_ = true;
      SearchEntries();
    }
  });
}

void Tf_jzb::BuildEntryColumns() {
  // Without a layout, or with an empty one, the grid keeps whatever columns it had.
  if (!HasEntryTitles(Context().settings) || EntryTitles(Context().settings).empty()) return;
  Grid()->SetColumns(EntryColumns(Context().settings));
  // The marker follows xsort so the header shows the direction SearchEntries will query.
  Grid()->SetSortMarker(QStringLiteral("f_date"),
                        Descending(Context().settings) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void Tf_jzb::SearchEntries() {
  Guarded(U("搜索失败: "), [this] {
    EntrySearch q;
    q.from = dates->date();
    q.to = datee->date();
    q.type = com_s2z->currentText();
    q.keyword = edt_search->text();
    q.descending = Descending(Context().settings);
    // Text and binds come from the same EntrySearch q, the pairing SearchSql and PrepareSearch
    // need.
    SQLite::Statement st(Context().db.raw(), SearchSql(q).toStdString());
    PrepareSearch(st, Context().settings.zhangtao, q);
    Grid()->LoadFromStatement(st);
    GrowColumnsToText(*Grid(), WholeTextColumns(), savedWidths_);
  });
}

void Tf_jzb::men_editClick() {
  ListGrid* g = Grid();
  // No open grid, no rows or no current row: nothing to edit, and no message.
  if (!g->IsOpen() || g->RowCount() == 0 || g->CurrentRow() < 0) return;
  const int row = g->CurrentRow();
  const QString type = g->Text(row, QStringLiteral("f_s2z"));
  // fid is the alias SearchSql gives f_id, the key the editor gets for the row.
  const QString id = g->Text(row, QStringLiteral("fid"));
  Guarded(U("编辑记录失败: "), [&] {
    if (runEditor(type, 1, id)) SearchEntries();
  });
}

QStringList Tf_jzb::SelectedIds() const {
  QStringList ids;
  ListGrid* g = Grid();
  // In single mode only the current row counts; in multi mode every selected row inside the grid's
  // row count does.
  if (!multi_) {
    if (g->CurrentRow() >= 0) ids << g->Text(g->CurrentRow(), QStringLiteral("fid"));
    return ids;
  }
  const QModelIndexList rows = g->View()->selectionModel()->selectedRows();
  for (const QModelIndex& i : rows)
    if (i.row() >= 0 && i.row() < g->RowCount()) ids << g->Text(i.row(), QStringLiteral("fid"));
  return ids;
}

void Tf_jzb::MenuItem2Click() {
  ListGrid* g = Grid();
  if (!g->IsOpen() || g->RowCount() == 0) return;
  const QStringList ids = SelectedIds();
  if (ids.isEmpty()) {
    prompt().Message(U("请先选择要删除的记录"));
    return;
  }
  // The count is only named in multi mode.
  const QString question = multi_ ? U("确定要删除选中的 ") + QString::number(ids.size()) + U(" 条记录吗？")
                                  : U("确定要删除选中的记录吗？");
  if (!prompt().Question(question, U("确认删除"))) return;
  int n = 0;
  // All of them or none: a failure part-way leaves no half-deleted selection behind.
  if (!Guarded(U("删除失败: "), [&] { n = DeleteEntries(Context().db, ids); })) return;
  SearchEntries();
  // n is what DeleteEntries reports, so ids whose rows were already gone are not counted; 0 or 1
  // gets the plain message.
  prompt().Message(n < 2 ? U("删除成功") : U("成功删除 ") + QString::number(n) + U(" 条记录"));
}

void Tf_jzb::Menu_duoxuanClick() {
  QTableView* v = Grid()->View();
  if (multi_) {
    multi_ = false;
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    Menu_duoxuan->setText(U("切换到多选"));
  } else {
    // Selection is cleared before switching to multi so an earlier single choice is not carried
    // into the batch; switching back leaves it, and SelectedIds then uses only the current row.
    v->clearSelection();
    multi_ = true;
    v->setSelectionMode(QAbstractItemView::MultiSelection);
    Menu_duoxuan->setText(U("切换到单选"));
  }
}

void Tf_jzb::grid_jzbTitleBtnClick(const QString& field) {
  // Only the date header reorders; other titles are ignored.
  if (field != QLatin1String("f_date")) return;
  ListGrid* g = Grid();
  // Any state but descending on f_date, no marker or another sort field included, turns to
  // descending; descending turns to ascending.
  const bool down = g->SortField() == QLatin1String("f_date") && g->SortOrder() == Qt::DescendingOrder;
  Context().settings.xsort = down ? QStringLiteral("asc") : QStringLiteral("desc");
  g->SetSortMarker(QStringLiteral("f_date"), down ? Qt::AscendingOrder : Qt::DescendingOrder);
  // Without an ini the new order is kept only in the settings in memory.
  if (IniFile* ini = Context().ini)
    ini->WriteString(QStringLiteral("myset"), QStringLiteral("xsort"), Context().settings.xsort);
  SearchEntries();
}

void Tf_jzb::ImportEntriesFromExcel(const QString& fileName) {
  Guarded(U("导入失败："), [this, &fileName] {
    QString file = fileName;
    // An empty name asks for a file; cancelling that dialog ends the import quietly.
    if (file.isEmpty())
      file = prompt().OpenFile(U("请选择要导入的Excel文件"), U("Excel文件 (*.xlsx *.xls);;所有文件 (*)"));
    if (file.isEmpty()) return;
    if (!QFileInfo::exists(file)) {
      prompt().Message(U("文件不存在：") + file);
      return;
    }
    auto progress = prompt().Progress(U("导入数据"));
    SheetData sheet;
    QString error;
    if (!ReadFirstSheet(file, sheet, &error, SheetLimits(), progress.get())) {
      if (progress->Cancelled()) return;  // given up: nothing to say
      // The progress window is closed before the failure message is shown.
      progress.reset();
      prompt().Failure(error.isEmpty() ? U(kNoWorksheetMessage) : error);
      return;
    }
    // The grid's current columns are passed as the fields the import may fill.
    const EntryImportResult r = ImportEntrySheet(Context().db, Context().settings, sheet, Grid()->Columns(),
                                                 [](const QString& m) { prompt().Failure(m); }, progress.get());
    progress.reset();
    // Nothing matched: no summary is shown and the list is not reloaded.
    if (!r.matched) {
      prompt().Message(U("未找到匹配的字段，请检查Excel文件的标题行！"));
      return;
    }
    // After the summary the list is reloaded whatever the counts.
    prompt().Message(ImportSummary(r.ok, r.failed, r.cancelled, r.skipped));
    SearchEntries();
  });
}
