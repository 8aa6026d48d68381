#pragma once
// What many tests share for text: U("…") for a Chinese literal, and QString values
// printed readably when a check fails.
#include <QString>
#include <ostream>

#include "core/helpers/u8.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
