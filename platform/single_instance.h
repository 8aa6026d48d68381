#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// Holds a lock keyed by the program file's base name for the whole run. A second
// start finds the lock taken and must end before it touches anything.
class SingleInstance {
 public:
  explicit SingleInstance(const QString& key);
  ~SingleInstance();
  // True when this process is the only instance (it then holds the lock).
  bool acquire();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace platform
