/*
 * Builds the administrator-password reset window and drives it through a login::PasswordRecovery
 * made on the context's database and login::RememberedInSettings on its INI. Each show that the
 * program asks for reloads the security questions into Com_wenti. 确定, or Enter in the new
 * password, first checks the answer to the chosen question, and only when that passes asks the
 * recovery object to reset the password. A failed step shows its outcome and moves focus to the
 * field the outcome names, and a success closes the window with accept. Exceptions from loading,
 * checking or resetting end in an error message instead of leaving the slot.
 */
#include "core/login/tf_sys_lostx.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/login/login_ui.h"
#include "prompt/prompt.h"
#include "core/ui/context_scale.h"
#include "core/ui/window_context.h"

TF_sys_lostx::TF_sys_lostx(const WindowContext& ctx, QWidget* parent) : FormBase(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("TF_sys_lostx"));
  setTitle(QStringLiteral("管理密码重置"));
  setWindowTitle(QStringLiteral("找回管理员密码"));
  setMinimiseVisible(false);
  resize(861, 547);

  QWidget* b = body();
  group_note = new QGroupBox(QStringLiteral("说明"), b);
  group_note->setObjectName(QStringLiteral("GroupBox1"));
  group_note->setGeometry(30, 16, 800, 120);
  lab_note = new QLabel(
      QStringLiteral("回答任意一个已设置的密保问题，即可重新设置管理密码。\n重置成功后请回到登录窗口，用新密码登录。"),
      group_note);
  lab_note->setObjectName(QStringLiteral("Label1"));
  lab_note->setGeometry(20, 36, 760, 72);
  lab_note->setWordWrap(true);

  lab_wenti = new QLabel(QStringLiteral("请选择密码提示问题："), b);
  lab_wenti->setObjectName(QStringLiteral("Label2"));
  lab_wenti->setGeometry(60, 150, 400, 36);
  Com_wenti = new QComboBox(b);
  Com_wenti->setObjectName(QStringLiteral("Com_wenti"));
  Com_wenti->setEditable(false);
  Com_wenti->setGeometry(60, 190, 740, 44);
  edt_daan = new QLineEdit(b);
  edt_daan->setObjectName(QStringLiteral("edt_daan"));
  edt_daan->setPlaceholderText(QStringLiteral("请输入密码提示答案"));
  edt_daan->setMaxLength(60);
  edt_daan->setGeometry(60, 250, 740, 44);

  lab_pwd = new QLabel(QStringLiteral("请输入新密码："), b);
  lab_pwd->setObjectName(QStringLiteral("Label3"));
  lab_pwd->setGeometry(60, 315, 400, 36);
  s_pwd = new QLineEdit(b);
  s_pwd->setObjectName(QStringLiteral("s_pwd"));
  s_pwd->setEchoMode(QLineEdit::Password);
  s_pwd->setMaxLength(20);
  s_pwd->setGeometry(60, 355, 740, 44);

  btn_ok1 = new QPushButton(QStringLiteral("确定"), b);
  btn_ok1->setObjectName(QStringLiteral("btn_ok1"));
  btn_ok1->setGeometry(330, 425, 200, 54);
  btn_ok1->setAutoDefault(false);
  btn_ok1->setCursor(Qt::PointingHandCursor);
  connect(btn_ok1, &QPushButton::clicked, this, &TF_sys_lostx::btn_ok1Click);
  // Enter in the new password is 确定, as in the password check of the change window.
  connect(s_pwd, &QLineEdit::returnPressed, this, &TF_sys_lostx::btn_ok1Click);

  // The recovery object exists before FormCreate runs, but no question is read here; the list is
  // filled in showEvent.
  recovery_ = std::make_unique<login::PasswordRecovery>(ctx.db, login::RememberedInSettings(ctx.ini));
  FormCreate();
}

TF_sys_lostx::~TF_sys_lostx() = default;

void TF_sys_lostx::FormCreate() {
  ScaleForm(this, ctx_);
  // The explanation is set a little smaller than the rest of the window.
  const int height = FontPixelHeight(group_note);
  // The guard keeps the reduced height at 3 pixels or more, so a font of 4 pixels or less keeps
  // its scaled size; for example, 16 becomes 14.
  if (height > 4) {
    SetFontHeight(group_note, height - 2);
    SetFontHeight(lab_note, height - 2);
  }
}

void TF_sys_lostx::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  // A spontaneous show, such as the window system restoring the window, keeps the chosen question
  // and the typed answer; only a program-made show reloads the list.
  if (!e->spontaneous()) LoadSecurityQuestions();
}

void TF_sys_lostx::LoadSecurityQuestions() {
  // Cleared first, so a reload never doubles the entries and a load that throws leaves the list
  // empty.
  Com_wenti->clear();
  if (!recovery_) return;
  try {
    Com_wenti->addItems(recovery_->LoadSecurityQuestions());
  } catch (const std::exception& e) {
    prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
  }
  // Selects the first question when any were loaded; on an empty list, -1 leaves nothing selected.
  Com_wenti->setCurrentIndex(Com_wenti->count() > 0 ? 0 : -1);
}

void TF_sys_lostx::FocusOn(login::Focus f) {
  switch (f) {
    case login::Focus::QuestionList: Com_wenti->setFocus(); break;
    case login::Focus::Answer: edt_daan->setFocus(); break;
    case login::Focus::Password: s_pwd->setFocus(); break;
    default: break;
  }
}

bool TF_sys_lostx::CheckSecurityAnswer() {
  if (!recovery_) return false;
  // With no selection the question is passed as an empty string, and the recovery object decides
  // what that means.
  const QString selected = Com_wenti->currentIndex() >= 0 ? Com_wenti->currentText() : QString();
  const login::Outcome o = recovery_->CheckSecurityAnswer(selected, edt_daan->text());
  // Only a failure is shown here. A success stays silent, so the reset's outcome is the one
  // message the user sees.
  if (!o.ok) {
    login::ShowOutcome(o);
    FocusOn(o.focus);
  }
  return o.ok;
}

void TF_sys_lostx::ResetAdminPassword() {
  // btn_ok1Click calls this only after CheckSecurityAnswer has passed, and that check has already
  // returned false when recovery_ is null; this method does not test recovery_ itself.
  const login::Outcome o = recovery_->ResetAdminPassword(s_pwd->text());
  // The outcome is shown in both cases, so a success also gets its message before the window
  // closes.
  login::ShowOutcome(o);
  if (o.ok)
    accept();
  else
    FocusOn(o.focus);
}

void TF_sys_lostx::btn_ok1Click() {
  try {
    // One try covers both steps, so an exception from the check or from the reset shows the same
    // error and leaves the window open.
    if (CheckSecurityAnswer()) ResetAdminPassword();
  } catch (const std::exception& e) {
    prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
  }
}
