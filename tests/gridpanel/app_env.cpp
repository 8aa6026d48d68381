/*
 * Registers the gtest global environment named gridpanel_tests during static initialisation.
 */
#include "app_support.h"

namespace {
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new testsupport::AppEnvironment<>("gridpanel_tests"));
}  // namespace
