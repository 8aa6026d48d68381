#pragma once
#include <QString>
#include <exception>

// The text a user is shown for a failed database operation: the common causes of a
// failed write in Chinese, SQLite's own text after them; anything else as it is.
QString DbErrorText(const std::exception& e);
