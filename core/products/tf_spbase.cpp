#include "core/products/tf_spbase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

#include "core/export/export_grid.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "core/grid/list_grid.h"
#include "core/products/product_logic.h"
#include "core/products/window_db.h"
#include "core/products/tf_spbase_edit.h"
#include "core/ui/prompt.h"
#include "core/data/tf_data.h"
#include "core/helpers/u8.h"
#include "core/ui/form_base.h"
#include "core/ui/scaling.h"

namespace {

QString ErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
void Fail(const char* what, const std::exception& e) {
  prompt().Message(U(what) + ErrorText(e), U("提示"), Prompt::Icon::Error);
}

QPushButton* Button(const char* name, const char* caption, int width, QWidget* parent, QHBoxLayout* row) {
  auto* b = new QPushButton(U(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(width, 44);
  row->addWidget(b);
  return b;
}

}  // namespace

TF_spbase::TF_spbase(QWidget* parent, Db* db) : QWidget(parent), db_(db) {
  runEditor = [](TF_spbase_edit& e) { return e.exec(); };
  FormCreate();
}

TF_spbase::~TF_spbase() = default;

Db& TF_spbase::Database() const { return products::WindowDb(db_); }

products::ProductStore& TF_spbase::Store() {
  if (!store_) store_ = std::make_unique<products::ProductStore>(Database());
  return *store_;
}

void TF_spbase::FormCreate() {
  setObjectName(QStringLiteral("TF_spbase"));
  setProperty(kFormMarker, true);
  setWindowTitle(U("商品资料管理"));
  resize(1250, 750);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 6, 10, 10);
  root->setSpacing(6);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  top->setFixedHeight(64);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(4, 8, 4, 8);
  row->setSpacing(10);
  btn_add = Button("btn_add", "添加", 100, top, row);
  btn_edit = Button("btn_edit", "修改", 100, top, row);
  btn_delete = Button("btn_delete", "删除", 100, top, row);
  row->addSpacing(20);
  auto* lbl = new QLabel(U("搜索："), top);
  lbl->setObjectName(QStringLiteral("lbl_search"));
  row->addWidget(lbl);
  edt_search = new QLineEdit(top);
  edt_search->setObjectName(QStringLiteral("edt_search"));
  edt_search->setPlaceholderText(U("关键字模糊查询"));
  edt_search->setToolTip(U("关键字模糊查询"));
  edt_search->setFixedSize(260, 40);
  row->addWidget(edt_search);
  btn_search = Button("btn_search", "快速查询", 130, top, row);
  row->addStretch(1);
  btn_export = Button("btn_export", "导出Excel", 140, top, row);
  btn_import = Button("btn_import", "导入数据", 130, top, row);
  btn_field_config = Button("btn_field_config", "字段配置", 130, top, row);
  btn_field_config->hide();
  root->addWidget(top);

  grid_spbase = new ListGrid(this);
  grid_spbase->setObjectName(QStringLiteral("grid_spbase"));
  grid_spbase->SetKeyField(QStringLiteral("sid"));
  root->addWidget(grid_spbase, 1);

  connect(btn_add, &QPushButton::clicked, this, &TF_spbase::btn_addClick);
  connect(btn_edit, &QPushButton::clicked, this, &TF_spbase::btn_editClick);
  connect(btn_delete, &QPushButton::clicked, this, &TF_spbase::btn_deleteClick);
  connect(btn_search, &QPushButton::clicked, this, &TF_spbase::btn_searchClick);
  connect(edt_search, &QLineEdit::returnPressed, this, &TF_spbase::btn_searchClick);
  connect(btn_export, &QPushButton::clicked, this, &TF_spbase::btn_exportClick);
  connect(btn_import, &QPushButton::clicked, this, &TF_spbase::btn_importClick);
  connect(btn_field_config, &QPushButton::clicked, this, &TF_spbase::btn_field_configClick);
  connect(grid_spbase, &ListGrid::RowDoubleClicked, this, [this](int) { btn_editClick(); });
  connect(grid_spbase, &ListGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Insert)
      btn_addClick();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
      btn_editClick();
    else if (key == Qt::Key_Delete)
      btn_deleteClick();
  });

  ScaleForm(this);
}

void TF_spbase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) FormShow();
}

void TF_spbase::FormShow() {
  shown_ = true;
  BuildColumns();
  LoadList();
}

void TF_spbase::BuildColumns() {
  try {
    const double bei = sysmain ? sysmain->bei : 1.0;
    grid_spbase->SetColumns(
        products::ListColumns(sysmain ? sysmain->setjson : std::optional<ojson>(), Store().Columns(), bei));
  } catch (const std::exception&) {
    // the columns built so far stay; the list still loads
  }
}

void TF_spbase::LoadList() {
  try {
    auto q = Store().ListQuery();
    grid_spbase->LoadFromStatement(*q);
  } catch (const std::exception& e) {
    Fail("加载数据失败：", e);
  }
}

void TF_spbase::btn_searchClick() {
  try {
    QStringList shown;
    for (int c : grid_spbase->VisibleColumnsInOrder()) shown << grid_spbase->Columns()[static_cast<size_t>(c)].field;
    auto q = Store().SearchQuery(shown, edt_search->text());
    grid_spbase->LoadFromStatement(*q);
  } catch (const std::exception& e) {
    Fail("搜索失败：", e);
  }
}

long long TF_spbase::CurrentKey() const {
  const int row = grid_spbase->CurrentRow();
  if (row < 0) return 0;
  return grid_spbase->Text(row, QStringLiteral("sid")).toLongLong();
}

void TF_spbase::btn_addClick() {
  try {
    TF_spbase_edit editor(this, db_);
    editor.EditMode = 0;
    if (runEditor(editor) == QDialog::Accepted) LoadList();
  } catch (const std::exception& e) {
    Fail("加载数据失败：", e);
  }
}

void TF_spbase::btn_editClick() {
  try {
    if (grid_spbase->RowCount() == 0) {
      prompt().Message(U("请选择要编辑的记录！"));
      return;
    }
    const long long key = CurrentKey();
    if (key == 0) {
      prompt().Message(U("无效的记录ID！"));
      return;
    }
    const int remembered = grid_spbase->CurrentRow();
    TF_spbase_edit editor(this, db_);
    editor.EditMode = 1;
    editor.RecordId = key;
    if (runEditor(editor) == QDialog::Accepted) RefreshRow(key, remembered);
  } catch (const std::exception& e) {
    Fail("刷新当前记录时出错：", e);
  }
}

void TF_spbase::RefreshRow(long long key, int rememberedRow) {
  const QString keyText = QString::number(key);
  try {
    if (auto q = Store().FetchRow(key)) {
      const int row = grid_spbase->FindRow(QStringLiteral("sid"), keyText);
      if (row >= 0) grid_spbase->ReplaceRow(row, *q);
    }
  } catch (const std::exception& e) {
    Fail("刷新当前记录时出错：", e);
  }
  if (rememberedRow >= 0 && rememberedRow < grid_spbase->RowCount())
    grid_spbase->SetCurrentRow(rememberedRow);
  else if (!grid_spbase->SelectKey(keyText) && grid_spbase->RowCount() > 0)
    grid_spbase->SetCurrentRow(0);
}

void TF_spbase::btn_deleteClick() {
  try {
    if (grid_spbase->RowCount() == 0) {
      prompt().Message(U("请选择要删除的记录！"));
      return;
    }
    const long long key = CurrentKey();
    if (key == 0) {
      prompt().Message(U("无效的记录ID！"));
      return;
    }
    if (!prompt().Question(U("确定要删除选中的记录吗？"), U("确认删除"))) return;
    Store().Delete(key);
    prompt().Message(U("删除成功！"));
    const int row = grid_spbase->FindRow(QStringLiteral("sid"), QString::number(key));
    if (row >= 0) grid_spbase->RemoveRow(row);
  } catch (const std::exception& e) {
    Fail("删除失败：", e);
  }
}

void TF_spbase::btn_exportClick() { ExportGridToExcel(grid_spbase->View(), U("商品数据导出")); }

void TF_spbase::btn_importClick() {
  try {
    const QString file =
        prompt().OpenFile(U("请选择要导入的Excel文件"), U("Excel文件 (*.xlsx *.xls);;所有文件 (*)"));
    if (file.isEmpty()) return;
    ImportProducts(file);
  } catch (const std::exception& e) {
    Fail("导入失败：", e);
  }
}

void TF_spbase::ImportProducts(const QString& fileName) {
  if (fileName.isEmpty()) {
    btn_importClick();
    return;
  }
  try {
    std::vector<GridColumn> candidates;
    for (int c : grid_spbase->ColumnsInOrder()) {
      GridColumn col = grid_spbase->Columns()[static_cast<size_t>(c)];
      if (col.field == QStringLiteral("s_id")) continue;
      col.caption = grid_spbase->Caption(c);
      candidates.push_back(std::move(col));
    }
    const products::ImportOutcome r = products::ImportProductsFile(Database(), fileName, candidates);
    prompt().Message(r.message, U("提示"), r.ran ? Prompt::Icon::Info : Prompt::Icon::Warning);
    if (r.ran) LoadList();
  } catch (const std::exception& e) {
    Fail("导入失败：", e);
  }
}

void TF_spbase::btn_field_configClick() {
  if (!ShowFieldConfigDialog(this)) return;
  BuildColumns();  // the loaded rows stay and show under the new columns
}
