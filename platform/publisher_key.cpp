#include "platform/publisher_key.h"

namespace platform {

// Written when the build is configured (platform/CMakeLists.txt).
extern const char kPublisherKeyHex[];

PublicKey PublisherKey() {
  // The build checks the setting's form, so this cannot come back empty.
  static const PublicKey key = ParsePublicKey(QString::fromLatin1(kPublisherKeyHex)).value();
  return key;
}

}  // namespace platform
