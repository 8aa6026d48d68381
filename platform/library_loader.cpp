/*
 * Wraps one QLibrary loaded from a checked absolute path; the constructor records any refusal or
 * load failure in error_, and Resolve and Unload act only on a loaded handle.
 */
#include "platform/library_loader.h"

#include <QFileInfo>
#include <QLibrary>

namespace platform {

LoadedLibrary::LoadedLibrary(const QString& absolutePath) {
  const QFileInfo info(absolutePath);
  if (!info.isAbsolute()) {
    error_ = QStringLiteral("not an absolute path: ") + absolutePath;
    return;
  }
  if (!info.isFile()) {
    error_ = QStringLiteral("no such file: ") + absolutePath;
    return;
  }
  lib_ = std::make_unique<QLibrary>(info.absoluteFilePath());
  // PreventUnloadHint keeps the code mapped after unload(), so pointers Qt still holds into it
  // stay valid.
  lib_->setLoadHints(QLibrary::PreventUnloadHint);
  if (!lib_->load()) {
    error_ = lib_->errorString();
    lib_.reset();
  }
}

LoadedLibrary::~LoadedLibrary() { Unload(); }

bool LoadedLibrary::IsLoaded() const { return lib_ && lib_->isLoaded(); }

void* LoadedLibrary::Resolve(const char* symbol) const {
  if (!IsLoaded()) return nullptr;
  return reinterpret_cast<void*>(lib_->resolve(symbol));
}

void LoadedLibrary::Unload() {
  if (lib_) {
    lib_->unload();
    lib_.reset();
  }
}

}  // namespace platform
