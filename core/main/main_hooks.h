#pragma once
#include <QString>
#include <functional>
#include <map>

class QWidget;

// What the main window opens. The windows of the program's other parts register
// themselves here (from the program block), so the main window needs none of
// their headers and a button whose window is not built yet simply does nothing.
struct MainHooks {
  // Page classes by class name: "TF_company", "TF_spbase", "Tf_cklistf", ...
  std::map<QString, std::function<QWidget*()>> pages;
  // Modal windows.
  std::function<void()> showBackup;
  std::function<void()> showPasswordChange;
  std::function<void(int upgradeClicks)> showUpgrade;
  std::function<void(const QString& module)> showBillEditor;
  // The close button's backup; true when the window may close.
  std::function<bool()> autoBackupOnExit;
};

MainHooks& mainHooks();
