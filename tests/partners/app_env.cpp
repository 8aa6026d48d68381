// Widgets need an application object; one for the whole test program.
#include "app_support.h"

namespace {
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new testsupport::AppEnvironment("partners_tests"));
}  // namespace
