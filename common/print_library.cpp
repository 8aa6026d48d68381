/*
 * Loads the print library from the program folder, resolves its init entry, calls it once with the
 * call's texts and unloads it. The returned status is what the editors turn into a message for the
 * user.
 */
#include "common/print_library.h"

#include <QDir>

#include "platform/library_loader.h"
#include "platform/program_dir.h"

namespace common {

QString PrintLibraryPath() {
  return QDir(platform::ProgramDir()).absoluteFilePath(QStringLiteral(BREVALD_LIBRARY_FILE));
}

PrintLibraryResult CallPrintLibrary(const PrintLibraryCall& call, const QString& libraryPath) {
  PrintLibraryResult result;
  platform::LoadedLibrary lib(libraryPath);  // unloads on every way out
  if (!lib.IsLoaded()) {
    result.status = PrintLibraryStatus::LoadFailed;
    result.detail = lib.ErrorString();
    return result;
  }
  const auto setInit = reinterpret_cast<TSetInitProc>(lib.Resolve(BREVALD_SETINIT_NAME));
  if (!setInit) {
    result.status = PrintLibraryStatus::EntryMissing;
    result.detail = QStringLiteral("no " BREVALD_SETINIT_NAME " in ") + libraryPath;
    return result;
  }
  // The texts live until the call returns; constData() of an empty array is "".
  const QByteArray mode = call.mode ? call.mode->toLocal8Bit() : QByteArray();
  const bool ok = setInit(0, call.templateJson.constData(), call.masterJson.constData(),
                          call.detailJson.constData(), call.saveProc, call.mode ? mode.constData() : nullptr,
                          call.helpLink.constData());
  // detail stays empty after the call, whatever it returned; only a load failure fills it.
  result.status = ok ? PrintLibraryStatus::Ok : PrintLibraryStatus::CallFailed;
  return result;
}

QString PrintLibraryMessage(const PrintLibraryResult& result, PrintAction action) {
  switch (result.status) {
    case PrintLibraryStatus::LoadFailed:
      // Printing shows one text for both load and entry failures, while design names which of the
      // two failed.
      return action == PrintAction::Print ? QStringLiteral("文件损坏，无法加载打印模块")
                                          : QStringLiteral("无法加载打印DLL: Brevald.dll");
    case PrintLibraryStatus::EntryMissing:
      return action == PrintAction::Print ? QStringLiteral("文件损坏，无法加载打印模块")
                                          : QStringLiteral("无法获取SetInit函数地址");
    case PrintLibraryStatus::Ok:
    case PrintLibraryStatus::CallFailed: break;
  }
  return {};
}

}  // namespace common
