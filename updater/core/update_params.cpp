/*
 * Turns the updater's inputs into a download address and a program name: each argument is split at
 * "@", gaps are filled from the INI settings file, and the result passes three checks before a
 * download may start. ResolveUpdateParams is the entry point and calls the checks. DownloadUrl is
 * the one place where the text becomes the QUrl that both the URL check and the fetch use.
 */
#include "updater/core/update_params.h"

#include <QFile>
#include <QUrl>
#include <SimpleIni.h>

namespace kestrup {

bool SplitUpdateParam(const QString& param, QString& url, QString& name) {
  const qsizetype at = param.indexOf(QLatin1Char('@'));
  if (at < 0) {
    url = param;
    name.clear();
    return false;
  }
  url = param.left(at);
  name = param.mid(at + 1);
  return true;
}

UpdateParams ParseCommandLine(const QStringList& args) {
  UpdateParams p;
  for (const QString& a : args) {
    if (a.isEmpty()) continue;
    p = {};
    SplitUpdateParam(a, p.durl, p.dname);
  }
  return p;
}

static void ReadSettings(const QString& path, QString& url, QString& name) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  // The file is small; anything beyond a sane size is not ours.
  const QByteArray text = f.read(64 * 1024);
  CSimpleIniA ini;
  ini.SetUnicode(true);
  if (ini.LoadData(text.constData(), size_t(text.size())) < 0) return;
  // The current values serve as defaults, so a key the file lacks, or data that fails to load,
  // leaves them as they were.
  const std::string u = url.toStdString(), n = name.toStdString();
  url = QString::fromStdString(ini.GetValue("sys", "durl", u.c_str()));
  name = QString::fromStdString(ini.GetValue("sys", "dname", n.c_str()));
}

std::optional<UpdateParams> ResolveUpdateParams(const UpdateParams& fromCommandLine, const QString& settingsPath,
                                                ParamFault* fault) {
  ParamFault local;
  // f starts as Missing, so every return below that sets no other fault reports Missing, the
  // failed plain-base-name check included.
  ParamFault& f = fault ? *fault : local;
  f = ParamFault::Missing;
  UpdateParams p = fromCommandLine;
  if (p.durl.isEmpty() || p.dname.isEmpty()) ReadSettings(settingsPath, p.durl, p.dname);
  // Without a URL on the command line the updater stops, whatever the file holds.
  if (fromCommandLine.durl.isEmpty() || p.durl.isEmpty() || p.dname.isEmpty()) return std::nullopt;
  // The decode check comes first, so a name holding U+FFFD reports BadName. Both name checks come
  // before the URL check, so a bad name outranks a bad URL.
  if (!IsDecodedName(p.dname)) {
    f = ParamFault::BadName;
    return std::nullopt;
  }
  if (!IsPlainBaseName(p.dname)) return std::nullopt;
  if (!IsDownloadUrl(p.durl)) {
    f = ParamFault::BadUrl;
    return std::nullopt;
  }
  f = ParamFault::None;
  return p;
}

QUrl DownloadUrl(const QString& url) { return QUrl(url.trimmed(), QUrl::TolerantMode); }

bool IsPlainBaseName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String(".."))) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

bool IsDecodedName(const QString& name) { return !name.contains(QChar::ReplacementCharacter); }

bool IsDownloadUrl(const QString& url) {
  const QUrl u = DownloadUrl(url);
  if (!u.isValid() || u.host().isEmpty()) return false;
  const QString scheme = u.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace kestrup
