#pragma once
#include <QString>
#include <functional>

class QApplication;
class QCoreApplication;
class QWidget;

// The windows that the start-up creates; later parts of the program register theirs.
struct StartupWindows {
  // Creates the main window (its creation handler runs before the login).
  std::function<QWidget*()> createMain;
  // Shows the login modally; true when it ended with OK.
  std::function<bool()> showLogin;
};
StartupWindows& startupWindows();

// Maps the Windows font names that settings and templates carry to installed fonts,
// keeping the stored names unchanged.
void InstallFontSubstitutions();

// Installs the toolkit's own Chinese texts (buttons of message boxes, file dialogs,
// calendars). False when the translation file is not installed.
bool LoadToolkitTranslations(QCoreApplication& app);

// Where start-up finds its files: the program's own are "mysys.dll" in the current
// directory and the settings beside the program file.
struct StartupFiles {
  QString database = QStringLiteral("mysys.dll");
  QString settingsDir;  // empty: the program folder
};

// Start-up in its fixed order; returns the process exit code.
int RunTarvex(QApplication& app, const StartupFiles& files = {});
