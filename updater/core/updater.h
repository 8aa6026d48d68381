#pragma once
// The updater's download button: where to fetch from, the download, the size and
// signature checks and the swap, with every message the user sees.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "updater/core/downloader.h"
#include "platform/signed_package.h"
#include "updater/core/update_params.h"

namespace kestrup {

namespace msg {
inline const QString kStartFromProgram = QStringLiteral("请从软件中启动升级程序");
inline const QString kDownloading = QStringLiteral("正在下载升级文件...");
inline const QString kNetworkFault = QStringLiteral("网络异常，请稍后再试");
inline const QString kConnectionError = QStringLiteral("网络连接错误，请稍后再试");
inline const QString kShortDownload = QStringLiteral("网络开小差了，数据下载异常，请重新下载升级");
inline const QString kUpgraded = QStringLiteral("升级成功");
inline const QString kBadSignature = QStringLiteral("下载的升级文件未通过签名校验，已删除，原程序未改动");
inline const QString kBadSignatureKept = QStringLiteral("下载的升级文件未通过签名校验，原程序未改动");
inline const QString kSwapFailed = QStringLiteral("升级失败，原程序未改动：");
inline const QString kReady = QStringLiteral("就绪...");
inline const QString kDownloadFailed = QStringLiteral("下载失败：");
inline const QString kBadName = QStringLiteral("要升级的程序文件名含有无法识别的字符，无法升级，原程序未改动");
// The first box of a failed download, with its cause (a refused redirect, a loop, no
// such server) on a line of its own.
QString NetworkFaultWith(const QString& cause);
}  // namespace msg

// A download smaller than this is taken for a broken transfer.
inline constexpr qint64 kMinPackageSize = 60000;

enum class UpdateOutcome { NotStarted, TransferError, ShortDownload, BadSignature, SwapFailed, Upgraded };

class Updater : public QObject {
  Q_OBJECT
 public:
  using Say = std::function<void(const QString& text)>;

  // appDir: the updater's own folder, which holds the program file and the settings
  // file; args: the command line without the program name; say shows a message.
  Updater(const QString& appDir, const QStringList& args, const platform::PublicKey& publisher, Say say,
          QObject* parent = nullptr);

  void setLimits(const Downloader::Limits& limits) { downloader_->setLimits(limits); }
  const UpdateParams& params() const { return params_; }
  bool busy() const { return busy_; }

  // Starts the download; false (and the message) when there is nothing to download
  // from. finished() follows a true result once the download is dealt with.
  bool Start();

  QString DownloadPath(const QString& name) const;  // the ".tmy" file
  QString ProgramPath(const QString& name) const;   // the file it replaces

 signals:
  void statusText(const QString& text);
  void progress(qint64 received, qint64 total);
  void busyChanged(bool busy);
  void finished(kestrup::UpdateOutcome outcome);

 private:
  void OnDownloaded(bool ok, const QString& error);
  UpdateOutcome Install();
  void SetBusy(bool busy);

  QString appDir_;
  UpdateParams params_;
  UpdateParams target_;
  platform::PublicKey publisher_;
  Say say_;
  Downloader* downloader_ = nullptr;
  bool busy_ = false;
};

}  // namespace kestrup
