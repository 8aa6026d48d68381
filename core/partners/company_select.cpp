#include "core/partners/company_select.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/grid/list_grid.h"
#include "core/ui/prompt.h"
#include "core/data/tf_data.h"
#include "core/helpers/u8.h"
#include "core/ui/scaling.h"

namespace {

}  // namespace

Tf_company_select::Tf_company_select(QWidget* parent)
    : Tf_company_select(parent, DataDb(), SetJson(), xmodule) {}

Tf_company_select::Tf_company_select(QWidget* parent, Db& db, const std::optional<ojson>& setjson,
                                     const QString& module)
    : FormBase(parent), logic_(std::make_unique<PartnerLogic>(db, module)) {
  FormCreate(setjson);
}

Tf_company_select::~Tf_company_select() = default;

void Tf_company_select::FormCreate(const std::optional<ojson>& setjson) {
  setObjectName(QStringLiteral("Tf_company_select"));
  setTitle(U("请点选择"));
  setWindowTitle(U("选择供应商"));
  resize(952, 673);
  SetFontHeight(this, sysmain ? sysmain->fontsize : 26, sysmain ? sysmain->font : QStringLiteral("Segoe UI"));

  auto* root = new QVBoxLayout(body());
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(8);
  auto* searchRow = new QHBoxLayout();
  lblSearch = new QLabel(U("快速检索："), body());
  lblSearch->setObjectName(QStringLiteral("lblSearch"));
  edtSearch = new QLineEdit(body());
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setPlaceholderText(U("关键字模糊查询"));
  edtSearch->setToolTip(U("关键字模糊查询"));
  btnSearch = new QPushButton(U("搜索"), body());
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setAutoDefault(false);
  searchRow->addWidget(lblSearch);
  searchRow->addWidget(edtSearch, 1);
  searchRow->addWidget(btnSearch);
  root->addLayout(searchRow);

  gridCompanies = new ListGrid(body());
  gridCompanies->setObjectName(QStringLiteral("gridCompanies"));
  gridCompanies->SetKeyField(QStringLiteral("f_id"));
  root->addWidget(gridCompanies, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  btnSelect = new QPushButton(U("选择"), body());
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnSelect->setAutoDefault(false);
  btnCancel = new QPushButton(U("取消"), body());
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  bottom->addWidget(btnSelect);
  bottom->addWidget(btnCancel);
  root->addLayout(bottom);

  // Columns: a failure leaves the ones added so far.
  try {
    gridCompanies->SetColumns(logic_->PickerColumns(PartnerLogic::SideFields(setjson, logic_->Module())));
  } catch (...) {
  }

  connect(btnSearch, &QPushButton::clicked, this, &Tf_company_select::btnSearchClick);
  // Enter in the search box searches instead of closing the window.
  connect(edtSearch, &QLineEdit::returnPressed, this, &Tf_company_select::btnSearchClick);
  connect(btnSelect, &QPushButton::clicked, this, &Tf_company_select::btnSelectClick);
  connect(btnCancel, &QPushButton::clicked, this, &Tf_company_select::btnCancelClick);
  connect(gridCompanies, &ListGrid::RowDoubleClicked, this, [this](int) { btnSelectClick(); });
  connect(gridCompanies, &ListGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btnSelectClick();
  });
  SelectedId.clear();
  SelectedName.clear();

  // Centred over the main window (or the screen); the picker keeps its design size.
  const QRect over = mainform ? mainform->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, 952, 673));
  move(over.center() - QPoint(width() / 2, height() / 2));
}

bool Tf_company_select::Execute() { return exec() == QDialog::Accepted; }

void Tf_company_select::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void Tf_company_select::FormShow() {
  LoadData(QString());
  edtSearch->setFocus();
}

void Tf_company_select::btnSearchClick() { LoadData(edtSearch->text()); }

void Tf_company_select::LoadData(const QString& search) {
  try {
    auto q = logic_->PickerQuery(search);
    gridCompanies->LoadFromStatement(*q);
  } catch (const std::exception& e) {
    prompt().Message(U("加载数据失败: ") + QString::fromUtf8(e.what()), U("提示"), Prompt::Icon::Error);
  }
}

void Tf_company_select::btnSelectClick() {
  const int row = gridCompanies->CurrentRow();
  if (!gridCompanies->IsOpen() || row < 0 || row >= gridCompanies->RowCount()) {
    prompt().Message(U("请先选择一条记录"));
    return;
  }
  chosenRow_ = row;
  SelectedId = gridCompanies->Text(row, QStringLiteral("f_id"));
  SelectedName = gridCompanies->Text(row, QStringLiteral("f_com"));
  if (!SelectedName.trimmed().isEmpty()) {
    accept();
    return;
  }
  const int col = gridCompanies->ColumnOfField(QStringLiteral("f_com"));
  prompt().Message(U("无法获取") + (col >= 0 ? gridCompanies->Caption(col) : QString()) + U("名称"));
}

void Tf_company_select::btnCancelClick() { reject(); }

QString Tf_company_select::Value(const QString& fieldName) const {
  return chosenRow_ < 0 ? QString() : gridCompanies->Text(chosenRow_, fieldName);
}

bool Tf_company_select::HasField(const QString& fieldName) const {
  return gridCompanies->Model().FieldIndex(fieldName) >= 0;
}

const GridModel& Tf_company_select::cds_companies() const { return gridCompanies->Model(); }
