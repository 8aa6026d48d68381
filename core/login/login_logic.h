#pragma once
// The administrator password: login, change and recovery, without any window.
// Windows call these classes and show what they return through prompt().
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/data/db.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "platform/secret_store.h"

namespace login {

// Messages, exactly as the user sees them.
inline constexpr const char* kMsgEnterPassword = "请输入管理密码！";
inline constexpr const char* kMsgTooShort = "密码，太短啦，至少要有3位！";
inline constexpr const char* kMsgNoSettingsRow = "系统配置错误，请联系管理员！";
inline constexpr const char* kMsgWrongPassword = "密码错误，请重新输入！";
// A settings text of the row that does not parse: named between these two lines.
inline constexpr const char* kMsgDamagedHead = "以下设置已损坏，无法读取，本次运行使用其默认设置：";
inline constexpr const char* kMsgDamagedTail = "数据库中的原内容保持不变，直到重新保存该设置。";

inline constexpr const char* kMsgEnterOld = "请输入密码！";
inline constexpr const char* kMsgSysDataBad = "系统数据异常，请联系管理员！";
inline constexpr const char* kMsgOldWrong = "密码错误！";
inline constexpr const char* kMsgEnterNew = "请输入新密码！";
inline constexpr const char* kMsgNewTooShort = "新密码长度不能少于3位！";
inline constexpr const char* kMsgNewDiffer = "两次输入的新密码不一致！";
inline constexpr const char* kMsgNeedQuestion = "至少要输入一个密保问题";
inline constexpr const char* kMsgNeedAnswer = "至少要输入一个密保答案";
inline constexpr const char* kMsgChangeOk = "密码和密保信息修改成功！";
inline constexpr const char* kMsgOperationFailed = "操作失败：";

inline constexpr const char* kMsgPickQuestion = "请选择密保问题！";
// No question was ever set: the recovery cannot help, so it says what can.
inline constexpr const char* kMsgNoQuestionSet =
    "尚未设置密保问题，无法通过密保问题找回管理密码。\n"
    "请联系管理员重置密码，或用备份恢复数据库后，以备份时的管理密码登录。";
inline constexpr const char* kMsgEnterAnswer = "请输入密保答案！";
inline constexpr const char* kMsgNoRow = "系统配置错误！";
inline constexpr const char* kMsgAnswerWrong = "密保答案错误！";
inline constexpr const char* kMsgResetTooShort = "密码太短，至少需要3位！";
inline constexpr const char* kMsgResetOk = "密码重置成功！";

// The password that a fresh database carries, shown as the hint of the login edit.
// The seed tool holds the same value as its default.
inline constexpr const char* kInitialPassword = "726";
inline constexpr int kMinPasswordLength = 3;

// Which edit takes the focus after a refusal.
enum class Focus {
  None,
  Password,      // login edit s_pwd / recovery new password s_pwd
  OldPassword,   // edt_sys_pwdold
  NewPassword1,  // edt_sys_pwd1
  NewPassword2,  // edt_sys_pwd2
  Question1,     // s_wt1
  Answer1,       // s_da1
  QuestionList,  // Com_wenti
  Answer,        // edt_daan
};

// What a step ended with. ok without message: go on silently. A refusal carries the
// message to show and the edit to focus; error marks a database or parser failure,
// shown as an error box, the window staying open.
struct Outcome {
  bool ok = false;
  QString message;
  Focus focus = Focus::None;
  bool error = false;
  // The database could not be read far enough to check the password: the window offers
  // to restore a backup. message then says why.
  bool unreadable = false;

  static Outcome Success(QString msg = {}) { return {true, std::move(msg), Focus::None, false}; }
  static Outcome Refuse(const char* msg, Focus f = Focus::None) {
    return {false, QString::fromUtf8(msg), f, false};
  }
  static Outcome Error(QString msg) { return {false, std::move(msg), Focus::None, true}; }
  static Outcome Unreadable(QString msg) { return {false, std::move(msg), Focus::None, true, true}; }
};

// Said when the database file cannot be read far enough to check the password.
inline constexpr const char* kMsgDbUnreadable = "数据库文件已损坏，无法打开。";
inline constexpr const char* kMsgOfferRestore = "是否现在从备份文件还原数据库？（损坏的文件会改名保留在原文件夹中）";

// Whether a failure to read the settings row means the file cannot serve the login (not a
// database, damaged, tables or columns missing, not open) rather than a passing state
// such as a lock another program holds, for which a restore is no answer.
bool ReadFailureIsDamage(const std::exception& e);
// The first line of DbErrorText: the user's sentence without the engine's words.
QString DbErrorCauseText(const std::exception& e);

// The remembered password in the settings INI ("login"/"p"): protected for this user,
// never the password itself. An older form, the Base64 text of the password, is still
// read; the next successful login writes the protected form over it.
QString ProtectRemembered(const platform::SecretStore& store, const QString& password);
// Empty optional when the text is neither form (another user's value, garbage).
std::optional<QString> ReadRemembered(const platform::SecretStore& store, const QString& stored);

// "记住管理密码" in the settings INI. The remembered value follows every change of
// the password, so the next start never fills in one that no longer logs in.
class RememberedPassword {
 public:
  RememberedPassword(IniFile& ini, platform::SecretStore store) : ini_(ini), store_(std::move(store)) {}
  // remember false, or a value that cannot be protected, clears it.
  void Store(bool remember, const QString& password);
  // After a change or reset: replaces a remembered value, leaves "not remembered" alone.
  void Follow(const QString& newPassword);

 private:
  IniFile& ini_;
  platform::SecretStore store_;
};

class LoginService {
 public:
  LoginService(Db& db, Tsysmain& sys, IniFile& ini, const platform::SecretStore& store);

  struct Remembered {
    bool ispwd = false;
    QString password;
  };
  // What the login window fills in when it is shown; never fails.
  Remembered LoadRemembered() const;

  struct Branding {
    QString title;
    QByteArray picture;  // empty when the row has none
  };
  // Sets sys.title from the settings row; a title that does not decipher reads as the
  // delivered one. Database errors propagate, also for a row that lacks a column the
  // login needs.
  Branding LoadBranding();

  // One press of "软件登录". The settings of the row reach sys before the password is
  // compared, also when it then turns out wrong. A settings text that does not parse or
  // has the wrong shape is replaced for the run by the one a fresh database holds and
  // never refuses the login: the success then carries the notice that names it
  // (DamagedSettingsNotice), for the window to show once. A row that cannot be read
  // because the file is damaged gives Outcome::Unreadable.
  Outcome Attempt(const QString& typed, bool remember);

 private:
  Db& db_;
  Tsysmain& sys_;
  IniFile& ini_;
  const platform::SecretStore& store_;
};

// The one message naming the settings that could not be read ("字段配置（s_setjson）",
// ...); empty when there are none.
QString DamagedSettingsNotice(const QStringList& damaged);

// The password change window: first the current password, then the new values.
class PasswordChange {
 public:
  PasswordChange(Db& db, Tsysmain& sys, std::optional<RememberedPassword> remembered = std::nullopt);

  // On success the stored questions are in questions(); answers are never handed out.
  Outcome VerifyOld(const QString& old);
  const std::array<QString, 3>& questions() const { return questions_; }

  struct Entry {
    QString pwd1, pwd2;
    std::array<QString, 3> wt, da;
  };
  // Only after VerifyOld succeeded. An answer left empty keeps the stored one.
  Outcome Store(const Entry& e);

 private:
  Db& db_;
  Tsysmain& sys_;
  std::optional<RememberedPassword> remembered_;
  bool verified_ = false;
  std::array<QString, 3> questions_;
};

// The recovery window: one security question answered resets the password.
class PasswordRecovery {
 public:
  explicit PasswordRecovery(Db& db, std::optional<RememberedPassword> remembered = std::nullopt);

  // The questions that are set, in the order 1, 2, 3, as stored.
  QStringList LoadSecurityQuestions();
  Outcome CheckSecurityAnswer(const QString& selectedQuestion, const QString& answer);
  // Refused unless the last CheckSecurityAnswer succeeded.
  Outcome ResetAdminPassword(const QString& newPassword);

 private:
  Db& db_;
  std::optional<RememberedPassword> remembered_;
  bool answered_ = false;
};

}  // namespace login
