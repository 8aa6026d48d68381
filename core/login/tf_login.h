#pragma once
#include <memory>

#include <memory>

#include "core/login/login_logic.h"
#include "core/ui/form_base.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ClickLabel;

// The login dialog shown before the main window. Needs the data module (`f_data`,
// `sysmain`, `setini`).
class Tf_login : public FormBase {
  Q_OBJECT
 public:
  // keyFile: where the remembered password's protection key lives; empty means the
  // per-user default.
  explicit Tf_login(QWidget* parent = nullptr, const QString& keyFile = {});
  ~Tf_login() override;

  QLabel* img_2560 = nullptr;
  QLabel* img_3840 = nullptr;
  QLabel* lab_welcome = nullptr;
  QLabel* lab_fsize = nullptr;
  QLabel* lab_pwd = nullptr;
  QLineEdit* s_pwd = nullptr;
  QCheckBox* ck_ispwd = nullptr;
  QPushButton* btn_save = nullptr;
  ClickLabel* lab_wmima = nullptr;
  ClickLabel* Label5 = nullptr;
  ClickLabel* Image_wx = nullptr;
  ClickLabel* Label3 = nullptr;

  void FormCreate();
  void FormShow();
  void LoadBranding();

 public slots:
  void btn_saveClick();
  void lab_wmimaClick();
  void Label3Click();
  void Label5Click();
  void Image_wxClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void OpenRecovery();
  platform::SecretStore store_;
  std::unique_ptr<login::LoginService> service_;
};

// Creates the login dialog, shows it modally and frees it; true when it ended with OK.
bool ShowLogin();
// Hands ShowLogin to the start-up (call once from the program block).
void RegisterLoginWindow();
