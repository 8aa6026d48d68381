/*
 * Dialog for editing one module's numbering rule, plus a small chooser between daily and serial
 * numbering. TF_order_edit builds its widgets, fills the reset choice list, then loads the rule
 * through OrderRuleEditor and shows it. Save and Test both read the widgets into OrderRuleFields
 * and run the shared checks first, putting the focus on the failing edit. Save closes the dialog
 * with accept only after the rule was written. Failures are reported through prompt() and leave
 * the dialog open. ShowOrderEdit runs the dialog modally and turns construction errors into an
 * error message.
 */
#include "bills/numbers/tf_order_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "prompt/prompt.h"
#include "core/data/tf_data.h"
#include "core/ui/dialog_button.h"
#include "core/ui/scaling.h"
#include "core/ui/window_context.h"

namespace {

const QString kFontName = QStringLiteral("微软雅黑");

// Right-aligned so that each caption ends next to its edit.
QLabel* Caption(QWidget* parent, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QRect& r) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(r);
  return e;
}

QString What(const std::exception& e) { return DbErrorText(e); }

}  // namespace

TF_order_edit::TF_order_edit(const WindowContext& ctx, const QString& moduleCode, QWidget* parent, OrderClock clock)
    : FormBase(parent), logic_(std::make_unique<OrderRuleEditor>(ctx.db, moduleCode, std::move(clock))) {
  // Scale comes from the window context, and the dialog is centred over the parent's top-level
  // window.
  Build(ContextScale(ctx), parent ? parent->window() : nullptr);
}

TF_order_edit::TF_order_edit(Db& db, const QString& moduleCode, OrderClock clock, QWidget* parent)
    : FormBase(parent), logic_(std::make_unique<OrderRuleEditor>(db, moduleCode, std::move(clock))) {
  // This overload uses the current scale settings and centres over mainform.
  Build(CurrentScaleSettings(), mainform);
}

TF_order_edit::~TF_order_edit() = default;

void TF_order_edit::Build(const ScaleSettings& scale, QWidget* centreOver) {
  setObjectName(QStringLiteral("TF_order_edit"));
  setTitle(QStringLiteral("自定义单号设置"));
  setWindowTitle(QStringLiteral("单号管理"));
  setMinimiseVisible(false);
  resize(620, 295);
  SetFontHeight(this, scale.fontsize, kFontName);

  QWidget* b = body();
  // Left column: wide fields for the reset captions and date patterns.
  Caption(b, QStringLiteral("序号类型:"), {5, 20, 130, 40});
  cmbSequenceType = new QComboBox(b);
  cmbSequenceType->setObjectName(QStringLiteral("cmbSequenceType"));
  cmbSequenceType->setGeometry(138, 20, 245, 40);
  Caption(b, QStringLiteral("日期格式:"), {5, 80, 130, 40});
  edtDateFormat = Edit(b, "edtDateFormat", {138, 80, 245, 40});
  // Right column.
  Caption(b, QStringLiteral("前缀:"), {383, 20, 120, 40});
  edtPrefix = Edit(b, "edtPrefix", {505, 20, 100, 40});
  Caption(b, QStringLiteral("序号长度:"), {383, 80, 120, 40});
  edtSequenceLength = Edit(b, "edtSequenceLength", {505, 80, 100, 40});

  // Kept for the stored row, not shown.
  edtModuleCode = Edit(b, "edtModuleCode", {140, 140, 100, 40});
  edtModuleCode->setReadOnly(true);
  edtModuleName = Edit(b, "edtModuleName", {250, 140, 100, 40});
  chkIsEnabled = new QCheckBox(QStringLiteral("启用"), b);
  chkIsEnabled->setObjectName(QStringLiteral("chkIsEnabled"));
  chkIsEnabled->setGeometry(360, 140, 100, 40);
  for (QWidget* w : {static_cast<QWidget*>(edtModuleCode), static_cast<QWidget*>(edtModuleName),
                     static_cast<QWidget*>(chkIsEnabled)})
    w->hide();

  btnTest = DialogButton(b, "btnTest", QStringLiteral("测试生成单号"), {140, 165, 200, 50});
  btnSave = DialogButton(b, "btnSave", QStringLiteral("保存"), {370, 165, 130, 50});

  // Filled before loading so that ShowOrderRule's setCurrentIndex finds the item; the loader keeps
  // the kind within 0..3.
  FillSequenceTypes();
  connect(btnSave, &QPushButton::clicked, this, &TF_order_edit::btnSaveClick);
  connect(btnTest, &QPushButton::clicked, this, &TF_order_edit::btnTestClick);
  LoadRuleFields();
  ScaleForm(this, scale, centreOver);
}

QString TF_order_edit::moduleCode() const { return logic_ ? logic_->moduleCode() : QString(); }
int TF_order_edit::ruleId() const { return logic_ ? logic_->ruleId() : -1; }

void TF_order_edit::FillSequenceTypes() {
  cmbSequenceType->clear();
  // Captions are added in kind order, so an item index equals the stored sequence_type.
  for (int i = 0; i < kSequenceTypeCount; ++i) cmbSequenceType->addItem(SequenceTypeCaption(i));
  cmbSequenceType->setCurrentIndex(0);
}

void TF_order_edit::ShowOrderRule(const OrderRuleFields& f) {
  edtModuleCode->setText(f.moduleCode);
  edtModuleName->setText(f.moduleName);
  edtPrefix->setText(f.prefix);
  edtDateFormat->setText(f.dateFormat);
  edtSequenceLength->setText(f.sequenceLength);
  cmbSequenceType->setCurrentIndex(f.sequenceType);
  chkIsEnabled->setChecked(f.enabled);
}

void TF_order_edit::LoadRuleFields() {
  // When loading fails, f holds the defaults set by the logic before its query, or plain
  // OrderRuleFields defaults when there is no logic.
  OrderRuleFields f;
  try {
    if (!logic_) throw std::runtime_error(kMsgDbClosed);
    logic_->LoadRuleFields(f);
    ShowOrderRule(f);
  } catch (const std::exception& e) {
    ShowOrderRule(f);
    prompt().Failure(QStringLiteral("加载数据失败: ") + What(e));
  }
}

OrderRuleFields TF_order_edit::ReadFields() const {
  OrderRuleFields f;
  // The code comes from the logic, not from the hidden read-only edit.
  f.moduleCode = moduleCode();
  f.moduleName = edtModuleName->text();
  f.prefix = edtPrefix->text();
  f.dateFormat = edtDateFormat->text();
  f.sequenceLength = edtSequenceLength->text();
  // currentIndex is -1 when nothing is chosen, which the SequenceType check rejects.
  f.sequenceType = cmbSequenceType->currentIndex();
  f.enabled = chkIsEnabled->isChecked();
  return f;
}

bool TF_order_edit::ValidateOrderRule() {
  const RuleCheck c = OrderRuleEditor::ValidateOrderRule(ReadFields());
  if (c.ok) return true;
  prompt().Message(c.message);
  QWidget* target = nullptr;
  switch (c.field) {
    case RuleField::ModuleName: target = edtModuleName; break;
    case RuleField::Prefix: target = edtPrefix; break;
    case RuleField::DateFormat: target = edtDateFormat; break;
    case RuleField::SequenceLength: target = edtSequenceLength; break;
    case RuleField::SequenceType: target = cmbSequenceType; break;
    case RuleField::None: break;
  }
  // A hidden edit such as the module name is not focused; the message alone is shown.
  if (target && !target->isHidden()) target->setFocus();
  return false;
}

void TF_order_edit::btnSaveClick() {
  try {
    if (!ValidateOrderRule()) return;
    if (!logic_) throw std::runtime_error(kMsgDbClosed);
    logic_->SaveOrderRule(ReadFields());
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("保存失败: ") + What(e));
    return;
  }
  // Shown only after a write that did not throw; accept then closes the modal dialog.
  prompt().Message(QStringLiteral("保存成功"));
  accept();
}

void TF_order_edit::btnTestClick() {
  try {
    if (!ValidateOrderRule()) return;
    const OrderRuleFields f = ReadFields();
    // Without logic the sample uses the system clock directly.
    const RuleSample s = logic_ ? logic_->TestSample(f)
                                  : OrderRuleEditor::BuildSample(f, QDateTime::currentDateTime());
    prompt().Message(s.MessageText());
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("生成测试单号失败: ") + What(e));
  }
}

QString TF_order_edit::NewOrderNumber(Db& db, const QString& moduleCode) {
  // The engine gets no clock, so it uses system time, and the failure text is dropped.
  const TOrderNumberResult r = OrderNumberEngine(db).GenerateOrderNumber(moduleCode);
  return r.success ? r.number : QString();
}

bool ShowOrderEdit(const WindowContext& ctx, const QString& moduleCode, QWidget* parent) {
  try {
    // Errors while loading are caught inside the dialog; only exceptions that escape construction
    // or exec land here.
    TF_order_edit dlg(ctx, moduleCode, parent);
    return dlg.exec() == QDialog::Accepted;
  } catch (const std::exception& e) {
    prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
    return false;
  }
}

TF_order_number_selector::TF_order_number_selector(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TF_order_number_selector"));
  setWindowTitle(QStringLiteral("选择单号生成方式"));
  setFixedSize(375, 225);
  auto* label = new QLabel(QStringLiteral("请选择单号生成方式:"), this);
  label->setGeometry(24, 16, 320, 30);
  rbDaily = new QRadioButton(QStringLiteral("按日期生成 (每日重置序号)"), this);
  rbDaily->setGeometry(40, 56, 320, 30);
  rbSerial = new QRadioButton(QStringLiteral("按流水号生成 (不重置序号)"), this);
  rbSerial->setGeometry(40, 96, 320, 30);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setGeometry(96, 160, 80, 34);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setGeometry(200, 160, 80, 34);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  selected = false;
  selectedText.clear();
  // The dialog starts with daily numbering chosen.
  rbDaily->setChecked(true);
}

bool TF_order_number_selector::TryGenerateNumber(Db& db, const QString& moduleCode, QString& number) {
  number.clear();
  // Same as the engine call on the given connection with the system clock; number is empty on
  // failure.
  return OrderNumberEngine(db).TryGenerateNumber(moduleCode, number);
}
