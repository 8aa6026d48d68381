/*
 * Runs the partner list page of one side. FormCreate builds the toolbar, grid and keys; FormShow
 * then sets the columns from the side's field entries and fills the grid from
 * PartnerLogic::ListQuery. Button handlers go through ListPage helpers such as AddRecord,
 * EditCurrent, DeleteCurrent and Guarded, which turn exceptions into messages, while all SQL and
 * sheet work stays in PartnerLogic. A fresh editor dialog is made for each add or edit and is
 * shown through runEditor.
 */
#include "core/partners/tf_company.h"

#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "core/data/tf_data.h"
#include "core/export/spreadsheet_writer.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/partners/tf_company_edit.h"
#include "core/settings/tsysmain.h"
#include "core/ui/busy_cursor.h"
#include "core/ui/context_scale.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"


TF_company::TF_company(QWidget* parent, const WindowContext& ctx, const QString& side)
    : ListPage(ctx, parent), logic_(std::make_unique<PartnerLogic>(ctx.db, side)) {
  FormCreate();
  FormShow();
}

TF_company::~TF_company() = default;

void TF_company::FormCreate() {
  // The key field "fid" is the alias ListQuery adds, and it is how the base helpers read the
  // selected key.
  BuildPage(QStringLiteral("TF_company"), U("公司资料管理"), QSize(1178, 672),
            {
                Button("btn_add", "添加", &btn_add, [this] { btn_addClick(); }),
                Button("btn_edit", "修改", &btn_edit, [this] { btn_editClick(); }),
                Button("btn_delete", "删除", &btn_delete, [this] { btn_deleteClick(); }),
                Space(16),
                Label("lbl_search", U("搜索：")),
                Search(260, [this] { btn_searchClick(); }),
                Button("btn_search", "快速查询", &btn_search, [this] { btn_searchClick(); }),
                Button("btn_export", "导出Excel", &btn_export, [this] { btn_exportClick(); }),
                Button("btn_import", "导入数据", &btn_import, [this] { btn_importClick(); }),
                HiddenButton("btn_field_config", "字段配置", &btn_field_config, [this] { btn_field_configClick(); }),
            },
            QStringLiteral("grid_company"), QStringLiteral("fid"));
  grid_company = Grid();
  // Enter edits and Delete deletes the current row; Insert and F5 get no action.
  BindKeys({.insert = {}, .enter = [this] { btn_editClick(); }, .del = [this] { btn_deleteClick(); }, .f5 = {}});
  // The default shows the dialog modally; a replacement only has to return whether the edit counts
  // as accepted.
  runEditor = [](TF_company_edit& e) { return e.exec() == QDialog::Accepted; };
  ScaleForm(this, Context());
}

void TF_company::FormShow() {
  // Columns come first because the list loads into them and the search reads their fields.
  BuildColumns();
  LoadList();
}

void TF_company::BuildColumns() {
  Guarded(U("加载字段标题时出错："), [this] {
    grid_company->SetColumns(
        logic_->ListColumns(PartnerLogic::SideFields(Context().settings.setjson, logic_->Module())));
  });
}

void TF_company::LoadList() {
  Guarded(U("加载数据失败："), [this] {
    auto q = logic_->ListQuery();
    grid_company->LoadFromStatement(*q);
  });
}

std::unique_ptr<TF_company_edit> TF_company::NewEditor() {
  return std::make_unique<TF_company_edit>(this, Context(), logic_->Module());
}

void TF_company::btn_addClick() {
  AddRecord(
      QString(),
      [this] {
        auto editor = NewEditor();
        editor->EditMode = 0;
        editor->RecordId = 0;
        return runEditor(*editor);
      },
      [this] { LoadList(); });
}

void TF_company::btn_editClick() {
  EditCurrent(
      {U("请选择要编辑的记录！"), U("无效的记录ID！"), QString()},
      [this](const QString& key) {
        auto editor = NewEditor();
        editor->EditMode = 1;
        editor->RecordId = key.toLongLong();
        return runEditor(*editor);
      },
      [this](const QString& key) {
        auto q = logic_->RowQuery(key.toLongLong());
        if (!q->executeStep()) return;
        const int row = grid_company->FindRow(QStringLiteral("f_id"), key);
        if (row >= 0) grid_company->ReplaceRow(row, *q);
      });
}

void TF_company::btn_deleteClick() {
  DeleteCurrent({{U("请选择要删除的记录！"), U("无效的记录ID！"), U("删除记录失败：")},
                 U("确定要删除选中的记录吗？"),
                 U("确认删除"),
                 U("记录删除成功！")},
                [this](const QString& key) { logic_->Delete(key.toLongLong()); },
                [this](const QString&) { LoadList(); });
}

void TF_company::btn_searchClick() {
  const QString text = edt_search->text().trimmed();
  if (text.isEmpty()) {
    LoadList();
    return;
  }
  Guarded(U("搜索数据失败："), [this, text] {
    QStringList fields;
    // Only the columns visible now are searched, in display order; SearchQuery itself skips f_id.
    for (int col : grid_company->VisibleColumnsInOrder()) fields << grid_company->Columns()[col].field;
    auto q = logic_->SearchQuery(text, fields);
    grid_company->LoadFromStatement(*q);
  });
}

void TF_company::btn_exportClick() {
  // An existing file is refused by the export, so the dialog must not offer to replace it.
  const QString path = prompt().SaveFile(U("导出Excel"), U("Excel文件 (*.xlsx)"), U("Company Data.xlsx"),
                                         QStringLiteral("xlsx"), false);
  // The file is asked for first, so an empty grid is reported only after a path was chosen.
  if (path.isEmpty()) return;
  if (!grid_company->IsOpen() || grid_company->RowCount() == 0) {
    prompt().Message(U("没有数据可以导出！"));
    return;
  }
  Guarded(U("导出数据时出错："), [this, path] {
    SheetTable table;
    std::vector<QString> fields;
    for (int col : grid_company->VisibleColumnsInOrder()) {
      const auto& c = grid_company->Columns()[col];
      // The key column is left out, so each header caption pairs with the field at the same
      // position in fields.
      if (c.field == QLatin1String("f_id")) continue;
      table.headers << grid_company->Caption(col);
      fields.push_back(c.field);
    }
    table.rows = grid_company->RowCount();
    table.columns = table.headers.size();
    // Runs in the writing child, over its own copy of the list taken when it started;
    // the window keeps its own.
    const GridModel* model = &grid_company->Model();
    // fields is captured by reference; this works because Export returns before this block ends.
    table.row = [model, &fields](qsizetype r, QStringList& cells) {
      cells.clear();
      for (const auto& f : fields) cells << model->Text(int(r), f);
    };
    QString error;
    SheetWrite written = SheetWrite::Failed;
    {
      // The busy cursor and the progress dialog end with this block, before any message is shown.
      BusyCursor busy;
      const auto progress = prompt().Progress(U("导出Excel"));
      written = PartnerLogic::Export(path, table, progress.get(), &error);
      progress->Finish();
    }
    if (written == SheetWrite::Cancelled) return;
    // Thrown so that Guarded shows the writer's error with the export prefix.
    if (written != SheetWrite::Written) throw std::runtime_error(error.toStdString());
    prompt().Message(U("数据导出成功！"));
  });
}

void TF_company::btn_importClick() { ImportPartners(QString()); }

void TF_company::ImportPartners(const QString& fileName) {
  QString path = fileName.trimmed();
  if (path.isEmpty()) {
    path = prompt().OpenFile(U("导入数据"), U("Excel文件 (*.xlsx);;Excel 97-2003 文件 (*.xls)"));
    if (path.isEmpty()) return;
  }
  Guarded(U("导入数据时出错："), [this, path] {
    // The list reloads after any result of 0 or more, including a cancelled import that returns 0.
    // On -1 the grid stays as it was.
    if (logic_->Import(path, grid_company->Columns(), prompt()) >= 0) LoadList();
  });
}

void TF_company::btn_field_configClick() { prompt().Message(U("字段配置功能待实现")); }
