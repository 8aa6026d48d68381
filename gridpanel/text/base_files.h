#pragma once
// Internal to the component (not installed; the test hook is not exported).
// Picture files, the background picture and the layout file are named by texts and
// by the layout file; every such name is resolved inside the text-base folder and
// never leaves it.
#include <QString>
#include <functional>

namespace gridpanel {

// base + name when name is a relative path that stays inside base (no "..", no
// root, no drive, no backslash); empty otherwise.
QString FileInBase(const QString& baseDir, const QString& name);

// True for an http or https address with a host.
bool IsOpenableLink(const QString& target);
// Opens an openable address in the default browser; anything else is refused.
bool OpenLink(const QString& target);
}  // namespace gridpanel

namespace gridpanel_detail {
// Why writing the file at path failed, in words the user can act on (a missing
// folder, no permission, a read-only disk, a full disk): from the system's error
// number of the failing call (errno), and where that tells nothing, from what the
// file's folder shows. Never the system's own English text.
QString WriteFailureCause(const QString& path, int systemError);

// Tests see the addresses instead of a browser starting; nullptr restores it.
void SetLinkOpenerForTests(std::function<void(const QString&)> opener);
}  // namespace gridpanel_detail
