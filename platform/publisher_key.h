#pragma once
#include "platform/signed_package.h"

namespace platform {

// The publisher's key this build trusts (the build setting KESTRUP_PUBLISHER_KEY): the
// updater's downloads and the program's local upgrade packages must be signed with it.
PublicKey PublisherKey();

}  // namespace platform
