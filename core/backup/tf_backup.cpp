/*
 * Builds the backup and restore dialog and acts as the View that BackupLogic reports to. Each
 * button and the switch hands its work to the logic, wrapped in Guarded. The window-context
 * constructor wires in the real file operations, the default clock and the database path in the
 * program folder; the second constructor lets tests supply their own. The status and progress
 * setters repaint at once because the logic runs its copies without returning to the event loop.
 * Two free functions show the window modally and run the automatic backup on close.
 */
#include "core/backup/tf_backup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/data/tf_data.h"
#include "core/helpers/u8.h"
#include "core/ui/scaling.h"
#include "prompt/slot_guard.h"
#include "core/ui/window_context.h"

namespace {

// One FileOps without state, shared by every window and the exit check and built on first use.
backup::FileOps& RealFiles() {
  static backup::FileOps files;
  return files;
}

QLabel* NoteLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

// An empty clock, which BackupLogic replaces with the current time.
TF_backup::TF_backup(const WindowContext& ctx, QWidget* parent)
    : TF_backup(parent, &ctx.db, ctx.settings, RealFiles(), {}, backup::GetDatabaseFilePath()) {}

TF_backup::TF_backup(QWidget* parent, Db* db, Tsysmain& settings, backup::FileOps& files, backup::Clock clock,
                     const QString& dbFile)
    : FormBase(parent),
      settings_(settings),
      logic_(std::make_unique<backup::BackupLogic>(db, settings, files, prompt(), std::move(clock), dbFile)) {
  // FormCreate runs before SetView, so the widgets exist when the logic first reports.
  FormCreate();
  logic_->SetView(this);
}

void TF_backup::FormCreate() {
  setObjectName(QStringLiteral("TF_backup"));
  setTitle(U("数据库备份还原"));
  resize(1000, 720);

  auto* root = new QVBoxLayout(body());
  root->setContentsMargins(20, 16, 20, 12);
  root->setSpacing(14);

  auto* gBackup = new QGroupBox(U("数据库备份"), body());
  auto* gb = new QVBoxLayout(gBackup);
  auto* pathRow = new QHBoxLayout();
  pathRow->addWidget(new QLabel(U("自动备份路径："), gBackup));
  edt_backup_path = new QLineEdit(gBackup);
  edt_backup_path->setObjectName(QStringLiteral("edt_backup_path"));
  pathRow->addWidget(edt_backup_path, 1);
  btn_browse_backup = new QPushButton(U("浏览..."), gBackup);
  btn_browse_backup->setObjectName(QStringLiteral("btn_browse_backup"));
  pathRow->addWidget(btn_browse_backup);
  gb->addLayout(pathRow);
  auto* actRow = new QHBoxLayout();
  btn_backup = new QPushButton(U("手动备份数据库"), gBackup);
  btn_backup->setObjectName(QStringLiteral("btn_backup"));
  actRow->addWidget(btn_backup);
  actRow->addSpacing(24);
  ck_isbackup = new QCheckBox(U("开启自动备份"), gBackup);
  ck_isbackup->setObjectName(QStringLiteral("ck_isbackup"));
  actRow->addWidget(ck_isbackup);
  actRow->addStretch(1);
  gb->addLayout(actRow);
  auto* note = NoteLabel(U("***经常备份数据库文件到安全的地方，有利于数据的多重安全保障***"), gBackup);
  QPalette np = note->palette();
  np.setColor(QPalette::WindowText, QColor(0xC0, 0x30, 0x30));
  note->setPalette(np);
  gb->addWidget(note);
  root->addWidget(gBackup);

  auto* gRestore = new QGroupBox(U("数据库还原"), body());
  auto* gr = new QVBoxLayout(gRestore);
  gr->addWidget(NoteLabel(U("1、当发生数据意外删除时，可通过还原最近的数据库备份来恢复数据。"), gRestore));
  gr->addWidget(NoteLabel(U("2、数据库还原操作会完全覆盖当前数据库中的所有数据，将数据库状态恢复到备份文件创建的"
                            "时间点。[如没有备份文件，请不要操作]"),
                          gRestore));
  ck_ok = new QCheckBox(U("我已知晓数据库还原的作用和功能。"), gRestore);
  ck_ok->setObjectName(QStringLiteral("ck_ok"));
  gr->addWidget(ck_ok);
  btn_restore = new QPushButton(U("还原数据备份文件"), gRestore);
  btn_restore->setObjectName(QStringLiteral("btn_restore"));
  auto* restRow = new QHBoxLayout();
  restRow->addWidget(btn_restore);
  restRow->addStretch(1);
  gr->addLayout(restRow);
  root->addWidget(gRestore);

  root->addStretch(1);
  ProgressBar1 = new QProgressBar(body());
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->hide();
  root->addWidget(ProgressBar1);
  StatusLabel = new QLabel(U("准备就绪"), body());
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  root->addWidget(StatusLabel);

  connect(btn_browse_backup, &QPushButton::clicked, this, &TF_backup::btn_browse_backupClick);
  // toggled also fires for setChecked from code, which FormShow relies on; SetSwitchQuietly blocks
  // it instead.
  connect(ck_isbackup, &QCheckBox::toggled, this, &TF_backup::ck_isbackupClick);
  connect(btn_backup, &QPushButton::clicked, this, &TF_backup::btn_backupClick);
  connect(btn_restore, &QPushButton::clicked, this, &TF_backup::btn_restoreClick);

  // Scaling runs after every widget is created, so it reaches them all.
  ScaleSettings scale;
  scale.bei = settings_.bei;
  scale.fontsize = settings_.fontsize;
  scale.font = settings_.font;
  ScaleForm(this, scale, mainform);
}

void TF_backup::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  // Spontaneous show events come from the window system; only a show triggered by the program
  // reloads the settings.
  if (!event->spontaneous()) FormShow();
}

void TF_backup::FormShow() {
  Guarded([this] {
    edt_backup_path->setText(settings_.bakurl);
    // Setting the switch on runs its checks and stores the setting again, so a
    // folder that has gone away is reported as the window opens.
    ck_isbackup->setChecked(settings_.isbackup);
    SetStatus(U("准备就绪"));
    ShowProgress(false);
  });
}

void TF_backup::btn_browse_backupClick() {
  Guarded([this] {
    const QString dir = logic_->BrowseFolder(edt_backup_path->text());
    if (!dir.isEmpty()) edt_backup_path->setText(dir);
  });
}

void TF_backup::ck_isbackupClick(bool checked) {
  Guarded([this, checked] { logic_->SwitchChanged(checked, edt_backup_path->text()); });
}

void TF_backup::btn_backupClick() {
  Guarded([this] { logic_->ManualBackup(); });
}

void TF_backup::btn_restoreClick() {
  Guarded([this] { logic_->Restore(ck_ok->isChecked()); });
}

// repaint draws at once, since the copy that follows blocks the event loop and a queued update
// would appear only when it ends.
void TF_backup::SetStatus(const QString& text) {
  StatusLabel->setText(text);
  StatusLabel->repaint();
}

void TF_backup::SetProgress(int value) {
  ProgressBar1->setValue(value);
  ProgressBar1->repaint();
}

void TF_backup::ShowProgress(bool visible) {
  if (!visible) ProgressBar1->setValue(0);
  ProgressBar1->setVisible(visible);
}

void TF_backup::SetActionsEnabled(bool enabled) {
  btn_backup->setEnabled(enabled);
  btn_restore->setEnabled(enabled);
}

void TF_backup::SetSwitchQuietly(bool on) {
  // The blocker stops toggled, so SwitchChanged does not run for this change.
  const QSignalBlocker block(ck_isbackup);
  ck_isbackup->setChecked(on);
}

void ShowBackupWindow(const WindowContext& ctx) {
  try {
    // Construction and the dialog both run inside the try, so their exceptions become a message
    // instead of reaching the caller.
    TF_backup w(ctx);
    w.exec();
  } catch (const std::exception& e) {
    prompt().Message(QString::fromUtf8(e.what()), U("提示"), Prompt::Icon::Error);
  }
}

bool AutoBackupOnExit(const WindowContext& ctx) {
  try {
    // The logic is built for this call only; the callback shows the backup window when automatic
    // backup is off.
    backup::BackupLogic logic(&ctx.db, ctx.settings, RealFiles(), prompt(), {}, backup::GetDatabaseFilePath());
    return logic.AutoBackupOnExit([&ctx] {
      TF_backup w(ctx);
      w.exec();
    });
  } catch (const std::exception& e) {
    prompt().Failure(U("检查备份设置时发生错误：") + QString::fromUtf8(e.what()));
    // Any exception allows the main window to close.
    return true;
  }
}
