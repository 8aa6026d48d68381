/*
 * Fills the start settings from the myset and cipher sections of the INI file. It first sets
 * fields to fixed values, then reads each key and replaces values that are out of range. It
 * returns empty text when every value could be used; otherwise it returns a message naming the
 * unusable keys, or the unread-file message instead.
 */
#include "core/settings/tsysmain.h"

#include "core/settings/inifile.h"
#include "upgrade_url.h"

namespace {

bool UsableFontName(const QString& name) {
  // A name over the length limit, or one holding a control character, a non-character or the
  // replacement character, is refused.
  if (name.size() > tarvex_defaults::kMaxFontNameChars) return false;
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control || c.isNonCharacter() || c == QChar::ReplacementCharacter) return false;
  return true;
}

}  // namespace

QString LoadStartSettings(Tsysmain& s, const IniFile& ini) {
  using namespace tarvex_defaults;
  const QString my = QStringLiteral("myset");
  QStringList unusable;
  // A key that is missing or left empty is no fault; one that holds an unusable value
  // is named.
  auto bad = [&](const char* key, const char* name) {
    if (!ini.ReadString(my, QString::fromLatin1(key)).trimmed().isEmpty())
      unusable << QStringLiteral("%1（%2）").arg(QString::fromUtf8(name), QLatin1String(key));
  };
  s.upgrading = false;
  s.bei = 1.0;
  s.fjzb = QStringLiteral("sys");
  s.rights.clear();
  s.charset = 134;
  s.fontsize = 26;
  s.font = QStringLiteral("Segoe UI");
  s.upurl = QString::fromLatin1(kBuildUpgradeUrl);  // the build's setting (core/CMakeLists.txt)
  s.picurl.clear();
  s.perpage = ini.ReadString(my, QStringLiteral("perpage"), QStringLiteral("20"));
  // Default 0 fails the range check, so a missing key ends at 28 without being named, because bad
  // only names keys that hold text.
  s.fontsize = ini.ReadInteger(my, QStringLiteral("fontsize"), 0);
  if (s.fontsize < kMinFontSize || s.fontsize > kMaxFontSize) {
    bad("fontsize", "字体大小");
    s.fontsize = 28;
  }
  s.bei = ini.ReadFloat(my, QStringLiteral("bei"), 0);
  if (!(s.bei >= kMinBei && s.bei <= kMaxBei)) {
    bad("bei", "界面缩放比例");
    s.bei = 1.0;
  }
  s.xsort = ini.ReadString(my, QStringLiteral("xsort"), QStringLiteral("asc"));
  s.dateset = ini.ReadInteger(my, QStringLiteral("dateset"), 0);
  s.sort = ini.ReadInteger(my, QStringLiteral("sort"), 0);
  s.font = ini.ReadString(my, QStringLiteral("font")).trimmed();
  if (!UsableFontName(s.font)) {
    bad("font", "字体");
    s.font.clear();
  }
  // An empty or refused font falls back to Segoe UI.
  if (s.font.isEmpty()) s.font = QStringLiteral("Segoe UI");

  const QString cipher = QStringLiteral("cipher");
  s.decodekey = ini.ReadString(cipher, QStringLiteral("decodekey"), QString::fromLatin1(kDecodeKey));
  s.encodekey = ini.ReadString(cipher, QStringLiteral("encodekey"), QString::fromLatin1(kEncodeKey));
  s.titlekey = ini.ReadString(cipher, QStringLiteral("titlekey"), QString::fromLatin1(kTitleKey));

  // When the file was unread, every key read as empty, so nothing was named; the unread message is
  // returned instead.
  if (ini.Unread()) return QString::fromUtf8(kMsgIniUnread);
  if (unusable.isEmpty()) return {};
  return QString::fromUtf8(kMsgIniValuesHead) + QLatin1Char('\n') + unusable.join(QLatin1Char('\n')) +
         QLatin1Char('\n') + QString::fromUtf8(kMsgIniValuesTail);
}
