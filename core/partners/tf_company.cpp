#include "core/partners/tf_company.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/grid/list_grid.h"
#include "core/partners/tf_company_edit.h"
#include "core/ui/prompt.h"
#include "core/data/tf_data.h"
#include "core/helpers/u8.h"
#include "core/ui/form_base.h"
#include "core/ui/scaling.h"
#include "core/ui/slot_guard.h"

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TF_company::TF_company(QWidget* parent) : TF_company(parent, DataDb(), SetJson(), xmodule) {}

TF_company::TF_company(QWidget* parent, Db& db, const std::optional<ojson>& setjson, const QString& module)
    : QWidget(parent), db_(db), setjson_(setjson), logic_(std::make_unique<PartnerLogic>(db, module)) {
  FormCreate();
  FormShow();
}

TF_company::~TF_company() = default;

void TF_company::FormCreate() {
  setObjectName(QStringLiteral("TF_company"));
  setProperty(kFormMarker, true);
  setWindowTitle(U("公司资料管理"));
  resize(1178, 672);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  btn_add = Button("btn_add", "添加", top);
  btn_edit = Button("btn_edit", "修改", top);
  btn_delete = Button("btn_delete", "删除", top);
  auto* lbl = new QLabel(U("搜索："), top);
  lbl->setObjectName(QStringLiteral("lbl_search"));
  edt_search = new QLineEdit(top);
  edt_search->setObjectName(QStringLiteral("edt_search"));
  edt_search->setPlaceholderText(U("关键字模糊查询"));
  edt_search->setToolTip(U("关键字模糊查询"));
  edt_search->setMinimumWidth(260);
  btn_search = Button("btn_search", "快速查询", top);
  btn_export = Button("btn_export", "导出Excel", top);
  btn_import = Button("btn_import", "导入数据", top);
  btn_field_config = Button("btn_field_config", "字段配置", top);
  btn_field_config->hide();
  for (QWidget* w : {static_cast<QWidget*>(btn_add), static_cast<QWidget*>(btn_edit),
                     static_cast<QWidget*>(btn_delete)})
    row->addWidget(w);
  row->addSpacing(16);
  row->addWidget(lbl);
  row->addWidget(edt_search, 1);
  for (QWidget* w : {static_cast<QWidget*>(btn_search), static_cast<QWidget*>(btn_export),
                     static_cast<QWidget*>(btn_import), static_cast<QWidget*>(btn_field_config)})
    row->addWidget(w);
  row->addStretch(0);
  root->addWidget(top);

  grid_company = new ListGrid(this);
  grid_company->setObjectName(QStringLiteral("grid_company"));
  grid_company->SetKeyField(QStringLiteral("fid"));
  root->addWidget(grid_company, 1);

  connect(btn_add, &QPushButton::clicked, this, &TF_company::btn_addClick);
  connect(btn_edit, &QPushButton::clicked, this, &TF_company::btn_editClick);
  connect(btn_delete, &QPushButton::clicked, this, &TF_company::btn_deleteClick);
  connect(btn_search, &QPushButton::clicked, this, &TF_company::btn_searchClick);
  connect(edt_search, &QLineEdit::returnPressed, this, &TF_company::btn_searchClick);
  connect(btn_export, &QPushButton::clicked, this, &TF_company::btn_exportClick);
  connect(btn_import, &QPushButton::clicked, this, [this] { ImportPartners(QString()); });
  connect(btn_field_config, &QPushButton::clicked, this, &TF_company::btn_field_configClick);
  connect(grid_company, &ListGrid::RowDoubleClicked, this, [this](int) { btn_editClick(); });
  connect(grid_company, &ListGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btn_editClick();
    if (key == Qt::Key_Delete) btn_deleteClick();
  });

  runEditor = [](TF_company_edit& e) { return e.exec() == QDialog::Accepted; };
  ScaleForm(this);
}

void TF_company::FormShow() {
  BuildColumns();
  LoadList();
}

void TF_company::BuildColumns() {
  Guarded(U("加载字段标题时出错："), [this] {
    grid_company->SetColumns(logic_->ListColumns(PartnerLogic::SideFields(setjson_, logic_->Module())));
  });
}

void TF_company::LoadList() {
  Guarded(U("加载数据失败："), [this] {
    auto q = logic_->ListQuery();
    grid_company->LoadFromStatement(*q);
  });
}

long long TF_company::CurrentId() const {
  const int row = grid_company->CurrentRow();
  return row < 0 ? 0 : grid_company->Text(row, QStringLiteral("fid")).toLongLong();
}

std::unique_ptr<TF_company_edit> TF_company::NewEditor() {
  return std::make_unique<TF_company_edit>(this, db_, setjson_, logic_->Module());
}

void TF_company::btn_addClick() {
  Guarded(QString(), [this] {
    auto editor = NewEditor();
    editor->EditMode = 0;
    editor->RecordId = 0;
    if (runEditor(*editor)) LoadList();
  });
}

void TF_company::btn_editClick() {
  if (grid_company->RowCount() == 0 || grid_company->CurrentRow() < 0) {
    prompt().Message(U("请选择要编辑的记录！"));
    return;
  }
  const long long id = CurrentId();
  if (id == 0) {
    prompt().Message(U("无效的记录ID！"));
    return;
  }
  const int remembered = grid_company->CurrentRow();
  Guarded(QString(), [this, id, remembered] {
    auto editor = NewEditor();
    editor->EditMode = 1;
    editor->RecordId = id;
    if (runEditor(*editor)) {
      RefreshRow(id);
      if (remembered >= 0 && remembered < grid_company->RowCount())
        grid_company->SetCurrentRow(remembered);
      else if (!grid_company->SelectKey(QString::number(id)) && grid_company->RowCount() > 0)
        grid_company->SetCurrentRow(0);
    }
  });
}

void TF_company::RefreshRow(long long id) {
  Guarded(U("刷新当前记录时出错："), [this, id] {
    auto q = logic_->RowQuery(id);
    if (!q->executeStep()) return;
    const int row = grid_company->Model().FindRow(QStringLiteral("f_id"), QString::number(id));
    if (row >= 0) grid_company->ReplaceRow(row, *q);
  });
}

void TF_company::btn_deleteClick() {
  if (grid_company->RowCount() == 0 || grid_company->CurrentRow() < 0) {
    prompt().Message(U("请选择要删除的记录！"));
    return;
  }
  const long long id = CurrentId();
  if (id == 0) {
    prompt().Message(U("无效的记录ID！"));
    return;
  }
  if (!prompt().Question(U("确定要删除选中的记录吗？"), U("确认删除"))) return;
  if (Guarded(U("删除记录失败："), [this, id] { logic_->Delete(id); })) {
    prompt().Message(U("记录删除成功！"));
    LoadList();
  }
}

void TF_company::btn_searchClick() {
  const QString text = edt_search->text().trimmed();
  if (text.isEmpty()) {
    LoadList();
    return;
  }
  Guarded(U("搜索数据失败："), [this, text] {
    QStringList fields;
    for (int col : grid_company->VisibleColumnsInOrder()) fields << grid_company->Columns()[col].field;
    auto q = logic_->SearchQuery(text, fields);
    grid_company->LoadFromStatement(*q);
  });
}

void TF_company::btn_exportClick() {
  const QString path =
      prompt().SaveFile(U("导出Excel"), U("Excel文件 (*.xlsx)"), U("Company Data.xlsx"), QStringLiteral("xlsx"));
  if (path.isEmpty()) return;
  if (!grid_company->IsOpen() || grid_company->RowCount() == 0) {
    prompt().Message(U("没有数据可以导出！"));
    return;
  }
  Guarded(U("导出数据时出错："), [this, path] {
    QStringList headers, fields;
    for (int col : grid_company->VisibleColumnsInOrder()) {
      const auto& c = grid_company->Columns()[col];
      if (c.field == QLatin1String("f_id")) continue;
      headers << grid_company->Caption(col);
      fields << c.field;
    }
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(grid_company->RowCount()));
    for (int r = 0; r < grid_company->RowCount(); ++r) {
      QStringList cells;
      for (const auto& f : fields) cells << grid_company->Text(r, f);
      rows.push_back(std::move(cells));
    }
    QString error;
    if (!PartnerLogic::Export(path, headers, rows, &error)) throw std::runtime_error(error.toStdString());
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
    if (logic_->Import(path, grid_company->Columns(), prompt()) >= 0) LoadList();
  });
}

void TF_company::btn_field_configClick() { prompt().Message(U("字段配置功能待实现")); }
