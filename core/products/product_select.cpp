/*
 * Runs the product picker dialog. On show, it loads the product list through a ProductStore,
 * filtered by the search text. The columns come from the shared configuration and the side's
 * price. On select, the current row goes through products::ChoosePicked, and on success the key,
 * name and price are copied into the public Selected fields before the dialog is accepted. The
 * store is created lazily on first use, from the context's database.
 */
#include "core/products/product_select.h"

#include <QLineEdit>
#include <QPushButton>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/products/product_logic.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"

TfrmProductSelect::TfrmProductSelect(QWidget* parent, const WindowContext& ctx, const QString& side)
    : PickerDialog(parent, ctx), side_(side) {
  BuildPicker({.objectName = QStringLiteral("TfrmProductSelect"),
               .title = U("选择商品"),
               .windowTitle = {},
               .searchLabel = U("商品名称："),
               .searchButton = U("快速搜索"),
               .hint = {},
               .gridName = QStringLiteral("gridProducts"),
               .keyField = QStringLiteral("x_id"),
               .scaled = true});
  gridProducts = Grid();
  btn_search = AddSearchButton("btn_search", "显示全部");
  connect(btn_search, &QPushButton::clicked, this, &TfrmProductSelect::btn_searchClick);
  BuildColumns();
  ClearResults();
  FinishPicker();
}

TfrmProductSelect::~TfrmProductSelect() = default;

products::ProductStore& TfrmProductSelect::Store() {
  if (!store_) store_ = std::make_unique<products::ProductStore>(Context().db);
  return *store_;
}

void TfrmProductSelect::BuildColumns() {
  try {
    const Tsysmain& s = Context().settings;
    // If the allow-list or the configuration throws, the grid keeps whatever columns it already
    // had.
    gridProducts->SetColumns(products::PickerColumns(s.setjson, Store().Columns(), side_, s.bei));
  } catch (const std::exception&) {
    // the columns built so far stay
  }
}

void TfrmProductSelect::ClearResults() {
  // The results are cleared before every choice, so a refused or failed pick leaves them empty and
  // never holds a previous selection.
  SelectedId.clear();
  SelectedName.clear();
  SelectedPrice = 0;
}

void TfrmProductSelect::FormShow() {
  LoadList(edtSearch->text());
  edtSearch->setFocus();
}

void TfrmProductSelect::LoadList(const QString& text) {
  // The statement is created inside the callback that Fill receives, so Fill deals with any
  // failure to prepare it under the given message.
  Fill(U("加载商品数据失败: "), text, [this, &text] { return Store().PickerQuery(text); });
}

void TfrmProductSelect::btnSearchClick() { LoadList(edtSearch->text()); }

void TfrmProductSelect::btn_searchClick() {
  // The search box is emptied first, so the box and the list agree that no filter is active.
  edtSearch->clear();
  LoadList(QString());
}

void TfrmProductSelect::btnSelectClick() {
  ClearResults();
  Guarded([this] {
    const products::PickResult r =
        products::ChoosePicked(gridProducts->Model(), gridProducts->CurrentRow(), Context().settings.setjson);
    if (!r.ok) {
      prompt().Message(r.message);
      return;
    }
    SelectedId = r.id;
    SelectedName = r.name;
    SelectedPrice = r.price;
    accept();
  });
}
