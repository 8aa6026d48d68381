#pragma once
// One HTTP GET streamed into a file, with a transfer time-out, a size cap and no
// redirect away from the address's own scheme, host and port.
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace platform {
class FileSizeLimitGuard;
}

namespace kestrup {

class Downloader : public QObject {
  Q_OBJECT
 public:
  struct Limits {
    qint64 maxBytes = qint64(512) << 20;
    int transferTimeoutMs = 30000;  // no byte for this long ends the transfer
    // A server that keeps sending a byte now and then never trips the time-out above:
    // after the grace time the whole transfer must have averaged this rate.
    int rateGraceMs = 60000;
    qint64 minBytesPerSecond = 1024;
  };

  explicit Downloader(QObject* parent = nullptr);
  ~Downloader() override;

  void setLimits(const Limits& limits) { limits_ = limits; }
  bool busy() const { return reply_ != nullptr; }

  // Starts the GET of url into target (replaced). Emits finished() once, also when the
  // target cannot be opened. A failed transfer leaves no target file behind; its error
  // says what went wrong in words the user reads.
  void Start(const QUrl& url, const QString& target);

 signals:
  void progress(qint64 received, qint64 total);  // total -1 when unknown
  void finished(bool ok, const QString& error);

 private:
  void OnReadyRead();
  void OnFinished();
  void CheckRate();
  // Why the file took no more, from what the guard of the failed write saw.
  QString WriteFault(platform::FileSizeLimitGuard& limit) const;
  // The reply so far is a redirect the access manager follows or refuses.
  bool IsRedirect() const;
  void Fail(const QString& error);
  bool StatusOk(QString* error) const;

  Limits limits_;
  QNetworkAccessManager* nam_ = nullptr;
  QPointer<QNetworkReply> reply_;
  QFile file_;
  qint64 written_ = 0;
  QElapsedTimer started_;
  QTimer* rateCheck_ = nullptr;
};

// Removes a download that is of no further use. Empty once it is gone; otherwise a
// sentence that names it, so a folder that keeps it (one the user may not write to)
// does not hide megabytes left behind.
QString RemoveDownload(const QString& path);

// A failed transfer in the user's words.
QString NetworkErrorText(QNetworkReply::NetworkError code, const QUrl& url);

}  // namespace kestrup
