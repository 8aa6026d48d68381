#pragma once
#include <QString>
#include <functional>
#include <map>

class QWidget;
struct WindowContext;

// What the main window opens. The windows of the program's other parts register
// themselves here (from the program block), so the main window needs none of
// their headers; a name missing from the table shows an error.
// Pages are built on the main window's context, whose navigator is the main window.
struct MainHooks {
  using PageFactory = std::function<QWidget*(const WindowContext& ctx)>;
  // Page classes by class name: "TF_company", "TF_spbase", "Tf_cklistf", ...
  std::map<QString, PageFactory> pages;
  // Modal windows, on the main window's context.
  std::function<void(const WindowContext& ctx)> showBackup;
  std::function<void(const WindowContext& ctx)> showPasswordChange;
  std::function<void(int upgradeClicks)> showUpgrade;
  std::function<void(const WindowContext& ctx, const QString& module)> showBillEditor;
  // The close button's backup; true when the window may close.
  std::function<bool(const WindowContext& ctx)> autoBackupOnExit;
};

MainHooks& mainHooks();
