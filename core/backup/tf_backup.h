#pragma once
// The backup window "数据库备份还原" and the close button's automatic backup.
#include <memory>

#include "core/backup/backup_logic.h"
#include "core/ui/form_base.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
struct WindowContext;

class TF_backup : public FormBase, public backup::View {
  Q_OBJECT
 public:
  // The program's window: the context's connection and settings, the real files, the
  // clock and the prompt in force.
  explicit TF_backup(const WindowContext& ctx, QWidget* parent = nullptr);
  // For tests: everything handed in (files must outlive the window).
  TF_backup(QWidget* parent, Db* db, Tsysmain& settings, backup::FileOps& files, backup::Clock clock,
            const QString& dbFile);

  backup::BackupLogic& logic() { return *logic_; }

  QLineEdit* edt_backup_path = nullptr;
  QPushButton* btn_browse_backup = nullptr;
  QPushButton* btn_backup = nullptr;
  QCheckBox* ck_isbackup = nullptr;
  QCheckBox* ck_ok = nullptr;
  QPushButton* btn_restore = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* StatusLabel = nullptr;

  // backup::View
  void SetStatus(const QString& text) override;
  void SetProgress(int value) override;
  void ShowProgress(bool visible) override;
  void SetActionsEnabled(bool enabled) override;
  void SetSwitchQuietly(bool on) override;

 public slots:
  void FormShow();
  void btn_browse_backupClick();
  void ck_isbackupClick(bool checked);
  void btn_backupClick();
  void btn_restoreClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();

  Tsysmain& settings_;
  std::unique_ptr<backup::BackupLogic> logic_;
};

// The close button's backup (main window): with automatic backup off it shows the
// backup window modally and returns true; with it on it copies the database to
// "AutoBackup_<stamp>.db" in the backup folder and returns true, or asks whether to
// close anyway when that fails. False keeps the main window open.
bool AutoBackupOnExit(const WindowContext& ctx);

// The menu item "备份与还原": the backup window, modal, freed on closing.
void ShowBackupWindow(const WindowContext& ctx);
