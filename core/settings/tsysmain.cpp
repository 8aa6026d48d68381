#include "core/settings/tsysmain.h"

#include "core/settings/inifile.h"
#include "upgrade_url.h"

void LoadStartSettings(Tsysmain& s, const IniFile& ini) {
  using namespace tarvex_defaults;
  const QString my = QStringLiteral("myset");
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
  s.fontsize = ini.ReadInteger(my, QStringLiteral("fontsize"), 28);
  if (s.fontsize < kMinFontSize || s.fontsize > kMaxFontSize) s.fontsize = 28;
  s.bei = ini.ReadFloat(my, QStringLiteral("bei"), 1.0);
  if (!(s.bei >= kMinBei && s.bei <= kMaxBei)) s.bei = 1.0;
  s.xsort = ini.ReadString(my, QStringLiteral("xsort"), QStringLiteral("asc"));
  s.dateset = ini.ReadInteger(my, QStringLiteral("dateset"), 0);
  s.sort = ini.ReadInteger(my, QStringLiteral("sort"), 0);
  s.font = ini.ReadString(my, QStringLiteral("font"), QStringLiteral("Segoe UI"));
  if (s.font.trimmed().isEmpty()) s.font = QStringLiteral("Segoe UI");

  const QString cipher = QStringLiteral("cipher");
  s.decodekey = ini.ReadString(cipher, QStringLiteral("decodekey"), QString::fromLatin1(kDecodeKey));
  s.encodekey = ini.ReadString(cipher, QStringLiteral("encodekey"), QString::fromLatin1(kEncodeKey));
  s.titlekey = ini.ReadString(cipher, QStringLiteral("titlekey"), QString::fromLatin1(kTitleKey));
}
