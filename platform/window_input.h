#pragma once
// The user's clicks and keys given so far, handled before the program decides
// something that a click may still stop.

namespace platform {

// Runs the program's events, the user's input included, until the window system has
// handed over and the program has handled every input it held when this was called:
// a click that reached the X server before the call has reached its widget when this
// returns. Waits at most timeoutMs for the window system. Elsewhere (no X server, as
// on the offscreen platform) one pass of the events after Qt's own sync.
void SettleInput(int timeoutMs = 2000);

}  // namespace platform
