/*
 * Builds the list window for one direction of entries: income when fs2z is "sr", expense
 * otherwise. It holds a date range, a keyword box, action buttons, a hidden panel of two advanced
 * conditions, the grid and four paging buttons. Every query starts from Query(), which gathers the
 * dates, keyword, advanced keys and settings. SearchClick, AdvancedSearchClick and PageClick turn
 * that query into lastRequest_, and DeleteClick builds its request from the current row. Edit and
 * delete first pass MayChangeCurrentRow; add and edit open Tf_peopleadd and search again when it
 * is accepted, and each show relabels the subject column and searches.
 */
#include "ledger/online/tf_people.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "common/money_text.h"
#include "core/export/export_grid.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "ledger/online/tf_peopleadd.h"

namespace {

// Field key and caption for each grid column, in display order; EditClick also walks this table to
// copy a row into the editor.
const char* const kColumns[][2] = {{"jid", "单号"},       {"jdate", "日期"},     {"jleixing", "收入科目"},
                                   {"jxiangmu", "业务项目"}, {"jmark", "标签"},     {"jcom", "人员/单位"},
                                   {"jbank", "账户"},       {"jmoney", "金额"},    {"jother1", "备用"},
                                   {"jother2", "备注"},     {"fname", "制单人"}};

// Every toolbar and paging button is 34 high and 70 wide unless a width is given.
QPushButton* Button(QWidget* parent, const QString& text, int x, int y, int w = 70) {
  auto* b = new QPushButton(text, parent);
  b->setGeometry(x, y, w, 34);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

TF_people::TF_people(QWidget* parent, const WindowContext& ctx, const QString& fs2z)
    : QWidget(parent), ctx_(ctx), fs2z_(fs2z) {
  setObjectName(QStringLiteral("TF_people"));
  resize(1235, 750);
  const QDate today = ctx_.Today();
  QDate start;
  // The dateset setting picks the start of the default range: 0 looks back 10 days, 1 looks back
  // 30, 2 starts today, and any other value starts at the first of the month, so on the 15th it
  // gives the 1st.
  switch (ctx_.settings.dateset) {
    case 0: start = today.addDays(-10); break;
    case 1: start = today.addDays(-30); break;
    case 2: start = today; break;
    default: start = QDate(today.year(), today.month(), 1); break;
  }
  date_s_ = new QDateEdit(start, this);
  date_s_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  date_s_->setGeometry(10, 10, 130, 34);
  (new QLabel(QStringLiteral("~"), this))->setGeometry(145, 10, 15, 34);
  date_e_ = new QDateEdit(today, this);
  date_e_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  date_e_->setGeometry(160, 10, 130, 34);
  edt_key_ = new QLineEdit(this);
  edt_key_->setObjectName(QStringLiteral("Edt_key"));
  edt_key_->setPlaceholderText(QStringLiteral("关键字模糊查询"));
  edt_key_->setGeometry(300, 10, 310, 34);

  // Pairs each caption with the member it runs, so one loop builds the four buttons at x 620, 695,
  // 770 and 845, leaving 920 for "更多".
  struct Action {
    const char* text;
    void (TF_people::*run)();
  };
  const Action actions[] = {{"增加", &TF_people::AddClick}, {"删除", &TF_people::DeleteClick},
                            {"修改", &TF_people::EditClick}, {"查询", &TF_people::SearchClick}};
  int x = 620;
  for (const auto& a : actions) {
    auto* b = Button(this, QString::fromUtf8(a.text), x, 10);
    const auto run = a.run;
    // The member pointer is copied into the lambda because the loop element it comes from lives
    // only as long as the constructor.
    connect(b, &QPushButton::clicked, this, [this, run] { Guarded([this, run] { (this->*run)(); }); });
    x += 75;
  }
  auto* more = Button(this, QStringLiteral("更多"), x, 10);

  menu_ = new QMenu(this);
  connect(menu_->addAction(QStringLiteral("[显示/隐藏]单号")), &QAction::triggered, this, [this] { ToggleNumberColumn(); });
  connect(menu_->addAction(QStringLiteral("保存当前表格布局")), &QAction::triggered, this,
          [this] { Guarded([this] { SaveLayoutClick(); }); });
  connect(menu_->addAction(QStringLiteral("导出Excel表格")), &QAction::triggered, this,
          [this] { Guarded([this] { ExportClick(); }); });
  menu_->addAction(QStringLiteral("表格常用设置"));
  connect(more, &QPushButton::clicked, this, [this] { menu_->popup(QCursor::pos()); });

  grid_ = new ListGrid(this);
  grid_->setObjectName(QStringLiteral("dbg_peoplesr"));
  std::vector<GridColumn> cols;
  for (const auto& c : kColumns) {
    GridColumn col;
    col.field = QString::fromLatin1(c[0]);
    col.caption = QString::fromUtf8(c[1]);
    col.width = 110;
    cols.push_back(col);
  }
  grid_->SetColumns(std::move(cols));
  // The clicked row index is ignored; EditClick works on the grid's current row.
  connect(grid_, &ListGrid::RowDoubleClicked, this, [this](int) { Guarded([this] { EditClick(); }); });

  group_search_ = new QGroupBox(QStringLiteral("高级组合查询"), this);
  group_search_->setObjectName(QStringLiteral("Group_search"));
  group_search_->setGeometry(10, 50, 700, 120);
  const QStringList captions{QStringLiteral("账户"), QStringLiteral("项目"), QStringLiteral("分类"),
                             QStringLiteral("人员/单位"), QStringLiteral("制单人"), QStringLiteral("金额"),
                             QStringLiteral("标签"), QStringLiteral("备注"), QStringLiteral("备用")};
  // Two condition rows, at y 25 and 65. The leading empty item in each field box means no field,
  // which AdvancedSearchClick maps to an empty code.
  for (int n = 0; n < 2; ++n) {
    field_[n] = new QComboBox(group_search_);
    field_[n]->addItem(QString());
    field_[n]->addItems(captions);
    field_[n]->setGeometry(10, 25 + n * 40, 150, 30);
    op_[n] = new QComboBox(group_search_);
    op_[n]->addItems({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral("<")});
    op_[n]->setGeometry(170, 25 + n * 40, 70, 30);
    value_[n] = new QLineEdit(group_search_);
    value_[n]->setGeometry(250, 25 + n * 40, 250, 30);
  }
  auto* adv = Button(group_search_, QStringLiteral("高级查询"), 520, 45, 100);
  connect(adv, &QPushButton::clicked, this, [this] { Guarded([this] { AdvancedSearchClick(); }); });
  group_search_->hide();

  const char* const pages[] = {"首页", "上一页", "下一页", "尾页"};
  // Index i is the PageClick code, from 0 for first to 3 for last, and names the buttons btn_page0
  // to btn_page3.
  for (int i = 0; i < 4; ++i) {
    auto* b = Button(this, QString::fromUtf8(pages[i]), 10 + i * 80, 700);
    b->setObjectName(QStringLiteral("btn_page%1").arg(i));
    connect(b, &QPushButton::clicked, this, [this, i] { Guarded([this, i] { PageClick(i); }); });
  }
}

void TF_people::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The keyword box takes the width left by the fixed controls, but never less than 100. At the
  // initial width of 1235 that is 310, the same as its first geometry.
  edt_key_->setFixedWidth(qMax(100, width() - 925));
  // The grid fills the width from y 50 and leaves 50 at the bottom, where the paging buttons sit
  // at y 700 of the initial height 750.
  grid_->setGeometry(0, 50, width(), qMax(0, height() - 100));
}

void TF_people::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Relabelled on every show, since the same grid serves income ("sr") and expense.
  grid_->SetCaption(grid_->ColumnOfField(QStringLiteral("jleixing")),
                    fs2z_ == QStringLiteral("sr") ? QStringLiteral("收入科目") : QStringLiteral("支出科目"));
  // Each show runs a plain search, which refuses while the advanced panel is visible.
  Guarded([this] { SearchClick(); });
}

online::ListQuery TF_people::Query() const {
  online::ListQuery q;
  // An empty perpage setting falls back to 20 rows.
  q.perpage = ctx_.settings.perpage.isEmpty() ? QStringLiteral("20") : ctx_.settings.perpage;
  q.fs2z = fs2z_;
  q.sdate = date_s_->date().toString(QStringLiteral("yyyy-MM-dd"));
  q.edate = date_e_->date().toString(QStringLiteral("yyyy-MM-dd"));
  q.fjzb = ctx_.settings.fjzb;
  q.keyword = edt_key_->text();
  q.key1 = key1_;
  q.key2 = key2_;
  q.xsort = QString::number(ctx_.settings.sort);
  q.token = ctx_.settings.token;
  return q;
}

void TF_people::SearchClick() {
  // While the advanced panel is open, the plain search only points to the panel's own button
  // instead of dropping its conditions.
  if (group_search_->isVisible()) {
    prompt().Message(QStringLiteral("高级综合查询，请点下面按钮"));
    return;
  }
  // A plain search clears the advanced keys so that Query() does not carry conditions left from an
  // earlier advanced search.
  key1_.clear();
  key2_.clear();
  lastRequest_ = online::SearchRequest(Query());
}

void TF_people::SetCondition(int n, const QString& field, const QString& op, const QString& value) {
  if (n < 0 || n > 1) return;
  field_[n]->setCurrentText(field);
  op_[n]->setCurrentText(op);
  value_[n]->setText(value);
}

void TF_people::AdvancedSearchClick() {
  QString keys[2];
  for (int n = 0; n < 2; ++n) {
    QString code;
    const QString caption = field_[n]->currentText();
    for (const QString& kv : online::FieldKeyList())
      if (!caption.isEmpty() && kv.section(QLatin1Char('='), 0, 0) == caption) code = kv.section(QLatin1Char('='), 1);
    keys[n] = online::AdvancedKey(code, op_[n]->currentText(), value_[n]->text());
  }
  // The keys must be stored before Query() is called, because Query() reads key1_ and key2_.
  key1_ = keys[0];
  key2_ = keys[1];
  lastRequest_ = online::AdvancedSearchRequest(Query());
}

void TF_people::PageClick(int which) {
  int page = 0;
  // Codes 0 and 1 move back only when past the first page; codes 2 and 3 move forward only before
  // the last. With page_ 3 of 5, the four codes give pages 1, 2, 4 and 5. page_ and pageCount_
  // change only through SetPaging, never here.
  if (which <= 1) {
    if (page_ <= 1) return;
    page = which == 0 ? 1 : page_ - 1;
  } else {
    if (page_ >= pageCount_) return;
    page = which == 2 ? page_ + 1 : pageCount_;
  }
  lastRequest_ = online::SearchRequest(Query(), page);
}

void TF_people::AddClick() {
  // Adding needs right "1" in the settings' rights; without it only the message is shown.
  if (!ctx_.settings.rights.contains(QStringLiteral("1"))) {
    prompt().Message(QStringLiteral("你没有【收支记账增加权限】，请联系您的账本管理员分配权限。"));
    return;
  }
  Tf_peopleadd dlg(this, ctx_, fs2z_);
  // On acceptance the list is searched again with the current filters.
  if (dlg.exec() == QDialog::Accepted) SearchClick();
}

bool TF_people::MayChangeCurrentRow() {
  const int row = grid_->CurrentRow();
  if (row < 0) return false;
  // ChangeRefusal gets the rights, the row's fuser and jdate, the user and the current month; an
  // empty result allows the change. A missing current row returns false without any message.
  const QString refusal = online::ChangeRefusal(ctx_.settings.rights, grid_->Text(row, QStringLiteral("fuser")),
                                                ctx_.settings.fuser, grid_->Text(row, QStringLiteral("jdate")),
                                                ctx_.settings.curmonth);
  if (refusal.isEmpty()) return true;
  prompt().Message(refusal);
  return false;
}

void TF_people::EditClick() {
  if (!MayChangeCurrentRow()) return;
  const int row = grid_->CurrentRow();
  Tf_peopleadd dlg(this, ctx_, fs2z_, grid_->Text(row, QStringLiteral("id")), grid_->Text(row, QStringLiteral("jfid")),
                   grid_->Text(row, QStringLiteral("jpicjson")));
  // Copies every listed field of the row into the editor, jmoney included, which the next step
  // overwrites.
  for (const auto& c : kColumns) dlg.SetField(QString::fromLatin1(c[0]), grid_->Text(row, QString::fromLatin1(c[0])));
  // For "zc" the editor gets the negated stored amount: a stored -12.5 is shown as 12.50.
  const double money = grid_->Text(row, QStringLiteral("jmoney")).toDouble();
  dlg.SetField(QStringLiteral("jmoney"),
               QString::fromStdString(common::FixedTwoDecimals(fs2z_ == QStringLiteral("zc") ? -money : money)));
  dlg.SetAuthor(grid_->Text(row, QStringLiteral("fname")));
  if (dlg.exec() == QDialog::Accepted) SearchClick();
}

void TF_people::DeleteClick() {
  if (!MayChangeCurrentRow()) return;
  const int row = grid_->CurrentRow();
  const double money = grid_->Text(row, QStringLiteral("jmoney")).toDouble();
  // The confirmation shows the amount as stored, without the sign flip the editor applies.
  if (!prompt().Question(QStringLiteral("是否确认删除所选记录？￥") + QString::fromStdString(common::FixedTwoDecimals(money))))
    return;
  lastRequest_ = online::DeleteRequest(grid_->Text(row, QStringLiteral("id")), grid_->Text(row, QStringLiteral("jfid")),
                                       money, ctx_.settings.token);
}

void TF_people::ToggleNumberColumn() {
  const int col = grid_->ColumnOfField(QStringLiteral("jid"));
  grid_->SetColumnVisible(col, !grid_->IsColumnVisible(col));
}

void TF_people::SaveLayoutClick() {
  // Saves the grid layout under "gridset"; the success message appears only when GridLayout
  // returns true.
  if (GridLayout(*grid_, QStringLiteral("gridset"), false)) prompt().Message(QStringLiteral("表格布局保存成功"));
}

void TF_people::ExportClick() {
  // The export title follows the direction: income for "sr", expense otherwise.
  ExportGridToExcel(grid_->View(), fs2z_ == QStringLiteral("sr") ? QStringLiteral("日常记账收入") : QStringLiteral("日常记账支出"));
}
