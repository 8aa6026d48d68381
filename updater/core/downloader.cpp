#include "updater/core/downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrup {

Downloader::Downloader(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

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
  file_.setFileName(target);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const QString why = file_.errorString();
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
}

bool Downloader::StatusOk(QString* error) const {
  const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = code.isValid() ? code.toInt() : 0;
  if (status < 200 || status > 299) {
    *error = QStringLiteral("HTTP %1").arg(status);
    return false;
  }
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > limits_.maxBytes) {
    *error = QStringLiteral("file too large (%1 bytes)").arg(length.toLongLong());
    return false;
  }
  return true;
}

void Downloader::OnReadyRead() {
  if (!reply_) return;
  QString why;
  if (!StatusOk(&why)) return Fail(why);
  // Only what arrived so far is held in memory; the body goes to the file.
  const QByteArray chunk = reply_->readAll();
  if (written_ + chunk.size() > limits_.maxBytes)
    return Fail(QStringLiteral("file too large (over %1 bytes)").arg(limits_.maxBytes));
  if (file_.write(chunk) != chunk.size()) return Fail(file_.errorString());
  written_ += chunk.size();
}

void Downloader::OnFinished() {
  if (!reply_) return;
  if (reply_->error() != QNetworkReply::NoError) return Fail(reply_->errorString());
  OnReadyRead();
  if (!reply_) return;
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() != written_)
    return Fail(QStringLiteral("incomplete transfer (%1 of %2 bytes)").arg(written_).arg(length.toLongLong()));
  reply_->deleteLater();
  reply_ = nullptr;
  if (!file_.flush()) return Fail(file_.errorString());
  file_.close();
  emit finished(true, {});
}

void Downloader::Fail(const QString& error) {
  if (reply_) {
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
  file_.close();
  file_.remove();
  emit finished(false, error);
}

}  // namespace kestrup
