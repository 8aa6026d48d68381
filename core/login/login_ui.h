#pragma once
// What the three password windows share: showing an outcome of the logic.
#include "core/login/login_logic.h"

namespace login {

// Shows the outcome's message, if any: refusals and confirmations as a plain
// message, database and parser failures as an error box.
void ShowOutcome(const Outcome& o);

// The remembered password of the settings INI, for the change and reset windows;
// none without an INI.
std::optional<RememberedPassword> RememberedInSettings(IniFile* ini);

}  // namespace login
