#pragma once
#include <QString>

// Source literals are UTF-8; the windows and messages take them through this.
inline QString U(const char* s) { return QString::fromUtf8(s); }
