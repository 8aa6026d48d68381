#include "updater/core/updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrup {

QString msg::NetworkFaultWith(const QString& cause) {
  return cause.isEmpty() ? kNetworkFault : kNetworkFault + QStringLiteral("\n原因：") + cause;
}

Updater::Updater(const QString& appDir, const QStringList& args, const platform::PublicKey& publisher, Say say,
                 QObject* parent)
    : QObject(parent),
      appDir_(appDir),
      params_(ParseCommandLine(args)),
      publisher_(publisher),
      say_(std::move(say)),
      downloader_(new Downloader(this)) {
  connect(downloader_, &Downloader::progress, this, &Updater::progress);
  connect(downloader_, &Downloader::finished, this, &Updater::OnDownloaded);
}

QString Updater::DownloadPath(const QString& name) const { return QDir(appDir_).filePath(name + ".tmy"); }
QString Updater::ProgramPath(const QString& name) const { return QDir(appDir_).filePath(name); }

bool Updater::Start() {
  if (busy_) return false;
  ParamFault fault = ParamFault::None;
  const auto target =
      ResolveUpdateParams(params_, QDir(appDir_).filePath(QString::fromLatin1(kSettingsFile)), &fault);
  if (fault == ParamFault::BadUrl) {
    // The program did start us, with an address no download can use: a network
    // fault to the user, as a failed request would be.
    const QString cause = QStringLiteral("下载地址无效");
    emit statusText(msg::kDownloadFailed + cause);
    say_(msg::NetworkFaultWith(cause));
    say_(msg::kConnectionError);
    return false;
  }
  if (fault == ParamFault::BadName) {
    emit statusText(msg::kBadName);
    say_(msg::kBadName);
    return false;
  }
  if (!target) {
    say_(msg::kStartFromProgram);
    return false;
  }
  target_ = *target;
  emit statusText(msg::kDownloading);
  SetBusy(true);
  downloader_->Start(DownloadUrl(target_.durl), DownloadPath(target_.dname));
  return true;
}

void Updater::OnDownloaded(bool ok, const QString& error) {
  UpdateOutcome outcome = UpdateOutcome::SwapFailed;
  try {
    if (!ok) {
      emit progress(0, 1);
      emit statusText(msg::kDownloadFailed + error);
      say_(msg::NetworkFaultWith(error));
      say_(msg::kConnectionError);
      outcome = UpdateOutcome::TransferError;
    } else if (QFileInfo(DownloadPath(target_.dname)).size() < kMinPackageSize) {
      // The short file stays where it is, for whoever wants to look at it.
      emit statusText(msg::kShortDownload);
      say_(msg::kShortDownload);
      outcome = UpdateOutcome::ShortDownload;
    } else {
      outcome = Install();
    }
  } catch (...) {
    // Nothing may leave the handler; the button comes back for another try.
    emit statusText(msg::kReady);
  }
  SetBusy(false);
  emit finished(outcome);
}

UpdateOutcome Updater::Install() {
  const QString download = DownloadPath(target_.dname);
  const platform::InstallOutcome r = platform::InstallPackage(download, ProgramPath(target_.dname), publisher_);
  // The download goes whatever came of it; a folder that keeps it is named in the
  // message, since it holds a whole program's size.
  const QString left = RemoveDownload(download);
  UpdateOutcome outcome = UpdateOutcome::SwapFailed;
  QString text;
  switch (r.result) {
    case platform::InstallResult::Installed:
      outcome = UpdateOutcome::Upgraded;
      text = msg::kUpgraded;
      break;
    case platform::InstallResult::BadSignature:
      outcome = UpdateOutcome::BadSignature;
      text = left.isEmpty() ? msg::kBadSignature : msg::kBadSignatureKept;
      break;
    case platform::InstallResult::Failed:
      text = msg::kSwapFailed + r.detail;
      break;
  }
  if (!left.isEmpty()) text += QStringLiteral("；") + left;
  emit statusText(text);
  say_(text);
  return outcome;
}

void Updater::SetBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged(busy);
}

}  // namespace kestrup
