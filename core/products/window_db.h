#pragma once
#include <stdexcept>

#include "core/data/db.h"
#include "core/data/tf_data.h"

namespace products {

// The database a product window was given (tests), otherwise the program's own.
inline Db& WindowDb(Db* given) {
  if (given) return *given;
  if (f_data) return f_data->SQLconn;
  throw std::runtime_error("数据库未打开");
}

}  // namespace products
