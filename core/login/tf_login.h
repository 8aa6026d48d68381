#pragma once
#include <memory>

#include "core/login/login_logic.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ClickLabel;

// The login dialog shown before the main window, on the context's connection, settings
// and INI (without an INI there is nothing to log in against).
class Tf_login : public FormBase {
  Q_OBJECT
 public:
  // keyFile: where the remembered password's protection key lives; empty means the
  // per-user default.
  explicit Tf_login(const WindowContext& ctx, QWidget* parent = nullptr, const QString& keyFile = {});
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
  // Shown while the database cannot be read: the way to a backup from here.
  ClickLabel* lab_restore = nullptr;

  void FormCreate();
  void FormShow();
  void LoadBranding();
  // Keeps the window inside area (the screen's available area when it is shown): what
  // the screen lacks comes off the picture, the password column keeps its size.
  void PlaceOnScreen(const QRect& area);

 public slots:
  void btn_saveClick();
  void lab_wmimaClick();
  void Label3Click();
  void Label5Click();
  void Image_wxClick();
  void lab_restoreClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void OpenRecovery();
  // The database cannot be read: say so and offer the restore (why: the engine's words).
  void DatabaseUnreadable(const QString& why);
  // Restores a backup over the damaged file; the login then starts over on it.
  bool RestoreBackup();
  QString DatabaseFile() const;
  WindowContext ctx_;
  platform::SecretStore store_;
  std::unique_ptr<login::LoginService> service_;
};

// Creates the login dialog on ctx, shows it modally and frees it; true when it ended
// with OK.
bool ShowLogin(const WindowContext& ctx);
// The start-up's login: the dialog on the program's context.
bool ShowLogin();
// Hands the program's login to the start-up (call once from the program block).
void RegisterLoginWindow();
