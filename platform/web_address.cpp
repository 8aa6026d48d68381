/*
 * Both functions share one strict parse that yields an empty QUrl for anything but a valid http or
 * https address with a host.
 */
#include "platform/web_address.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
QUrl ParsedWebAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  // Compared in lower case, so an upper-case scheme also passes.
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  return url;
}
}  // namespace

bool IsWebAddress(const QString& address) { return !ParsedWebAddress(address).isEmpty(); }

bool OpenWebAddress(const QString& address) {
  const QUrl url = ParsedWebAddress(address);
  return !url.isEmpty() && QDesktopServices::openUrl(url);
}

}  // namespace platform
