/*
 * Lets the user pick one partner of a side from a grid filled by PartnerLogic::PickerQuery,
 * narrowed by a name search. The constructor builds the picker and its columns. FormShow lists
 * every partner and the search button reloads with the typed text. The select button stores the
 * current row in chosenRow_, so Value can read any column of that row after the dialog was
 * accepted.
 */
#include "core/partners/company_select.h"

#include <QLineEdit>

#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"

Tf_company_select::Tf_company_select(QWidget* parent, const WindowContext& ctx, const QString& side)
    : PickerDialog(parent, ctx), logic_(std::make_unique<PartnerLogic>(ctx.db, side)) {
  BuildPicker({.objectName = QStringLiteral("Tf_company_select"),
               .title = U("请点选择"),
               .windowTitle = U("选择供应商"),
               .searchLabel = U("快速检索："),
               .searchButton = U("搜索"),
               .hint = U("关键字模糊查询"),
               .gridName = QStringLiteral("gridCompanies"),
               .keyField = QStringLiteral("f_id"),
               .scaled = false});
  // Grid() can only return the grid after BuildPicker has created it, so this line must follow
  // BuildPicker.
  gridCompanies = Grid();
  // Columns: a failure leaves the ones added so far.
  try {
    gridCompanies->SetColumns(logic_->PickerColumns(PartnerLogic::SideFields(ctx.settings.setjson, side)));
  } catch (...) {
  }
  // Cleared so that a dialog that was cancelled reports no choice.
  SelectedId.clear();
  SelectedName.clear();
  FinishPicker();
}

Tf_company_select::~Tf_company_select() = default;

void Tf_company_select::FormShow() {
  LoadData(QString());
  edtSearch->setFocus();
}

void Tf_company_select::btnSearchClick() { LoadData(edtSearch->text()); }

void Tf_company_select::LoadData(const QString& search) {
  Fill(U("加载数据失败: "), search, [this, &search] { return logic_->PickerQuery(search); });
}

void Tf_company_select::btnSelectClick() {
  const int row = gridCompanies->CurrentRow();
  // A closed grid or a row outside 0..RowCount()-1 means nothing is selected; for example, an
  // empty search result leaves CurrentRow() at -1.
  if (!gridCompanies->IsOpen() || row < 0 || row >= gridCompanies->RowCount()) {
    prompt().Message(U("请先选择一条记录"));
    return;
  }
  chosenRow_ = row;
  SelectedId = gridCompanies->Text(row, QStringLiteral("f_id"));
  SelectedName = gridCompanies->Text(row, QStringLiteral("f_com"));
  // The dialog closes only when the name is not blank. Otherwise the message names the f_com
  // column by its configured caption, if the grid has that column.
  if (!SelectedName.trimmed().isEmpty()) {
    accept();
    return;
  }
  const int col = gridCompanies->ColumnOfField(QStringLiteral("f_com"));
  prompt().Message(U("无法获取") + (col >= 0 ? gridCompanies->Caption(col) : QString()) + U("名称"));
}

QString Tf_company_select::Value(const QString& fieldName) const {
  // Before any choice is accepted, chosenRow_ is -1 and every field reads as empty.
  return chosenRow_ < 0 ? QString() : gridCompanies->Text(chosenRow_, fieldName);
}

bool Tf_company_select::HasField(const QString& fieldName) const {
  return gridCompanies->Model().FieldIndex(fieldName) >= 0;
}

const GridModel& Tf_company_select::cds_companies() const { return gridCompanies->Model(); }
