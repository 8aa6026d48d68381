#include "updater/core/publisher_key.h"

namespace kestrup {

PublicKey PublisherKey() {
  // The build checks the setting's form, so this cannot come back empty.
  static const PublicKey key = ParsePublicKey(QStringLiteral(KESTRUP_PUBLISHER_KEY_HEX)).value();
  return key;
}

}  // namespace kestrup
