/*
 * A dialog that edits one ledger entry. FormCreate builds the fields (name, number, date, amount
 * and fifteen free texts), the button row and a hidden value-list drop-down. LayoutEntryFields
 * then places, shows and tab-chains the fields from the set's settings. On first show, FormShow
 * either loads the edited entry or clears the fields and draws a new number. Saving runs
 * CheckEntry and then StoreEntry, which sends the row as read at load so that a change made
 * elsewhere leads to an overwrite question. Printing and template design go through
 * RunPrintLibrary, which fills g_templateTarget for that one call so the plain callback can store
 * the template.
 */
#include "ledger/entries/tf_jzbdan.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "bills/editor/bill_editor.h"
#include "bills/editor/bill_logic.h"
#include "bills/numbers/tf_order_edit.h"
#include "core/data/db.h"
#include "core/helpers/u8.h"
#include "core/login/click_label.h"
#include "core/settings/tsysmain.h"
#include "core/ui/context_scale.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "ledger/fieldcfg/tf_jzb_fieldconfig.h"
#include "ledger/values/value_list.h"
#include "ledger/sets/account_sets.h"

using namespace ledger;

namespace {

// Fixed height of the drop-down, also added to the window height in LayoutFromSettings so the
// drop-down fits under the last row.
constexpr int kSelHeight = 207;

// The editor whose library call is running: the template callback is a plain function
// and finds the database, the settings, the cache and the entry type here. Set only
// for the one call.
struct TemplateTarget {
  const WindowContext* ctx = nullptr;
  QString type;
};
// The Scope in RunPrintLibrary clears this to empty on return, so a callback outside a call finds
// ctx null and does nothing.
TemplateTarget g_templateTarget;

// Passed as saveProc of every library call. It receives the template text and hands it to
// StoreLedgerTemplate with the target's database, settings, account sets and entry type.
void SaveLedgerTemplateCallback(const char* text) {
  try {
    // No target means no call is running, and the text is dropped.
    if (!g_templateTarget.ctx) return;
    const WindowContext& ctx = *g_templateTarget.ctx;
    const TemplateStore r =
        StoreLedgerTemplate(ctx.db, ctx.settings, ctx.accountSets, g_templateTarget.type, text);
    // A non-empty error in the result is the only failure shown here.
    if (!r.error.isEmpty()) prompt().Failure(U("保存模板失败：") + r.error);
  } catch (...) {
    // Nothing may cross into the library; the template is held in memory already.
  }
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& r) {
  auto* b = new QPushButton(U(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(r);
  b->setCursor(Qt::PointingHandCursor);
  // No button is the dialog's default: Enter in a field would press it unseen.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The three hooks get the real dialogs and the real library before FormCreate runs, so tests can
// swap them after construction.
Tf_jzbdan::Tf_jzbdan(const WindowContext& ctx, QWidget* parent) : FormBase(parent), ctx_(ctx) {
  runFieldConfig = [this](QWidget* owner) {
    TF_jzb_fieldconfig dlg(ctx_, owner);
    return dlg.exec() == QDialog::Accepted;
  };
  runOrderEdit = [this] {
    TF_order_edit dlg(ctx_, QString::fromLatin1(kEntryModule));
    return dlg.exec() == QDialog::Accepted;
  };
  printLibrary = [](const common::PrintLibraryCall& call) { return common::CallPrintLibrary(call); };
  FormCreate();
}

Tf_jzbdan::~Tf_jzbdan() = default;

// Widgets first get designed slots here; LayoutEntryFields at the end moves them to the places the
// settings give.
void Tf_jzbdan::FormCreate() {
  setObjectName(QStringLiteral("Tf_jzbdan"));
  setTitle(U("记账本开单"));
  setStyleSheet(QStringLiteral("QDialog#Tf_jzbdan { background: #EDF5FF; }"));
  resize(940, 771);

  auto* box = new QVBoxLayout(body());
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  pnlHeader = new QWidget(body());
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  // The header takes all spare height. The filter closes the drop-down on a mouse press in it (see
  // eventFilter).
  box->addWidget(pnlHeader, 1);
  pnlHeader->installEventFilter(this);

  auto* panel1 = new QWidget(body());
  panel1->setObjectName(QStringLiteral("Panel1"));
  // The hint keeps clear of the window's edges and takes a second line where the
  // text size makes it longer than the window is wide.
  panel1->setMinimumHeight(28);
  auto* p1 = new QHBoxLayout(panel1);
  p1->setContentsMargins(16, 2, 16, 2);
  lab_ts = new QLabel(U("输入框支持关键字查询，所有输入框都可以自定义，按自己需要设置合适标题，最多可以设置16个输入框"),
                      panel1);
  lab_ts->setObjectName(QStringLiteral("lab_ts"));
  lab_ts->setStyleSheet(QStringLiteral("color: red;"));
  lab_ts->setAlignment(Qt::AlignCenter);
  lab_ts->setWordWrap(true);
  p1->addWidget(lab_ts);
  box->addWidget(panel1);

  auto* pnlButtons = new QWidget(body());
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(57);
  btn_fieldconfig = MakeButton(pnlButtons, "btn_fieldconfig", "自定义字段配置", QRect(32, 8, 237, 40));
  btnMobDes = MakeButton(pnlButtons, "btnMobDes", "打印模板", QRect(320, 8, 160, 42));
  btnSavePrint = MakeButton(pnlButtons, "btnSavePrint", "保存并打印", QRect(504, 8, 160, 42));
  btnSave = MakeButton(pnlButtons, "btnSave", "保存", QRect(720, 8, 160, 40));
  box->addWidget(pnlButtons);
  // Each handler runs inside Guarded with its own message prefix for a failure.
  connect(btnSave, &QPushButton::clicked, this, [this] { Guarded(U("保存失败: "), [this] { btnSaveClick(); }); });
  connect(btnSavePrint, &QPushButton::clicked, this,
          [this] { Guarded(U("保存并打印失败: "), [this] { btnSavePrintClick(); }); });
  connect(btnMobDes, &QPushButton::clicked, this, [this] { Guarded(U("打印功能异常: "), [this] { btnMobDesClick(); }); });
  connect(btn_fieldconfig, &QPushButton::clicked, this, [this] { btn_fieldconfigClick(); });

  // Fields with their designed captions; the settings place and caption them.
  auto addField = [this](const QString& column, QWidget* w, const QString& caption) {
    w->setParent(pnlHeader);
    w->setObjectName(column);
    auto* l = new QLabel(caption, pnlHeader);
    l->setObjectName(QStringLiteral("lbl_") + column);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    fields_[column] = w;
    labels_[column] = l;
    designedCaptions_[column] = caption;
  };
  f_com = new QLineEdit();
  addField(QStringLiteral("f_com"), f_com, U("客户名称"));
  f_no = new bills::ButtonEdit();
  addField(QStringLiteral("f_no"), f_no, U("单号"));
  connect(f_no, &bills::ButtonEdit::buttonClicked, this, [this] { f_noButtonClick(); });
  f_date = new QDateEdit();
  f_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  f_date->setCalendarPopup(true);
  addField(QStringLiteral("f_date"), f_date, U("日期"));
  f_money = new QLineEdit();
  addField(QStringLiteral("f_money"), f_money, U("金额"));
  // The column names are one-based while the array is zero-based: f_txt[0] is column "f_txt1".
  for (int i = 0; i < 15; ++i) {
    f_txt[i] = new QLineEdit();
    addField(QStringLiteral("f_txt%1").arg(i + 1), f_txt[i], U("字段") + QString::number(i + 1));
  }
  // Value lists: the name and the free texts on entering; all but the third also while typing.
  std::vector<QLineEdit*> listed = {f_com};
  for (QLineEdit* e : f_txt) listed.push_back(e);
  for (QLineEdit* e : listed) {
    e->installEventFilter(this);
    if (e != f_txt[2])
      connect(e, &QLineEdit::textChanged, this, [this, e] { Guarded([this, e] { ShowValueList(e); }); });
  }
  // fields_ is a std::map, so the slots follow column-name order: f_com, f_date, f_money, f_no,
  // f_txt1, f_txt10 and so on. Slot 0 puts the label at (20,28) and the field at (130,25); slot 1
  // moves x by 480; slot 2 starts a new row at y 78.
  int slot = 0;
  for (auto& [column, w] : fields_) {  // the designed place until the settings give one
    labels_[column]->setGeometry(20 + (slot % 2) * 480, 28 + (slot / 2) * 50, 100, 38);
    w->setGeometry(130 + (slot % 2) * 480, 25 + (slot / 2) * 50, 350, 38);
    ++slot;
  }

  // Parented to the dialog, not to the body layout, so it floats over the fields; ShowValueList
  // positions it.
  pnl_sel = new QFrame(this);
  pnl_sel->setObjectName(QStringLiteral("pnl_sel"));
  pnl_sel->setFrameShape(QFrame::Box);
  pnl_sel->setStyleSheet(QStringLiteral("QFrame#pnl_sel { background: #FFFFE1; }"));
  pnl_sel->resize(350, kSelHeight);
  auto* sel = new QVBoxLayout(pnl_sel);
  sel->setContentsMargins(1, 1, 1, 1);
  sel_grid = new QTableWidget(0, 1, pnl_sel);
  sel_grid->setObjectName(QStringLiteral("sel_grid"));
  sel_grid->setHorizontalHeaderLabels({U("名称")});
  sel_grid->horizontalHeader()->setStretchLastSection(true);
  sel_grid->verticalHeader()->setVisible(false);
  sel_grid->verticalHeader()->setDefaultSectionSize(32);
  sel_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sel_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  sel_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  sel->addWidget(sel_grid, 1);
  pnl_btn = new QWidget(pnl_sel);
  pnl_btn->setObjectName(QStringLiteral("pnl_btn"));
  auto* btns = new QHBoxLayout(pnl_btn);
  btns->setContentsMargins(4, 2, 4, 2);
  sel_add = new ClickLabel(U("添加新选项"), pnl_btn);
  sel_add->setObjectName(QStringLiteral("sel_add"));
  Label1 = new ClickLabel(U("关闭"), pnl_btn);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setStyleSheet(QStringLiteral("color: red;"));
  sel_del = new ClickLabel(U("删除选项"), pnl_btn);
  sel_del->setObjectName(QStringLiteral("sel_del"));
  btns->addWidget(sel_add);
  btns->addStretch();
  btns->addWidget(Label1);
  btns->addStretch();
  btns->addWidget(sel_del);
  sel->addWidget(pnl_btn);
  pnl_add = new QWidget(pnl_sel);
  pnl_add->setObjectName(QStringLiteral("pnl_add"));
  auto* add = new QHBoxLayout(pnl_add);
  add->setContentsMargins(2, 2, 2, 2);
  sel_edit = new QLineEdit(pnl_add);
  sel_edit->setObjectName(QStringLiteral("sel_edit"));
  sel_save = new QPushButton(U("保存"), pnl_add);
  sel_save->setObjectName(QStringLiteral("sel_save"));
  add->addWidget(sel_edit, 1);
  add->addWidget(sel_save);
  sel->addWidget(pnl_add);
  pnl_add->hide();
  pnl_sel->hide();
  // Choosing a row brings back the button bar in place of the add row.
  connect(sel_grid, &QTableWidget::cellClicked, this, [this] {
    pnl_btn->show();
    pnl_add->hide();
  });
  connect(sel_grid, &QTableWidget::cellDoubleClicked, this, [this] { Guarded([this] { sel_gridDblClick(); }); });
  connect(sel_add, &ClickLabel::clicked, this, [this] { sel_addClick(); });
  connect(sel_save, &QPushButton::clicked, this, [this] { Guarded([this] { sel_saveClick(); }); });
  connect(sel_del, &ClickLabel::clicked, this, [this] { Guarded([this] { sel_delClick(); }); });
  connect(Label1, &ClickLabel::clicked, pnl_sel, &QWidget::hide);

  // The snapshot given to TrackEdits is every value of Values() in column order.
  f_date->setDate(ctx_.Today());
  f_money->setText(QStringLiteral("0"));
  LayoutEntryFields();
  ApplyEntryFieldCaptions();
  ScaleForm(this, ctx_);
  TrackEdits([this] {
    QStringList state;
    for (const auto& [column, value] : Values()) state << value;
    return state;
  });
}

// Null for an unknown column; CheckEntry relies on this when the check names no field.
QWidget* Tf_jzbdan::FieldWidget(const QString& column) const {
  const auto it = fields_.find(column);
  return it == fields_.end() ? nullptr : it->second;
}

QLabel* Tf_jzbdan::FieldLabel(const QString& column) const {
  const auto it = labels_.find(column);
  return it == labels_.end() ? nullptr : it->second;
}

// isHidden, not isVisible, so the order can be built before the dialog is shown, while isVisible
// is still false for every child.
std::vector<QWidget*> Tf_jzbdan::TabFields() const {
  std::vector<QWidget*> shown;
  for (const auto& [column, w] : fields_)
    if (!w->isHidden()) shown.push_back(w);
  // Top to bottom, and left to right within a row.
  std::stable_sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) {
    // stable_sort keeps map order for fields at the same position.
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  return shown;
}

void Tf_jzbdan::ChainTabOrder() {
  // The buttons are made before the fields; without this the keyboard would meet
  // them first.
  std::vector<QWidget*> chain = TabFields();
  for (QWidget* b : {btn_fieldconfig, btnMobDes, btnSavePrint, btnSave}) chain.push_back(b);
  // Each pair links one widget to the next, giving fields top to bottom and then the four buttons.
  for (size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void Tf_jzbdan::FocusFirstField() {
  const std::vector<QWidget*> shown = TabFields();
  if (!shown.empty()) shown.front()->setFocus(Qt::OtherFocusReason);
}

void Tf_jzbdan::LayoutEntryFields() {
  LayoutFromSettings();
  ChainTabOrder();
}

// Without stored titles the designed layout stays. Otherwise at most 22 titles are read: every
// configured column is hidden first, then the visible ones are shown in title order, two per row.
// Columns that no title names keep their state.
void Tf_jzbdan::LayoutFromSettings() {
  if (!HasEntryTitles(ctx_.settings)) return;
  const TFieldConfigArray titles = EntryTitles(ctx_.settings);
  const size_t slotCount = std::min<size_t>(titles.size(), 22);
  for (size_t i = 0; i < slotCount; ++i) {
    const QString column = EntryFieldOf(titles[i].name);
    if (column.isEmpty()) continue;
    // Hiding first makes a column switched off in the settings disappear, even if an earlier
    // layout showed it.
    fields_[column]->hide();
    labels_[column]->hide();
  }
  int n = 0;
  for (size_t i = 0; i < slotCount; ++i) {
    const QString column = EntryFieldOf(titles[i].name);
    if (column.isEmpty() || !titles[i].visible) continue;
    // The fourth shown field, n = 3, gets its label at (20,128) and its field at (130,125).
    const int x = (n % 2) * 480 + 20;
    const int y = (n / 2) * 50 + 28;
    labels_[column]->setGeometry(x, y, 100, 38);
    labels_[column]->show();
    fields_[column]->setGeometry(x + 110, y - 3, 350, 38);
    fields_[column]->show();
    ++n;
  }
  // At least three rows. Seven shown fields give four rows and a window of 1000 by 4*50+100+207 =
  // 507.
  const int rows = std::max(3, (n + 1) / 2);
  resize(2 * 350 + 2 * 100 + 100, rows * 50 + 100 + kSelHeight);
}

// Only a non-empty title replaces a caption; an empty one keeps the text the label already has.
void Tf_jzbdan::ApplyEntryFieldCaptions() {
  const TFieldConfigArray titles = EntryTitles(ctx_.settings);
  for (size_t i = 0; i < titles.size() && i < 22; ++i) {
    const QString column = EntryFieldOf(titles[i].name);
    if (!column.isEmpty() && !titles[i].title.isEmpty()) labels_[column]->setText(titles[i].title);
  }
}

// Only visible configured columns are reset: the number to empty, the amount to "0" and the line
// edits cleared. The date is left to FormShow, hidden fields keep their text, and nothing is
// cleared when there are no titles.
void Tf_jzbdan::ClearEntryFields() {
  for (const TFieldConfig& f : EntryTitles(ctx_.settings)) {
    const QString column = EntryFieldOf(f.name);
    if (column.isEmpty() || !f.visible) continue;
    if (column == QLatin1String("f_no"))
      f_no->setText(QString());
    else if (column == QLatin1String("f_money"))
      f_money->setText(QStringLiteral("0"));
    else if (auto* e = qobject_cast<QLineEdit*>(fields_[column]))
      e->clear();
  }
}

// Runs FormShow on the first show only. FormShow sets shown_ too, so an opener that calls it
// directly keeps this from running it again.
void Tf_jzbdan::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  if (!shown_) {
    shown_ = true;
    Guarded([this] { FormShow(); });
  }
}

void Tf_jzbdan::FormShow() {
  shown_ = true;
  QString title;
  QString numberNotice;
  // Only editmode 1 loads a stored entry; any other value prepares a new one.
  if (editmode == 1) {
    LoadEntry();
    title = ctx_.settings.zhangtao + U("-编辑");
  } else {
    ClearEntryFields();
    f_date->setDate(ctx_.Today());
    // Without a rule an entry still starts with a number, as a bill does; a rule that
    // could not hand out its number is told, as a bill's is.
    f_no->setText(bills::NewBillNumber(ctx_.db, QString::fromLatin1(kEntryModule), &numberNotice));
    // The type string picks the income or the expense title.
    title = ctx_.settings.zhangtao + (xs2z == U(kIncome) ? U("-收入记账") : U("-支出记账"));
  }
  setTitle(title);
  lab_ts->show();
  pnl_sel->hide();
  FocusFirstField();
  MarkUnchanged();
  if (!numberNotice.isEmpty()) prompt().Message(numberNotice, U("提示"), Prompt::Icon::Warning);
}

// The keys are the column names. An invalid date gives an empty string.
EntryValues Tf_jzbdan::Values() const {
  EntryValues v;
  for (int i = 0; i < 15; ++i) v[QStringLiteral("f_txt%1").arg(i + 1)] = f_txt[i]->text();
  v[QStringLiteral("f_com")] = f_com->text();
  v[QStringLiteral("f_no")] = f_no->text();
  v[QStringLiteral("f_date")] = f_date->date().isValid() ? f_date->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
  v[QStringLiteral("f_money")] = f_money->text();
  return v;
}

// ok stays false when Guarded catches a failure. On a check message, the focus goes to the named
// field when that column exists.
bool Tf_jzbdan::CheckEntry() {
  bool ok = false;
  Guarded(U("验证过程中发生错误："), [this, &ok] {
    const EntryCheck c = ledger::CheckEntry(ctx_.settings, Values());
    if (c.message.isEmpty()) {
      ok = true;
      return;
    }
    prompt().Message(c.message);
    if (QWidget* w = FieldWidget(c.field)) w->setFocus();
  });
  return ok;
}

// The dialog closes only when StoreEntry returns a key.
void Tf_jzbdan::SaveEntry() {
  if (!CheckEntry()) return;
  if (!StoreEntry().isEmpty()) accept();
}

// The first attempt passes opened_ as the expected stored row (null for a new entry), and
// EntryChanged marks a conflict. After a yes, the second attempt passes null to overwrite. editid
// goes in only when editmode is not 0. saveDeclined_ lets btnSavePrintClick tell a declined save
// from a failed one.
QString Tf_jzbdan::StoreEntry() {
  saveDeclined_ = false;
  QString id;
  bool changed = false;
  auto save = [&](bool overwrite) {
    return Guarded(U("保存失败: "), [&] {
      const std::vector<std::string>* expected = overwrite || !opened_ ? nullptr : &*opened_;
      try {
        id = ledger::SaveEntry(ctx_.db, ctx_.settings, xs2z, Values(), editmode != 0 ? editid : QString(), expected);
      } catch (const ledger::EntryChanged&) {
        changed = true;
      }
    });
  };
  // false means Guarded already reported the failure.
  if (!save(false)) return {};
  if (changed) {
    // 否 keeps the editor open with everything typed and writes nothing.
    if (!prompt().Question(bills::kOverwriteQuestion)) {
      saveDeclined_ = true;
      return {};
    }
    if (!save(true)) return {};
  }
  prompt().Message(U("保存成功"));
  return id;
}

// ---- printing ---------------------------------------------------------------------

std::vector<SampleField> Tf_jzbdan::DesignFields() const {
  // Columns come in EntryDesignOrder; unknown or hidden ones are skipped. The date uses its
  // displayed text, and a widget of another kind gives an empty text beside its caption.
  std::vector<SampleField> out;
  for (const QString& column : EntryDesignOrder()) {
    const QWidget* w = FieldWidget(column);
    if (!w || w->isHidden()) continue;
    QString text;
    if (column == QLatin1String("f_date"))
      text = f_date->text();
    else if (column == QLatin1String("f_no"))
      text = f_no->text();
    else if (const auto* e = qobject_cast<const QLineEdit*>(w))
      text = e->text();
    out.emplace_back(FieldLabel(column)->text(), text);
  }
  return out;
}

// The Scope's destructor clears the target on every way out of this method, including the early
// return after a failed call.
void Tf_jzbdan::RunPrintLibrary(const common::PrintLibraryCall& call, common::PrintAction action) {
  struct Scope {
    explicit Scope(TemplateTarget t) { g_templateTarget = std::move(t); }
    ~Scope() { g_templateTarget = {}; }
  } scope(TemplateTarget{&ctx_, xs2z});
  common::PrintLibraryResult result;
  if (!Guarded(U("打印异常: "), [&] { result = printLibrary(call); })) return;
  // The message depends on the result and on whether this was a print or a design call; an empty
  // one means nothing to report.
  const QString message = common::PrintLibraryMessage(result, action);
  if (!message.isEmpty()) prompt().Failure(message);
}

// Validates, stores, then previews the stored row read back by its key, with an empty detail
// array.
void Tf_jzbdan::btnSavePrintClick() {
  if (!CheckEntry()) return;
  // Only the row this save wrote is printed; a failed save leaves nothing to print.
  const QString id = StoreEntry();
  if (id.isEmpty()) {
    // A declined overwrite was the user's choice and gets no failure message.
    if (!saveDeclined_) prompt().Failure(U("保存失败，无法进行打印"));
    return;
  }
  // The entry is stored: the editor closes with OK whatever the printing gives.
  Guarded(U("保存并打印失败: "), [this, &id] {
    const std::optional<std::string> master = EntryPrintMasterJson(ctx_.db, ctx_.settings, id);
    if (!master) {
      prompt().Failure(U("保存失败，无法进行打印"));
      return;
    }
    common::PrintLibraryCall call;
    call.templateJson = QByteArray::fromStdString(HeldEntryTemplateText(ctx_.settings, xs2z));
    call.masterJson = QByteArray::fromStdString(*master);
    call.detailJson = "[]";
    call.saveProc = &SaveLedgerTemplateCallback;
    call.mode = QStringLiteral("ShowPreview");
    call.helpLink = bills::kTemplateHelpLink;
    RunPrintLibrary(call, common::PrintAction::Print);
  });
  // Reached after any printing outcome, because the entry is already stored.
  accept();
}

// A stored template for the set and type and at least one shown field are both needed before the
// designer opens.
void Tf_jzbdan::btnMobDesClick() {
  const std::optional<std::string> stored = StoredEntryTemplateText(ctx_.db, ctx_.settings.zhangtao, xs2z);
  if (!stored) {
    prompt().Message(U("请先【添加-选择】账套后，再自定义打印模板\r\n一个账套一套打印模板"));
    return;
  }
  const std::vector<SampleField> fields = DesignFields();
  if (fields.empty()) {
    prompt().Message(U("请填写记账本数据后再进行模板设计"));
    return;
  }
  common::PrintLibraryCall call;
  call.templateJson = QByteArray::fromStdString(*stored);
  call.masterJson = QByteArray::fromStdString(DesignMasterJson(fields));
  call.detailJson = "[]";
  call.saveProc = &SaveLedgerTemplateCallback;
  call.mode = QStringLiteral("ShowDesign");
  call.helpLink = bills::kTemplateHelpLink;
  RunPrintLibrary(call, common::PrintAction::Design);
}

// opened_ is read only for a non-empty editid. When the entry cannot be loaded, the fields keep
// what they hold.
void Tf_jzbdan::LoadEntry() {
  // Taken before the fields are read: a change made in between is never missed.
  if (!editid.isEmpty()) opened_ = ledger::ReadStoredEntry(ctx_.db, editid);
  const auto v = ledger::LoadEntry(ctx_.db, editid);
  if (!v) return;
  for (int i = 0; i < 15; ++i) f_txt[i]->setText(v->at(QStringLiteral("f_txt%1").arg(i + 1)));
  f_com->setText(v->at(QStringLiteral("f_com")));
  // Parsed with the format Values writes; text that does not parse gives an invalid date.
  f_date->setDate(QDate::fromString(v->at(QStringLiteral("f_date")), QStringLiteral("yyyy-MM-dd")));
  f_no->setText(v->at(QStringLiteral("f_no")));
  f_money->setText(v->at(QStringLiteral("f_money")));
  pnl_sel->hide();
}

// The number is replaced only when the rule editor closes with OK and returns a non-empty number.
void Tf_jzbdan::f_noButtonClick() {
  Guarded(U("打开单号配置窗体时发生错误: "), [this] {
    if (!runOrderEdit()) return;
    const QString number = TF_order_edit::NewOrderNumber(ctx_.db, QString::fromLatin1(kEntryModule));
    if (!number.isEmpty()) f_no->setText(number);
  });
}

// After a saved configuration: lay out and caption again, store the account sets when present, and
// reload an edited entry, which also reads opened_ again.
void Tf_jzbdan::btn_fieldconfigClick() {
  Guarded([this] {
    if (!runFieldConfig(this)) return;
    LayoutEntryFields();
    ApplyEntryFieldCaptions();
    if (ctx_.accountSets) StoreAccountSetJson(ctx_.settings, *ctx_.accountSets);
    if (!editid.isEmpty()) LoadEntry();
    pnl_sel->hide();
    lab_ts->show();
  });
}

// ---- value lists ------------------------------------------------------------------

void Tf_jzbdan::keyPressEvent(QKeyEvent* e) {
  // A key that EnterMovesOn takes within pnlHeader never reaches FormBase.
  if (!EnterMovesOn(e, pnlHeader)) FormBase::keyPressEvent(e);
}

// Opens the list on entering a text field, hides it when its field loses the keyboard, and hides
// it on a click in the header. The event always goes on to FormBase.
bool Tf_jzbdan::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The list opens when the user enters a field, not when the window opens with the
    // focus in its first field (the dialog's own focus event comes before the window
    // is active) or is switched back to.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (auto* e = qobject_cast<QLineEdit*>(watched); e && isActiveWindow() && reason != Qt::ActiveWindowFocusReason)
      Guarded([this, e] { ShowValueList(e); });
  } else if (event->type() == QEvent::FocusOut && pnl_sel->isVisible() &&
             watched == ValueListField()) {
    // The list belongs to its field: once the keyboard is elsewhere (Tab to 日期) it
    // would only cover what the user now types in. Its own grid and buttons keep it,
    // and a box or menu over the window takes the focus only for a moment.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    QWidget* now = QApplication::focusWidget();
    // Window switches, popups and focus inside the drop-down itself leave it open.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        !(now && pnl_sel->isAncestorOf(now)))
      pnl_sel->hide();
  } else if (watched == pnlHeader && event->type() == QEvent::MouseButtonPress) {
    pnl_sel->hide();
  }
  return FormBase::eventFilter(watched, event);
}

// The "Hint" property holds the column of the field that opened the list; an empty or unknown one
// gives null.
QWidget* Tf_jzbdan::ValueListField() const { return FieldWidget(pnl_sel->property("Hint").toString()); }

// Returns silently for a widget that is not a line edit or a column without a list. The list is
// read with the field's current text as keyword, then placed 2 pixels below the field, 2 pixels
// wider than it, with its height kept.
void Tf_jzbdan::ShowValueList(QWidget* field) {
  auto* edit = qobject_cast<QLineEdit*>(field);
  if (!edit || !HasValueList(edit->objectName())) return;
  if (!ctx_.db.IsOpen()) {
    prompt().Failure(U("数据库未连接"));
    return;
  }
  pnl_btn->show();
  pnl_add->hide();
  pnl_sel->setProperty("Hint", edit->objectName());
  listKeyword_ = edit->text();
  // A failed read hides the list instead of showing stale rows.
  if (!Guarded(U("查询数据时发生错误: "), [this] { ReadValueList(); })) {
    pnl_sel->hide();
    return;
  }
  const QPoint at = edit->mapTo(this, QPoint(0, edit->height() + 2));
  pnl_sel->setGeometry(at.x() + 2, at.y(), edit->width() + 2, pnl_sel->height());
  pnl_sel->show();
  pnl_sel->raise();
}

// Each row stores the value's id in UserRole for sel_delClick. The first row becomes current so
// that double-click and delete have a target.
void Tf_jzbdan::ReadValueList() {
  std::vector<ListedValue> values;
  try {
    values = ListValues(ctx_.db, ctx_.settings.zhangtao, pnl_sel->property("Hint").toString(), listKeyword_);
  } catch (const std::exception&) {
    values.clear();  // a list that cannot be read shows empty
  }
  sel_grid->setRowCount(int(values.size()));
  for (size_t r = 0; r < values.size(); ++r) {
    auto* item = new QTableWidgetItem(values[r].name);
    item->setData(Qt::UserRole, values[r].id);
    sel_grid->setItem(int(r), 0, item);
  }
  if (!values.empty()) sel_grid->setCurrentCell(0, 0);
}

void Tf_jzbdan::sel_gridDblClick() {
  pnl_sel->hide();
  QTableWidgetItem* item = sel_grid->currentItem();
  auto* edit = qobject_cast<QLineEdit*>(ValueListField());
  // setText emits textChanged, and for hooked fields that reopens the list through ShowValueList.
  if (item && edit) edit->setText(item->text());
  // This second hide undoes that reopening.
  pnl_sel->hide();
}

void Tf_jzbdan::sel_addClick() {
  pnl_btn->hide();
  pnl_add->show();
}

// The trimmed text is added under the open set and the list's column, then the list is read again
// with the same keyword.
void Tf_jzbdan::sel_saveClick() {
  const QString value = sel_edit->text().trimmed();
  if (value.isEmpty()) {
    prompt().Message(U("请输入内容，不能为空"));
    sel_edit->setFocus();
    return;
  }
  pnl_add->hide();
  pnl_btn->show();
  AddValue(ctx_.db, ctx_.settings.zhangtao, pnl_sel->property("Hint").toString(), value);
  prompt().Message(U("添加成功"));
  ReadValueList();
}

void Tf_jzbdan::sel_delClick() {
  QTableWidgetItem* item = sel_grid->currentItem();
  if (!item) return;
  // The id comes from the row's UserRole data.
  DeleteValue(ctx_.db, item->data(Qt::UserRole).toLongLong());
  prompt().Message(U("删除成功"));
  ReadValueList();
}

bool ShowEntryEditor(const WindowContext& ctx, const QString& type, int editmode, const QString& editid,
                     QWidget* owner) {
  // The fields are set before exec, so the first showEvent's FormShow sees the type, mode and key.
  Tf_jzbdan dlg(ctx, owner);
  dlg.xs2z = type;
  dlg.editmode = editmode;
  dlg.editid = editid;
  return dlg.exec() == QDialog::Accepted;
}
