#pragma once
// Opening web addresses with the desktop's default handler. Only http and https
// addresses with a host are opened: a link that came from elsewhere must never start
// a program, open a local file or reach another scheme's handler.
#include <QString>

namespace platform {

// True for an http or https address with a host.
bool IsWebAddress(const QString& address);
// Opens the address when IsWebAddress holds; false (and nothing opened) otherwise or
// when the desktop could not open it.
bool OpenWebAddress(const QString& address);

}  // namespace platform
