// What test programs read besides the common headers.
#pragma once

#include "pch.h"

#include <gtest/gtest.h>

#if __has_include(<QTest>)
#include <QTemporaryDir>
#include <QTest>
#endif
