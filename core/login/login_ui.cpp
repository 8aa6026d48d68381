/*
 * Shows a logic outcome through prompt(), as an error box when it is flagged an error, and builds
 * the remembered-password helper from an optional INI.
 */
#include "core/login/login_ui.h"

#include "prompt/prompt.h"

namespace login {

void ShowOutcome(const Outcome& o) {
  // A success without a message shows nothing.
  if (o.message.isEmpty()) return;
  if (o.error)
    prompt().Message(o.message, QStringLiteral("错误"), Prompt::Icon::Error);
  else
    prompt().Message(o.message);
}

std::optional<RememberedPassword> RememberedInSettings(IniFile* ini) {
  if (!ini) return std::nullopt;
  return RememberedPassword(*ini, platform::SecretStore());
}

}  // namespace login
