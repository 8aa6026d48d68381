#pragma once
// Calling the print library from the program: load it from the program folder, call
// its entry point once, unload it again.
#include <QByteArray>
#include <QString>
#include <optional>

#include "common/brevald_api.h"

namespace common {

struct PrintLibraryCall {
  QByteArray templateJson;  // UTF-8 texts; empty is passed as "" (never null)
  QByteArray masterJson;
  QByteArray detailJson;
  TSaveTemplateProc saveProc = nullptr;
  std::optional<QString> mode;  // "ShowPreview", "ShowDesign", "ShowDialog"; none shows nothing
  QByteArray helpLink;
};

enum class PrintLibraryStatus {
  Ok,            // the call ran to its end
  CallFailed,    // the library ended the call with an error and has shown its message
  LoadFailed,    // the library file is missing or cannot be loaded
  EntryMissing,  // the file has no "SetInit"
};

struct PrintLibraryResult {
  PrintLibraryStatus status = PrintLibraryStatus::LoadFailed;
  QString detail;  // the loader's own text on a load failure, for logs
  bool Ok() const { return status == PrintLibraryStatus::Ok; }
};

// libBrevald.so in the program folder.
QString PrintLibraryPath();

// Loads the library at libraryPath (absolute; default the program folder's), calls
// SetInit once and unloads it, whatever the call gave.
PrintLibraryResult CallPrintLibrary(const PrintLibraryCall& call, const QString& libraryPath = PrintLibraryPath());

enum class PrintAction { Print, Design };
// What the editors tell the user about a result: for printing a missing library or
// entry is "文件损坏，无法加载打印模块"; for design "无法加载打印DLL: Brevald.dll" and
// "无法获取SetInit函数地址". Empty when there is nothing to add (the library shows its
// own errors).
QString PrintLibraryMessage(const PrintLibraryResult& result, PrintAction action);

}  // namespace common
