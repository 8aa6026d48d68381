#pragma once
#include <QString>

namespace platform {

// Folder of the running program file (not the current directory). Settings files,
// the print library and the updater live there.
QString ProgramDir();

// Base name of the running program file, e.g. "tarvex".
QString ProgramBaseName();

}  // namespace platform
