/*
 * The upgrade window. The program constructor hands the running program's path, the real process
 * operations and the publisher key to the test constructor, which builds an UpgradeLogic and then
 * the form. FormCreate lays out a read-only notes box and two centred buttons, wires them to slots
 * that delegate to the logic inside Guarded, and scales the form last. ShowUpgradeWindow runs it
 * modally.
 */
#include "core/upgrade/tf_up.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/context_scale.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "core/ui/window_context.h"
#include "platform/publisher_key.h"

TF_up::TF_up(const WindowContext& ctx, QWidget* parent)
    : TF_up(ctx, QCoreApplication::applicationFilePath(), upgrade::RealProcessOps(), platform::PublisherKey(),
            parent) {}

TF_up::TF_up(const WindowContext& ctx, const QString& programPath, upgrade::ProcessOps ops,
             const platform::PublicKey& publisher, QWidget* parent)
    : FormBase(parent),
      logic_(std::make_unique<upgrade::UpgradeLogic>(ctx.settings, programPath, prompt(), std::move(ops),
                                                     publisher)) {
  // logic_ already exists here, so the slots connected in FormCreate can use it.
  FormCreate(ctx);
}

TF_up::~TF_up() = default;

void TF_up::FormCreate(const WindowContext& ctx) {
  setObjectName(QStringLiteral("TF_up"));
  setTitle(QStringLiteral("软件升级"));
  setMinimiseVisible(false);
  resize(584, 413);

  auto* root = new QVBoxLayout(body());
  root->setContentsMargins(16, 12, 16, 16);
  root->setSpacing(12);
  auto* group = new QGroupBox(QStringLiteral("更新说明"), body());
  auto* gl = new QVBoxLayout(group);
  meo_msg = new QPlainTextEdit(group);
  meo_msg->setObjectName(QStringLiteral("meo_msg"));
  meo_msg->setReadOnly(true);
  meo_msg->setPlainText(QStringLiteral("当前版本：KiravoV2.15\n感谢你的使用"));
  gl->addWidget(meo_msg);
  root->addWidget(group, 1);

  auto* row = new QHBoxLayout();
  row->addStretch(1);
  btn_save = new QPushButton(QStringLiteral("联网升级"), body());
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_save->setMinimumSize(190, 40);
  row->addWidget(btn_save);
  row->addSpacing(24);
  btn_bendi = new QPushButton(QStringLiteral("加载本地升级包"), body());
  btn_bendi->setObjectName(QStringLiteral("btn_bendi"));
  btn_bendi->setMinimumSize(190, 40);
  row->addWidget(btn_bendi);
  row->addStretch(1);
  root->addLayout(row);

  connect(btn_save, &QPushButton::clicked, this, &TF_up::btn_saveClick);
  connect(btn_bendi, &QPushButton::clicked, this, &TF_up::btn_bendiClick);
  // Called last, so every widget and layout built above exists when the form is scaled.
  ScaleForm(this, ctx);
}

void TF_up::btn_bendiClick() {
  Guarded(QStringLiteral("升级过程中发生错误："), [this] { logic_->LocalUpgrade(); });
}

// OnlineUpgrade starts the updater detached and ends the program without waiting for it.
void TF_up::btn_saveClick() {
  Guarded([this] { logic_->OnlineUpgrade(); });
}

void ShowUpgradeWindow(const WindowContext& ctx, int upgradeClicks, QWidget* parent) {
  Guarded([&] {
    // The window lives on the stack, so it is destroyed when exec returns.
    TF_up w(ctx, parent);
    // Only the caption changes: an upgradeClicks of 4 or more still runs the same OnlineUpgrade.
    if (upgradeClicks >= 4) w.btn_save->setText(QStringLiteral("立即强制升级修复"));
    w.exec();
  });
}
