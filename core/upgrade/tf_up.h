#pragma once
// The window "软件升级": online upgrade through the updater or a local package.
#include <memory>

#include "core/ui/form_base.h"
#include "core/upgrade/upgrade_logic.h"

class QPlainTextEdit;
class QPushButton;
struct WindowContext;

class TF_up : public FormBase {
  Q_OBJECT
 public:
  // The program's window: the running program file and real processes.
  explicit TF_up(const WindowContext& ctx, QWidget* parent = nullptr);
  // For tests: the program file, the process operations and the publisher's key
  // handed in.
  TF_up(const WindowContext& ctx, const QString& programPath, upgrade::ProcessOps ops,
        const platform::PublicKey& publisher, QWidget* parent = nullptr);
  ~TF_up() override;

  QPlainTextEdit* meo_msg = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_bendi = nullptr;

 public slots:
  void btn_bendiClick();
  void btn_saveClick();

 private:
  void FormCreate(const WindowContext& ctx);

  std::unique_ptr<upgrade::UpgradeLogic> logic_;
};

// The main window's "软件升级": from the fourth opening in a run the online button
// reads "立即强制升级修复". Modal, freed on closing.
void ShowUpgradeWindow(const WindowContext& ctx, int upgradeClicks, QWidget* parent = nullptr);
