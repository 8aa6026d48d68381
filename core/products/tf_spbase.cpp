/*
 * Runs the product list page. It builds the toolbar and the grid, fills the columns and rows on
 * first show, and routes add, edit, delete, search, export and import to ListPage helpers and
 * ProductStore. Add reloads the whole list after the editor is accepted. Edit refetches only the
 * edited row, keyed by the "sid" alias. Import builds its field candidates from the grid's current
 * columns and reloads once rows were actually inserted. The editor is run through runEditor, so
 * the way it is shown can be swapped.
 */
#include "core/products/tf_spbase.h"

#include <QLineEdit>
#include <QShowEvent>
#include <stdexcept>

#include "core/data/tf_data.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/products/product_logic.h"
#include "core/products/tf_spbase_edit.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/context_scale.h"
#include "prompt/slot_guard.h"


TF_spbase::TF_spbase(QWidget* parent, const WindowContext& ctx, const QString& module)
    : ListPage(ctx, parent), module_(module) {
  // The default shows the editor modally; the result is compared with QDialog::Accepted to decide
  // on a refresh.
  runEditor = [](TF_spbase_edit& e) { return e.exec(); };
  FormCreate();
}

TF_spbase::~TF_spbase() = default;

products::ProductStore& TF_spbase::Store() {
  if (!store_) store_ = std::make_unique<products::ProductStore>(Context().db);
  return *store_;
}

void TF_spbase::FormCreate() {
  BuildPage(QStringLiteral("TF_spbase"), U("商品资料管理"), QSize(1250, 750),
            {
                Button("btn_add", "添加", &btn_add, [this] { btn_addClick(); }, 100),
                Button("btn_edit", "修改", &btn_edit, [this] { btn_editClick(); }, 100),
                Button("btn_delete", "删除", &btn_delete, [this] { btn_deleteClick(); }, 100),
                Space(20),
                Label("lbl_search", U("搜索：")),
                Search(260, [this] { btn_searchClick(); }, false),
                Button("btn_search", "快速查询", &btn_search, [this] { btn_searchClick(); }, 130),
                Stretch(),
                Button("btn_export", "导出Excel", &btn_export, [this] { btn_exportClick(); }, 140),
                Button("btn_import", "导入数据", &btn_import, [this] { btn_importClick(); }, 130),
                HiddenButton("btn_field_config", "字段配置", &btn_field_config, [this] { btn_field_configClick(); }),
            },
            QStringLiteral("grid_spbase"), QStringLiteral("sid"));
  grid_spbase = Grid();
  BindKeys({.insert = [this] { btn_addClick(); },
            .enter = [this] { btn_editClick(); },
            .del = [this] { btn_deleteClick(); },
            .f5 = {}});
  ScaleForm(this, Context());
}

void TF_spbase::showEvent(QShowEvent* event) {
  ListPage::showEvent(event);
  // shown_ makes FormShow run on the first show only, so showing the page again keeps its rows and
  // any search.
  if (!shown_) FormShow();
}

void TF_spbase::FormShow() {
  shown_ = true;
  BuildColumns();
  LoadList();
}

void TF_spbase::BuildColumns() {
  try {
    const Tsysmain& s = Context().settings;
    // If this throws, the grid keeps its earlier columns and LoadList still runs afterwards.
    grid_spbase->SetColumns(products::ListColumns(s.setjson, Store().Columns(), s.bei));
  } catch (const std::exception&) {
    // the columns built so far stay; the list still loads
  }
}

void TF_spbase::LoadList() {
  Guarded(U("加载数据失败："), [this] {
    auto q = Store().ListQuery();
    grid_spbase->LoadFromStatement(*q);
  });
}

void TF_spbase::btn_searchClick() {
  Guarded(U("搜索失败："), [this] {
    QStringList shown;
    // Only visible columns, in display order, are searched; a hidden column never narrows the
    // result.
    for (int c : grid_spbase->VisibleColumnsInOrder()) shown << grid_spbase->Columns()[static_cast<size_t>(c)].field;
    auto q = Store().SearchQuery(shown, edt_search->text());
    grid_spbase->LoadFromStatement(*q);
  });
}

void TF_spbase::btn_addClick() {
  AddRecord(
      U("加载数据失败："),
      [this] {
        TF_spbase_edit editor(this, Context());
        editor.EditMode = 0;
        return runEditor(editor) == QDialog::Accepted;
      },
      [this] { LoadList(); });
}

void TF_spbase::btn_editClick() {
  EditCurrent(
      {U("请选择要编辑的记录！"), U("无效的记录ID！"), U("刷新当前记录时出错：")},
      [this](const QString& key) {
        TF_spbase_edit editor(this, Context());
        editor.EditMode = 1;
        // The key is the grid's "sid" text. A non-numeric key gives 0, which matches no row.
        editor.RecordId = key.toLongLong();
        return runEditor(editor) == QDialog::Accepted;
      },
      [this](const QString& key) {
        // Only this one row is refreshed. If the product is gone, FetchRow returns nullptr and the
        // row is left as shown.
        if (auto q = Store().FetchRow(key.toLongLong())) {
          const int row = grid_spbase->FindRow(QStringLiteral("sid"), key);
          // A row no longer found by its key is not replaced, and no error is raised.
          if (row >= 0) grid_spbase->ReplaceRow(row, *q);
        }
      });
}

void TF_spbase::btn_deleteClick() {
  DeleteCurrent({{U("请选择要删除的记录！"), U("无效的记录ID！"), U("删除失败：")},
                 U("确定要删除选中的记录吗？"),
                 U("确认删除"),
                 U("删除成功！")},
                [this](const QString& key) { Store().Delete(key.toLongLong()); });
}

void TF_spbase::btn_exportClick() { ExportList(U("商品数据导出")); }

void TF_spbase::btn_importClick() {
  Guarded(U("导入失败："), [this] {
    const QString file =
        prompt().OpenFile(U("请选择要导入的Excel文件"), U("Excel文件 (*.xlsx *.xls);;所有文件 (*)"));
    if (!file.isEmpty()) ImportProducts(file);
  });
}

void TF_spbase::ImportProducts(const QString& fileName) {
  // An empty name falls back to asking for a file, the same as the toolbar button.
  if (fileName.isEmpty()) {
    btn_importClick();
    return;
  }
  Guarded(U("导入失败："), [this, &fileName] {
    std::vector<GridColumn> candidates;
    // Hidden columns count as candidates too, and each keeps the caption the grid shows, so sheet
    // headers can match either that caption or the field name.
    for (int c : grid_spbase->ColumnsInOrder()) {
      GridColumn col = grid_spbase->Columns()[static_cast<size_t>(c)];
      if (col.field == QStringLiteral("s_id")) continue;
      col.caption = grid_spbase->Caption(c);
      candidates.push_back(std::move(col));
    }
    auto progress = prompt().Progress(U("导入数据"));
    const products::ImportOutcome r = products::ImportProductsFile(Context().db, fileName, candidates, progress.get());
    // The progress object is released before the result message is shown.
    progress.reset();
    // The message is empty when the user cancelled the reading, so nothing is shown then.
    if (!r.message.isEmpty()) prompt().Message(r.message, U("提示"), r.ran ? Prompt::Icon::Info : Prompt::Icon::Error);
    if (r.ran) LoadList();
  });
}

void TF_spbase::btn_field_configClick() {
  if (!ShowFieldConfigDialog(this, Context(), module_)) return;
  BuildColumns();  // the loaded rows stay and show under the new columns
}
