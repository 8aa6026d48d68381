#pragma once
// The windows of every part of the program, handed to the main window and the
// start-up: what the main window and the pages open by class name.
void RegisterProgramWindows();
