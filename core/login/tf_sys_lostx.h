/*
 * Declares the password reset window: the widgets it builds, the steps that btn_ok1Click chains
 * (LoadSecurityQuestions when shown, then CheckSecurityAnswer, then ResetAdminPassword), and the
 * recovery object and window context it keeps. FocusOn picks the field to focus after a failed
 * step from the outcome's login::Focus.
 */
#pragma once
#include <memory>

#include "core/login/login_logic.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Resets the administrator password after one security question is answered.
// Works on the context's connection.
class TF_sys_lostx : public FormBase {
  Q_OBJECT
 public:
  explicit TF_sys_lostx(const WindowContext& ctx, QWidget* parent = nullptr);
  ~TF_sys_lostx() override;

  QGroupBox* group_note = nullptr;
  QLabel* lab_note = nullptr;
  QLabel* lab_wenti = nullptr;
  QComboBox* Com_wenti = nullptr;
  QLineEdit* edt_daan = nullptr;
  QLabel* lab_pwd = nullptr;
  QLineEdit* s_pwd = nullptr;
  QPushButton* btn_ok1 = nullptr;

  void FormCreate();
  void LoadSecurityQuestions();
  bool CheckSecurityAnswer();
  void ResetAdminPassword();

 public slots:
  void btn_ok1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FocusOn(login::Focus f);
  std::unique_ptr<login::PasswordRecovery> recovery_;
  WindowContext ctx_;
};
