#include "core/products/product_select.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

#include "core/grid/list_grid.h"
#include "core/products/product_logic.h"
#include "core/products/window_db.h"
#include "core/ui/prompt.h"
#include "core/data/tf_data.h"
#include "core/helpers/u8.h"
#include "core/ui/scaling.h"

namespace {

QPushButton* Button(const char* name, const char* caption, int width, QWidget* parent) {
  auto* b = new QPushButton(U(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(width, 44);
  return b;
}

}  // namespace

TfrmProductSelect::TfrmProductSelect(QWidget* parent, Db* db) : FormBase(parent), db_(db) { FormCreate(); }

TfrmProductSelect::~TfrmProductSelect() = default;

Db& TfrmProductSelect::Database() const { return products::WindowDb(db_); }

products::ProductStore& TfrmProductSelect::Store() {
  if (!store_) store_ = std::make_unique<products::ProductStore>(Database());
  return *store_;
}

void TfrmProductSelect::FormCreate() {
  setObjectName(QStringLiteral("TfrmProductSelect"));
  setTitle(U("选择商品"));
  setMinimiseVisible(false);
  resize(952, 673);

  auto* root = new QVBoxLayout(body());
  root->setContentsMargins(10, 6, 10, 6);
  root->setSpacing(6);

  auto* searchPanel = new QWidget(body());
  searchPanel->setObjectName(QStringLiteral("pnl_search"));
  searchPanel->setFixedHeight(60);
  auto* sr = new QHBoxLayout(searchPanel);
  sr->setContentsMargins(4, 8, 4, 8);
  sr->setSpacing(10);
  lblSearch = new QLabel(U("商品名称："), searchPanel);
  lblSearch->setObjectName(QStringLiteral("lblSearch"));
  sr->addWidget(lblSearch);
  edtSearch = new QLineEdit(searchPanel);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFixedSize(300, 40);
  sr->addWidget(edtSearch);
  btnSearch = Button("btnSearch", "快速搜索", 130, searchPanel);
  sr->addWidget(btnSearch);
  btn_search = Button("btn_search", "显示全部", 130, searchPanel);
  sr->addWidget(btn_search);
  sr->addStretch(1);
  root->addWidget(searchPanel);

  gridProducts = new ListGrid(body());
  gridProducts->setObjectName(QStringLiteral("gridProducts"));
  gridProducts->SetKeyField(QStringLiteral("x_id"));
  root->addWidget(gridProducts, 1);

  auto* bottom = new QWidget(body());
  bottom->setObjectName(QStringLiteral("pnl_bottom"));
  bottom->setFixedHeight(66);
  auto* br = new QHBoxLayout(bottom);
  br->setContentsMargins(4, 10, 20, 10);
  br->setSpacing(20);
  br->addStretch(1);
  btnSelect = Button("btnSelect", "选择", 120, bottom);
  btnSelect->setDefault(true);
  br->addWidget(btnSelect);
  btnCancel = Button("btnCancel", "取消", 120, bottom);
  br->addWidget(btnCancel);
  root->addWidget(bottom);

  BuildColumns();
  connect(btnSearch, &QPushButton::clicked, this, &TfrmProductSelect::btnSearchClick);
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmProductSelect::btnSearchClick);
  connect(btn_search, &QPushButton::clicked, this, &TfrmProductSelect::btn_searchClick);
  connect(btnSelect, &QPushButton::clicked, this, &TfrmProductSelect::btnSelectClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmProductSelect::btnCancelClick);
  connect(gridProducts, &ListGrid::RowDoubleClicked, this, [this](int) { btnSelectClick(); });
  connect(gridProducts, &ListGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btnSelectClick();
  });
  ClearResults();
  ScaleForm(this);
}

void TfrmProductSelect::BuildColumns() {
  try {
    const double bei = sysmain ? sysmain->bei : 1.0;
    gridProducts->SetColumns(products::PickerColumns(sysmain ? sysmain->setjson : std::optional<ojson>(),
                                                     Store().Columns(), xmodule, bei));
  } catch (const std::exception&) {
    // the columns built so far stay
  }
}

void TfrmProductSelect::ClearResults() {
  SelectedId.clear();
  SelectedName.clear();
  SelectedPrice = 0;
}

bool TfrmProductSelect::Execute() { return exec() == QDialog::Accepted; }

void TfrmProductSelect::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  FormShow();
}

void TfrmProductSelect::FormShow() {
  LoadList(edtSearch->text());
  edtSearch->setFocus();
}

void TfrmProductSelect::LoadList(const QString& text) {
  try {
    auto q = Store().PickerQuery(text);
    gridProducts->LoadFromStatement(*q);
  } catch (const std::exception& e) {
    prompt().Message(U("加载商品数据失败: ") + QString::fromUtf8(e.what()), U("提示"), Prompt::Icon::Error);
  }
}

void TfrmProductSelect::btnSearchClick() { LoadList(edtSearch->text()); }

void TfrmProductSelect::btn_searchClick() {
  edtSearch->clear();
  LoadList(QString());
}

void TfrmProductSelect::btnSelectClick() {
  ClearResults();
  const products::PickResult r = products::ChoosePicked(
      gridProducts->Model(), gridProducts->CurrentRow(), sysmain ? sysmain->setjson : std::optional<ojson>());
  if (!r.ok) {
    prompt().Message(r.message);
    return;
  }
  SelectedId = r.id;
  SelectedName = r.name;
  SelectedPrice = r.price;
  accept();
}

void TfrmProductSelect::btnCancelClick() { reject(); }
