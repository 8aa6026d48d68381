#include "core/login/login_logic.h"

#include <QStringDecoder>
#include <sqlite3.h>

#include "common/json_guard.h"
#include "core/data/db_check.h"
#include "core/helpers/helpers.h"
#include "core/settings/delivered_settings.h"
#include "core/security/secret_hash.h"

namespace login {

namespace {

const QString kSection = QStringLiteral("login");

// The settings texts of the row the login loads, with the names the user knows them by.
struct StoredText {
  const char* column;
  const char* name;
  std::optional<ojson> Tsysmain::*target;
  bool (*shapeOk)(const ojson&);
  // A template may be left empty (no template yet); fields the lists cannot do without.
  bool emptyIsAbsent;
};
constexpr StoredText kStoredTexts[] = {
    {"s_setjson", "字段配置", &Tsysmain::setjson, &FieldConfigShapeOk, false},
    {"s_mobck", "出库单打印模板", &Tsysmain::mobck, &TemplateShapeOk, true},
    {"s_mobrk", "入库单打印模板", &Tsysmain::mobrk, &TemplateShapeOk, true},
};

// A text that does not parse (cut short, nested too deep, not JSON) or holds something
// else than the setting (a number, a list without fields) is replaced for this run by
// what a fresh database holds: the login must never depend on it, or a damaged template
// would shut the user out of the very designer that replaces it, and a damaged field
// configuration would leave every list without columns. damaged learns that it was so;
// the stored text itself is left for the next save of that setting to replace.
std::optional<ojson> ParseStored(const StoredText& t, const QString& text, bool* damaged) {
  *damaged = false;
  if (text.trimmed().isEmpty() && t.emptyIsAbsent) return std::nullopt;
  try {
    if (!text.trimmed().isEmpty()) {
      ojson parsed = common::ParseGuardedJson(text.toStdString());
      if (t.shapeOk(parsed)) return parsed;
    }
  } catch (const std::exception&) {
  }
  *damaged = true;
  return DeliveredSettings(t.column);
}

// The switch is written as 0/1 by this program; older files may hold a text.
bool Flag(SQLite::Statement& q, const char* column) {
  const SQLite::Column c = q.getColumn(column);
  if (c.isNull()) return false;
  if (c.isInteger() || c.isFloat()) return c.getDouble() != 0;
  const QString s = QString::fromStdString(c.getString()).trimmed();
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const double v = s.toDouble(&ok);
  return ok && v != 0;
}

// A password or answer still stored as typed gets its hash once it has been matched.
// A failure here is not the user's business: the value simply stays for next time.
void RehashIfTyped(Db& db, const char* column, const QString& stored, const QString& typed) {
  if (stored.isEmpty() || secret_hash::IsHash(stored)) return;
  try {
    SQLite::Statement up(db.raw(), std::string("UPDATE jy_sys SET ") + column + " = :v WHERE s_id = 1");
    up.bind(":v", secret_hash::Hash(typed).toStdString());
    up.exec();
  } catch (const std::exception&) {
  }
}

}  // namespace

QString ProtectRemembered(const platform::SecretStore& store, const QString& password) {
  return store.Protect(password.toUtf8());
}

std::optional<QString> ReadRemembered(const platform::SecretStore& store, const QString& stored) {
  const QString s = stored.trimmed();
  if (s.isEmpty()) return std::nullopt;
  if (auto plain = store.Unprotect(s)) return QString::fromUtf8(*plain);
  // The older form: Base64 of the password itself. Anything that does not decode to
  // readable text (e.g. a value protected for another user) is no password.
  const auto decoded = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.isEmpty())
    return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(decoded.decoded);
  if (utf8.hasError()) return std::nullopt;
  for (const QChar ch : text)
    if (ch.category() == QChar::Other_Control) return std::nullopt;
  return text;
}

// ---------------------------------------------------------------------------
void RememberedPassword::Store(bool remember, const QString& password) {
  const QString p = remember ? ProtectRemembered(store_, password) : QString();
  ini_.WriteBool(kSection, QStringLiteral("ispwd"), !p.isEmpty());
  ini_.WriteString(kSection, QStringLiteral("p"), p);
}

void RememberedPassword::Follow(const QString& newPassword) {
  if (ini_.ReadBool(kSection, QStringLiteral("ispwd"), false)) Store(true, newPassword);
}

// ---------------------------------------------------------------------------
LoginService::LoginService(Db& db, Tsysmain& sys, IniFile& ini, const platform::SecretStore& store)
    : db_(db), sys_(sys), ini_(ini), store_(store) {}

LoginService::Remembered LoginService::LoadRemembered() const {
  Remembered r;
  r.ispwd = ini_.ReadBool(kSection, QStringLiteral("ispwd"), false);
  if (r.ispwd) r.password = ReadRemembered(store_, ini_.ReadString(kSection, QStringLiteral("p"))).value_or(QString());
  return r;
}

LoginService::Branding LoginService::LoadBranding() {
  Branding b;
  QString t;
  // All the columns the login needs, not only the two shown: a file that lacks one
  // fails here, when the window opens, and not only at the first password typed.
  SQLite::Statement q(db_.raw(), std::string("SELECT ") + kLoginColumns + " FROM jy_sys WHERE s_id = 1");
  if (q.executeStep()) {
    t = ColumnText(q, "s_t");
    const SQLite::Column wtx = q.getColumn("s_wtx");
    if (!wtx.isNull() && wtx.getBytes() > 0)
      b.picture = QByteArray(static_cast<const char*>(wtx.getBlob()), wtx.getBytes());
  }
  // A title that does not decipher, or deciphers to nothing, gives way to the delivered
  // one: the captions never show the cipher's "0" or broken characters.
  const std::optional<QString> title = DecodeTextStrict(t, sys_.titlekey);
  sys_.title = title && !title->trimmed().isEmpty() ? *title : QString::fromUtf8(kDeliveredTitle);
  b.title = sys_.title;
  return b;
}

Outcome LoginService::Attempt(const QString& typedRaw, bool remember) {
  const QString typed = typedRaw.trimmed();
  if (typed.isEmpty()) return Outcome::Refuse(kMsgEnterPassword, Focus::Password);
  if (typed.size() < kMinPasswordLength) return Outcome::Refuse(kMsgTooShort, Focus::Password);

  QString stored;
  QStringList damaged;
  try {
    SQLite::Statement q(db_.raw(), "SELECT * FROM jy_sys LIMIT 1");
    if (!q.executeStep()) return Outcome::Refuse(kMsgNoSettingsRow);
    // The database settings are loaded whatever the password turns out to be.
    for (const StoredText& t : kStoredTexts) {
      bool bad = false;
      sys_.*t.target = ParseStored(t, ColumnText(q, t.column), &bad);
      if (bad) damaged << QStringLiteral("%1（%2）").arg(QString::fromUtf8(t.name), QLatin1String(t.column));
    }
    sys_.isbackup = Flag(q, "s_isbackup");
    sys_.bakurl = ColumnText(q, "s_bakurl");
    stored = ColumnText(q, "s_pwd");
  } catch (const std::exception& e) {
    if (ReadFailureIsDamage(e))
      return Outcome::Unreadable(QString::fromUtf8(kMsgDbUnreadable) + QLatin1Char('\n') + DbErrorCauseText(e));
    return Outcome::Error(DbErrorText(e));
  }
  if (!secret_hash::Verify(stored, typed)) return Outcome::Refuse(kMsgWrongPassword, Focus::Password);

  RehashIfTyped(db_, "s_pwd", stored, typed);
  sys_.pwd = typed;
  RememberedPassword(ini_, store_).Store(remember, typed);
  return Outcome::Success(DamagedSettingsNotice(damaged));
}

QString DbErrorCauseText(const std::exception& e) { return DbErrorText(e).section(QLatin1Char('\n'), 0, 0); }

bool ReadFailureIsDamage(const std::exception& e) {
  const auto* se = dynamic_cast<const SQLite::Exception*>(&e);
  // Not an engine error: the connection is closed because the file could not be opened.
  if (!se) return QString::fromUtf8(e.what()) == QString::fromUtf8(kMsgDbClosed);
  switch (se->getErrorCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
      return false;
    default:
      return true;
  }
}

QString DamagedSettingsNotice(const QStringList& damaged) {
  if (damaged.isEmpty()) return {};
  return QString::fromUtf8(kMsgDamagedHead) + QLatin1Char('\n') + damaged.join(QLatin1Char('\n')) + QLatin1Char('\n') +
         QString::fromUtf8(kMsgDamagedTail);
}

// ---------------------------------------------------------------------------
PasswordChange::PasswordChange(Db& db, Tsysmain& sys, std::optional<RememberedPassword> remembered)
    : db_(db), sys_(sys), remembered_(std::move(remembered)) {}

Outcome PasswordChange::VerifyOld(const QString& oldRaw) {
  verified_ = false;
  const QString old = oldRaw.trimmed();
  if (old.isEmpty()) return Outcome::Refuse(kMsgEnterOld, Focus::OldPassword);
  try {
    QString stored;
    {
      SQLite::Statement q(db_.raw(), "SELECT s_pwd FROM jy_sys WHERE s_id = 1");
      if (!q.executeStep()) return Outcome::Refuse(kMsgSysDataBad);
      stored = ColumnText(q, "s_pwd");
    }
    if (!secret_hash::Verify(stored, old)) return Outcome::Refuse(kMsgOldWrong, Focus::OldPassword);
    RehashIfTyped(db_, "s_pwd", stored, old);

    SQLite::Statement q(db_.raw(), "SELECT * FROM jy_sys WHERE s_id = 1");
    questions_ = {};
    if (q.executeStep()) questions_ = {ColumnText(q, "s_wt1"), ColumnText(q, "s_wt2"), ColumnText(q, "s_wt3")};
  } catch (const std::exception& e) {
    return Outcome::Error(DbErrorText(e));
  }
  verified_ = true;
  return Outcome::Success();
}

Outcome PasswordChange::Store(const Entry& in) {
  if (!verified_) return Outcome::Refuse(kMsgEnterOld, Focus::OldPassword);
  const QString p1 = in.pwd1.trimmed(), p2 = in.pwd2.trimmed();
  std::array<QString, 3> wt, da;
  for (int i = 0; i < 3; ++i) {
    wt[i] = in.wt[i].trimmed();
    da[i] = in.da[i].trimmed();
  }
  if (p1.isEmpty()) return Outcome::Refuse(kMsgEnterNew, Focus::NewPassword1);
  if (p1.size() < kMinPasswordLength) return Outcome::Refuse(kMsgNewTooShort, Focus::NewPassword1);
  if (p1 != p2) return Outcome::Refuse(kMsgNewDiffer, Focus::NewPassword2);
  if (wt[0].isEmpty()) return Outcome::Refuse(kMsgNeedQuestion, Focus::Question1);

  const QString failed = QString::fromUtf8(kMsgOperationFailed);
  try {
    std::array<QString, 3> storedDa;
    {
      SQLite::Statement q(db_.raw(), "SELECT s_da1, s_da2, s_da3 FROM jy_sys WHERE s_id = 1");
      if (q.executeStep()) storedDa = {ColumnText(q, "s_da1"), ColumnText(q, "s_da2"), ColumnText(q, "s_da3")};
    }
    if (da[0].isEmpty() && storedDa[0].isEmpty()) return Outcome::Refuse(kMsgNeedAnswer, Focus::Answer1);

    std::array<QString, 3> bound;
    for (int i = 0; i < 3; ++i) {
      if (wt[i].isEmpty())
        bound[i].clear();
      else if (!da[i].isEmpty())
        bound[i] = secret_hash::Hash(da[i]);
      else if (!storedDa[i].isEmpty() && !secret_hash::IsHash(storedDa[i]))
        bound[i] = secret_hash::Hash(storedDa[i]);  // a kept answer still stored as typed
      else
        bound[i] = storedDa[i];
    }
    SQLite::Statement up(db_.raw(),
                         "UPDATE jy_sys SET \n"
                         "s_pwd = :pwd,\n"
                         "s_wt1 = :wt1,\n"
                         "s_da1 = :da1,\n"
                         "s_wt2 = :wt2,\n"
                         "s_da2 = :da2,\n"
                         "s_wt3 = :wt3,\n"
                         "s_da3 = :da3\n"
                         "WHERE s_id = 1");
    up.bind(":pwd", secret_hash::Hash(p1).toStdString());
    const char* wtNames[] = {":wt1", ":wt2", ":wt3"};
    const char* daNames[] = {":da1", ":da2", ":da3"};
    for (int i = 0; i < 3; ++i) {
      up.bind(wtNames[i], wt[i].toStdString());
      up.bind(daNames[i], bound[i].toStdString());
    }
    if (up.exec() == 0) throw std::runtime_error(kMsgSysDataBad);
  } catch (const std::exception& e) {
    return Outcome::Error(failed + DbErrorText(e));
  }
  sys_.pwd = p1;
  if (remembered_) remembered_->Follow(p1);
  return Outcome::Success(QString::fromUtf8(kMsgChangeOk));
}

// ---------------------------------------------------------------------------
PasswordRecovery::PasswordRecovery(Db& db, std::optional<RememberedPassword> remembered)
    : db_(db), remembered_(std::move(remembered)) {}

QStringList PasswordRecovery::LoadSecurityQuestions() {
  QStringList out;
  SQLite::Statement q(db_.raw(), "SELECT s_wt1, s_wt2, s_wt3 FROM jy_sys LIMIT 1");
  if (q.executeStep())
    for (const char* c : {"s_wt1", "s_wt2", "s_wt3"}) {
      const QString w = ColumnText(q, c);
      if (!w.trimmed().isEmpty()) out << w;
    }
  return out;
}

Outcome PasswordRecovery::CheckSecurityAnswer(const QString& selected, const QString& answerRaw) {
  answered_ = false;
  if (selected.isEmpty())
    return Outcome::Refuse(LoadSecurityQuestions().isEmpty() ? kMsgNoQuestionSet : kMsgPickQuestion,
                           Focus::QuestionList);
  const QString answer = answerRaw.trimmed();
  if (answer.isEmpty()) return Outcome::Refuse(kMsgEnterAnswer, Focus::Answer);
  try {
    std::array<QString, 3> wt, da;
    {
      SQLite::Statement q(db_.raw(), "SELECT s_wt1, s_wt2, s_wt3, s_da1, s_da2, s_da3 FROM jy_sys LIMIT 1");
      if (!q.executeStep()) return Outcome::Refuse(kMsgNoRow);
      wt = {ColumnText(q, "s_wt1"), ColumnText(q, "s_wt2"), ColumnText(q, "s_wt3")};
      da = {ColumnText(q, "s_da1"), ColumnText(q, "s_da2"), ColumnText(q, "s_da3")};
    }
    const char* daCols[] = {"s_da1", "s_da2", "s_da3"};
    for (int i = 0; i < 3; ++i) {
      // An empty stored answer means the question has none: it never matches.
      if (wt[i] != selected || da[i].isEmpty() || !secret_hash::Verify(da[i], answer)) continue;
      RehashIfTyped(db_, daCols[i], da[i], answer);
      answered_ = true;
      return Outcome::Success();
    }
  } catch (const std::exception& e) {
    return Outcome::Error(DbErrorText(e));
  }
  return Outcome::Refuse(kMsgAnswerWrong, Focus::Answer);
}

Outcome PasswordRecovery::ResetAdminPassword(const QString& newRaw) {
  if (!answered_) return Outcome::Refuse(kMsgAnswerWrong, Focus::Answer);
  const QString p = newRaw.trimmed();
  if (p.isEmpty()) return Outcome::Refuse(kMsgEnterNew, Focus::Password);
  if (p.size() < kMinPasswordLength) return Outcome::Refuse(kMsgResetTooShort, Focus::Password);
  try {
    SQLite::Statement up(db_.raw(), "UPDATE jy_sys SET s_pwd = ?");
    up.bind(1, secret_hash::Hash(p).toStdString());
    up.exec();
  } catch (const std::exception& e) {
    return Outcome::Error(DbErrorText(e));
  }
  answered_ = false;
  if (remembered_) remembered_->Follow(p);
  return Outcome::Success(QString::fromUtf8(kMsgResetOk));
}

}  // namespace login
