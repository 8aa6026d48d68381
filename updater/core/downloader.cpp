#include "updater/core/downloader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

#include "platform/file_size_limit.h"

namespace kestrup {

Downloader::Downloader(QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)), rateCheck_(new QTimer(this)) {
  connect(rateCheck_, &QTimer::timeout, this, &Downloader::CheckRate);
}

QString RemoveDownload(const QString& path) {
  if (QFile::remove(path) || !QFileInfo::exists(path)) return {};
  return QStringLiteral("下载的文件“%1”无法删除，请手动删除").arg(QDir::toNativeSeparators(path));
}

QString NetworkErrorText(QNetworkReply::NetworkError code, const QUrl& url) {
  switch (code) {
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("找不到下载服务器“%1”").arg(url.host());
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("下载服务器拒绝连接");
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("下载服务器中断了连接");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // the transfer time-out ends a reply this way
      return QStringLiteral("网络超时，长时间没有收到数据");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("无法建立安全连接（证书无效）");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return QStringLiteral("网络已断开");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
      return QStringLiteral("无法通过代理服务器连接");
    case QNetworkReply::TooManyRedirectsError:
      return QStringLiteral("下载地址重定向次数过多");
    case QNetworkReply::InsecureRedirectError:
      return QStringLiteral("下载地址被重定向到其他服务器，已拒绝");
    case QNetworkReply::ContentNotFoundError:
      return QStringLiteral("服务器上没有升级文件");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::AuthenticationRequiredError:
      return QStringLiteral("服务器拒绝访问升级文件");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
      return QStringLiteral("下载地址无效");
    default:
      return QStringLiteral("网络错误（代码 %1）").arg(int(code));
  }
}

Downloader::~Downloader() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
  if (file_.isOpen()) {
    file_.close();
    file_.remove();
  }
}

void Downloader::Start(const QUrl& url, const QString& target) {
  written_ = 0;
  // Whatever an earlier download showed, this one has nothing yet.
  emit progress(0, -1);
  file_.setFileName(target);
  // Unbuffered: every write reaches the file where its failure is seen, none is left
  // for a close to write unguarded.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    const QString why = QStringLiteral("无法写入下载文件“%1”").arg(QDir::toNativeSeparators(target));
    QMetaObject::invokeMethod(this, [this, why] { emit finished(false, why); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest req(url);
  req.setRawHeader("Accept", "text/html, */*");
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
  req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
  // A redirect may move the file on its own server, never to another scheme or host.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  req.setMaximumRedirectsAllowed(5);
  req.setTransferTimeout(limits_.transferTimeoutMs);
  reply_ = nam_->get(req);
  // Bounded buffer: what the server sends faster than the file takes waits in the socket.
  reply_->setReadBufferSize(qint64(1) << 20);
  connect(reply_, &QNetworkReply::readyRead, this, &Downloader::OnReadyRead);
  connect(reply_, &QNetworkReply::downloadProgress, this, &Downloader::progress);
  connect(reply_, &QNetworkReply::finished, this, &Downloader::OnFinished);
  started_.start();
  rateCheck_->start(std::clamp(limits_.rateGraceMs / 4, 10, 1000));
}

void Downloader::CheckRate() {
  if (!reply_) return rateCheck_->stop();
  const qint64 ms = started_.elapsed();
  if (ms < limits_.rateGraceMs || written_ * 1000 >= limits_.minBytesPerSecond * ms) return;
  Fail(QStringLiteral("下载速度过慢（%1 秒只收到 %2 字节），已停止").arg(ms / 1000).arg(written_));
}

bool Downloader::StatusOk(QString* error) const {
  const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = code.isValid() ? code.toInt() : 0;
  if (status < 200 || status > 299) {
    *error = status == 404 ? QStringLiteral("服务器上没有升级文件（HTTP 404）")
                           : QStringLiteral("下载服务器返回错误（HTTP %1）").arg(status);
    return false;
  }
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > limits_.maxBytes) {
    *error = QStringLiteral("升级文件过大（%1 字节）").arg(length.toLongLong());
    return false;
  }
  return true;
}

bool Downloader::IsRedirect() const {
  // The statuses the access manager follows.
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool followed = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return followed && reply_->hasRawHeader("Location");
}

void Downloader::OnReadyRead() {
  if (!reply_) return;
  // A redirect's own body is no part of the file; whether it is followed or refused,
  // the reply goes on or ends with its own error.
  if (IsRedirect()) {
    reply_->readAll();
    return;
  }
  QString why;
  if (!StatusOk(&why)) return Fail(why);
  // Only what arrived so far is held in memory; the body goes to the file.
  const QByteArray chunk = reply_->readAll();
  if (written_ + chunk.size() > limits_.maxBytes)
    return Fail(QStringLiteral("升级文件过大（超过 %1 字节）").arg(limits_.maxBytes));
  platform::FileSizeLimitGuard limit;
  if (file_.write(chunk) != chunk.size()) return Fail(WriteFault(limit));
  written_ += chunk.size();
}

void Downloader::OnFinished() {
  if (!reply_) return;
  if (reply_->error() != QNetworkReply::NoError) {
    // A status the server sent says more than the error it leads to; but a redirect
    // that is not followed (to another server or scheme, or round in a loop) carries
    // only the redirect's own status, and the error says why.
    const QNetworkReply::NetworkError error = reply_->error();
    if (IsRedirect()) {
      // A scheme the access manager has no use for (file:) is refused as a protocol.
      const bool elsewhere = error == QNetworkReply::ProtocolUnknownError ||
                             error == QNetworkReply::ProtocolInvalidOperationError;
      return Fail(NetworkErrorText(elsewhere ? QNetworkReply::InsecureRedirectError : error, reply_->url()));
    }
    QString why;
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !StatusOk(&why)) return Fail(why);
    return Fail(NetworkErrorText(error, reply_->url()));
  }
  OnReadyRead();
  if (!reply_) return;
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() != written_)
    return Fail(QStringLiteral("下载不完整（收到 %1 字节，应为 %2 字节）").arg(written_).arg(length.toLongLong()));
  reply_->deleteLater();
  reply_ = nullptr;
  rateCheck_->stop();
  platform::FileSizeLimitGuard limit;
  if (!file_.flush()) return Fail(WriteFault(limit));
  file_.close();
  emit finished(true, {});
}

QString Downloader::WriteFault(platform::FileSizeLimitGuard& limit) const {
  const QString why = limit.LimitReached() ? platform::FileTooLargeText() : QStringLiteral("磁盘已满或没有写入权限");
  return QStringLiteral("无法写入下载文件“%1”（%2）").arg(QDir::toNativeSeparators(file_.fileName()), why);
}

void Downloader::Fail(const QString& error) {
  rateCheck_->stop();
  if (reply_) {
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
  file_.close();
  const QString left = RemoveDownload(file_.fileName());
  emit finished(false, left.isEmpty() ? error : error + QStringLiteral("；") + left);
}

}  // namespace kestrup
