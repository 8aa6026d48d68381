#pragma once
#include "app_support.h"

// Widget tests need one application object for the whole test program.
inline void EnsureApp() { testsupport::EnsureApp("grid_tests"); }
