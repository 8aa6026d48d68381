/*
 * Builds the window that changes the administrator password and the three security questions. It
 * works in two stages that share the same place: group_yanzheng asks for the current password, and
 * group_edit holds the new password twice plus three question and answer pairs. Each program-made
 * show returns to the first stage with an empty field. btn_ok2Click has change_ verify the old
 * password and, on success, swaps the groups and fills the questions from change_. btn_ok1Click
 * gathers the fields into a PasswordChange::Entry and has change_ store them, closing the window
 * on success; any failure shows its outcome and focuses the field it names.
 */
#include "core/login/tf_sys_pwd.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/login/login_ui.h"
#include "prompt/prompt.h"
#include "core/ui/dialog_button.h"
#include "core/ui/context_scale.h"
#include "core/ui/window_context.h"

namespace {

// The caption is 40 pixels high, the same as Edit, so a caption and its edit at the same y line
// up. It is right-aligned against the edit beside it.
QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 40);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// A maxLength of 0, the default, leaves QLineEdit's own limit in place; masked fields echo as
// passwords.
QLineEdit* Edit(QWidget* parent, const char* name, int x, int y, int w, bool masked, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(x, y, w, 40);
  if (masked) e->setEchoMode(QLineEdit::Password);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

}  // namespace

TF_sys_pwd::TF_sys_pwd(const WindowContext& ctx, QWidget* parent) : FormBase(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("TF_sys_pwd"));
  setTitle(QStringLiteral("管理员密码和密保修改"));
  setWindowTitle(QStringLiteral("管理员密码和密保邮箱修改"));
  setMinimiseVisible(false);
  resize(861, 532);
  QWidget* b = body();

  group_yanzheng = new QGroupBox(QStringLiteral("密码验证"), b);
  group_yanzheng->setObjectName(QStringLiteral("group_yanzheng"));
  group_yanzheng->setGeometry(30, 20, 800, 140);
  Caption(group_yanzheng, QStringLiteral("请输入密码："), 10, 60, 170);
  edt_sys_pwdold = Edit(group_yanzheng, "edt_sys_pwdold", 190, 60, 400, true, 30);
  btn_ok2 = DialogButton(group_yanzheng, "btn_ok2", QStringLiteral("确定"), {615, 58, 150, 44});

  // This group covers the same area as group_yanzheng; FormShow and btn_ok2Click keep only one of
  // the two visible.
  group_edit = new QGroupBox(QStringLiteral("密码和密保信息修改"), b);
  group_edit->setObjectName(QStringLiteral("group_edit"));
  group_edit->setGeometry(30, 12, 800, 462);
  // Column positions shared by the password row and the question rows: caption x and width, then
  // edit x and width, for the left side (l, e) and the right side (r, re).
  const int lx = 5, lw = 180, ex = 190, ew = 195, rx = 390, rw = 150, rex = 545, rew = 240;
  Caption(group_edit, QStringLiteral("设置新密码："), lx, 45, lw);
  edt_sys_pwd1 = Edit(group_edit, "edt_sys_pwd1", ex, 45, ew, true, 30);
  Caption(group_edit, QStringLiteral("确认密码："), rx, 45, rw);
  edt_sys_pwd2 = Edit(group_edit, "edt_sys_pwd2", rex, 45, rew, true, 30);
  // Pointers to the member fields, so the loop below can store each new edit in s_wt1, s_wt2,
  // s_wt3 and s_da1, s_da2, s_da3 in turn.
  QLineEdit** wt[] = {&s_wt1, &s_wt2, &s_wt3};
  QLineEdit** da[] = {&s_da1, &s_da2, &s_da3};
  const char* wtNames[] = {"s_wt1", "s_wt2", "s_wt3"};
  const char* daNames[] = {"s_da1", "s_da2", "s_da3"};
  for (int i = 0; i < 3; ++i) {
    // The rows are 60 pixels apart, at y 105, 165 and 225, below the new-password row at 45.
    const int y = 105 + i * 60;
    Caption(group_edit, QStringLiteral("密码问题%1：").arg(i + 1), lx, y, lw);
    *wt[i] = Edit(group_edit, wtNames[i], ex, y, ew, false);
    Caption(group_edit, QStringLiteral("答案%1：").arg(i + 1), rx, y, rw);
    *da[i] = Edit(group_edit, daNames[i], rex, y, rew, false);
  }
  btn_ok1 = DialogButton(group_edit, "btn_ok1", QStringLiteral("保存修改"), {320, 295, 160, 50});
  lab_note = new QLabel(QStringLiteral("注：密码问题和答案建议设置，以免忘记密码时可以通过答案重置密码"), group_edit);
  lab_note->setObjectName(QStringLiteral("Label9"));
  lab_note->setGeometry(20, 365, 760, 80);
  lab_note->setWordWrap(true);
  QPalette pal = lab_note->palette();
  pal.setColor(QPalette::WindowText, QColor(0xCC, 0x33, 0x33));
  lab_note->setPalette(pal);

  connect(btn_ok2, &QPushButton::clicked, this, &TF_sys_pwd::btn_ok2Click);
  connect(edt_sys_pwdold, &QLineEdit::returnPressed, this, &TF_sys_pwd::btn_ok2Click);
  connect(btn_ok1, &QPushButton::clicked, this, &TF_sys_pwd::btn_ok1Click);

  // change_ works on the context's database and settings, and on login::RememberedInSettings for
  // its INI; both clicks return early if it is null.
  change_ = std::make_unique<login::PasswordChange>(ctx.db, ctx.settings, login::RememberedInSettings(ctx.ini));
  FormCreate();
}

TF_sys_pwd::~TF_sys_pwd() = default;

void TF_sys_pwd::FormCreate() { ScaleForm(this, ctx_); }

void TF_sys_pwd::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  // A spontaneous show, such as a restore from minimised, keeps whichever stage and text were on
  // screen; only a program-made show starts over at verification.
  if (!e->spontaneous()) FormShow();
}

void TF_sys_pwd::FormShow() {
  group_yanzheng->show();
  group_edit->hide();
  // The old password is cleared each time, so a reopened window always asks for it again.
  edt_sys_pwdold->clear();
  edt_sys_pwdold->setFocus();
}

void TF_sys_pwd::FocusOn(login::Focus f) {
  switch (f) {
    case login::Focus::OldPassword: edt_sys_pwdold->setFocus(); break;
    case login::Focus::NewPassword1: edt_sys_pwd1->setFocus(); break;
    case login::Focus::NewPassword2: edt_sys_pwd2->setFocus(); break;
    case login::Focus::Question1: s_wt1->setFocus(); break;
    case login::Focus::Answer1: s_da1->setFocus(); break;
    default: break;
  }
}

void TF_sys_pwd::btn_ok2Click() {
  if (!change_) return;
  login::Outcome o;
  try {
    o = change_->VerifyOld(edt_sys_pwdold->text());
  } catch (const std::exception& e) {
    // An exception becomes an error outcome, so it takes the same show-and-focus path as a wrong
    // password, and the edit stage stays hidden.
    o = login::Outcome::Error(DbErrorText(e));
  }
  if (!o.ok) {
    login::ShowOutcome(o);
    FocusOn(o.focus);
    return;
  }
  group_yanzheng->hide();
  group_edit->show();
  // Read at indexes 0, 1 and 2, so after a successful VerifyOld questions() must hold at least
  // three entries.
  const auto& q = change_->questions();
  s_wt1->setText(q[0]);
  s_wt2->setText(q[1]);
  s_wt3->setText(q[2]);
  // Stored answers are hashes and are never shown: an empty answer keeps its value.
  for (QLineEdit* e : {s_da1, s_da2, s_da3, edt_sys_pwd1, edt_sys_pwd2}) e->clear();
  edt_sys_pwd1->setFocus();
}

void TF_sys_pwd::btn_ok1Click() {
  if (!change_) return;
  login::PasswordChange::Entry e;
  e.pwd1 = edt_sys_pwd1->text();
  e.pwd2 = edt_sys_pwd2->text();
  e.wt = {s_wt1->text(), s_wt2->text(), s_wt3->text()};
  e.da = {s_da1->text(), s_da2->text(), s_da3->text()};
  login::Outcome o;
  try {
    o = change_->Store(e);
  } catch (const std::exception& ex) {
    // Unlike the verify step, which shows the database text alone, a failed store puts
    // login::kMsgOperationFailed in front of it.
    o = login::Outcome::Error(QString::fromUtf8(login::kMsgOperationFailed) + DbErrorText(ex));
  }
  // Shown on success too, so the user sees the store's confirmation before the window closes.
  login::ShowOutcome(o);
  if (!o.ok) {
    FocusOn(o.focus);
    return;
  }
  // All nine fields are cleared before accept, so typed passwords and answers do not stay in the
  // widgets after the window closes.
  for (QLineEdit* w : {edt_sys_pwdold, edt_sys_pwd1, edt_sys_pwd2, s_wt1, s_da1, s_wt2, s_da2, s_wt3, s_da3})
    w->clear();
  accept();
}

void ShowPasswordChange(const WindowContext& ctx, QWidget* parent) {
  try {
    // The dialog lives on the stack and is destroyed when exec returns. An exception thrown while
    // building or running it becomes an error message instead of reaching the caller.
    TF_sys_pwd dlg(ctx, parent);
    dlg.exec();
  } catch (const std::exception& e) {
    prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
  }
}
