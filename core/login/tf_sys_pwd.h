#pragma once
#include <memory>

#include "core/login/login_logic.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Changes the administrator password and the security questions, after the current
// password has been confirmed, on the context's connection and settings.
class TF_sys_pwd : public FormBase {
  Q_OBJECT
 public:
  explicit TF_sys_pwd(const WindowContext& ctx, QWidget* parent = nullptr);
  ~TF_sys_pwd() override;

  QGroupBox* group_yanzheng = nullptr;
  QLineEdit* edt_sys_pwdold = nullptr;
  QPushButton* btn_ok2 = nullptr;

  QGroupBox* group_edit = nullptr;
  QLineEdit* edt_sys_pwd1 = nullptr;
  QLineEdit* edt_sys_pwd2 = nullptr;
  QLineEdit* s_wt1 = nullptr;
  QLineEdit* s_da1 = nullptr;
  QLineEdit* s_wt2 = nullptr;
  QLineEdit* s_da2 = nullptr;
  QLineEdit* s_wt3 = nullptr;
  QLineEdit* s_da3 = nullptr;
  QPushButton* btn_ok1 = nullptr;
  QLabel* lab_note = nullptr;

  void FormCreate();
  void FormShow();

 public slots:
  void btn_ok2Click();
  void btn_ok1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FocusOn(login::Focus f);
  std::unique_ptr<login::PasswordChange> change_;
  WindowContext ctx_;
};

// Opens the password change window modally over parent (the main window's
// "管理员密码修改").
void ShowPasswordChange(const WindowContext& ctx, QWidget* parent = nullptr);
