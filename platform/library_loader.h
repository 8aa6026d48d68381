#pragma once
#include <QString>
#include <memory>

class QLibrary;

namespace platform {

// A shared library loaded for one use from an absolute path; never looked up along a
// library search path, so a file placed elsewhere cannot stand in for it. The code
// stays mapped after Unload (Qt may still hold pointers into it, such as meta-objects
// or queued events), but the handle is given back.
class LoadedLibrary {
 public:
  // Loads at once; IsLoaded and ErrorString tell how it went. A relative path or a
  // path that is not a regular file is refused without trying.
  explicit LoadedLibrary(const QString& absolutePath);
  ~LoadedLibrary();  // unloads
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool IsLoaded() const;
  const QString& ErrorString() const { return error_; }
  // Address of an exported symbol, or nullptr.
  void* Resolve(const char* symbol) const;
  void Unload();

 private:
  std::unique_ptr<QLibrary> lib_;
  QString error_;
};

}  // namespace platform
