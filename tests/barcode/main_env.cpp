// Fonts and painting need a GUI application; one for the whole test program.
#include <QGuiApplication>

#include "app_support.h"

namespace {
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new testsupport::AppEnvironment<QGuiApplication>("barcode_tests"));
}  // namespace
