#pragma once
#include "updater/core/package.h"

namespace kestrup {

// The publisher's key this build trusts (the build setting KESTRUP_PUBLISHER_KEY).
PublicKey PublisherKey();

}  // namespace kestrup
