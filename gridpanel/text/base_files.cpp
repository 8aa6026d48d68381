#include "gridpanel/text/base_files.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace gridpanel {

QString FileInBase(const QString& baseDir, const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty() || n.contains(QLatin1Char('\\')) || n.contains(QLatin1Char(':')) || QDir::isAbsolutePath(n))
    return {};
  const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  for (const QString& p : parts)
    if (p == QLatin1String("..") || p == QLatin1String(".")) return {};
  return QDir(baseDir).filePath(parts.join(QLatin1Char('/')));
}

namespace {
std::function<void(const QString&)>& Opener() {
  static std::function<void(const QString&)> opener;
  return opener;
}
}  // namespace

bool IsOpenableLink(const QString& target) {
  const QUrl url(target.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool OpenLink(const QString& target) {
  if (!IsOpenableLink(target)) return false;
  if (Opener()) {
    Opener()(target.trimmed());
    return true;
  }
  return QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
}

}  // namespace gridpanel

void gridpanel_detail::SetLinkOpenerForTests(std::function<void(const QString&)> opener) {
  gridpanel::Opener() = std::move(opener);
}
