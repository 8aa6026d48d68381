/*
 * Edits one partner row in a dialog of fixed line edits named f_com and f_txt1 onward.
 * LayoutFields shows and positions only the edits that the side's field entries make visible. Each
 * show made by the program calls FormShow, which clears the edits for a new record or fills them
 * from PartnerLogic::LoadRecord. FormShow then marks the state unchanged against the snapshot
 * TrackEdits takes. OK saves only the placed edits and closes the dialog only when the save
 * succeeded.
 */
#include "core/partners/tf_company_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <stdexcept>

#include "core/helpers/u8.h"
#include "core/ui/context_scale.h"
#include "prompt/prompt.h"
#include "core/ui/slot_geometry.h"
#include "prompt/slot_guard.h"

namespace {

// Index 0 is f_com and index 3 is f_txt3; IndexOf finds fields by these object names.
QString FieldName(int i) { return i == 0 ? QStringLiteral("f_com") : QStringLiteral("f_txt%1").arg(i); }

}  // namespace

TF_company_edit::TF_company_edit(QWidget* parent, const WindowContext& ctx, const QString& side)
    : FormBase(parent), ctx_(ctx), logic_(std::make_unique<PartnerLogic>(ctx.db, side)) {
  FormCreate();
}

TF_company_edit::~TF_company_edit() = default;

void TF_company_edit::FormCreate() {
  setObjectName(QStringLiteral("TF_company_edit"));
  setTitle(U("编辑公司"));
  resize(861, 654);

  pnl_edit = new QWidget(body());
  pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
  pnl_edit->setGeometry(0, 0, 861, 480);
  for (int i = 0; i < kFieldCount; ++i) {
    const QString name = FieldName(i);
    labels_[i] = new SlotLabel(pnl_edit);
    labels_[i]->setObjectName(QStringLiteral("lbl_") + name);
    edits_[i] = new QLineEdit(pnl_edit);
    edits_[i]->setObjectName(name);
  }
  btn_ok = new QPushButton(U("确定"), body());
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setGeometry(520, 520, 140, 46);
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(U("取消"), body());
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setGeometry(690, 520, 140, 46);
  connect(btn_ok, &QPushButton::clicked, this, &TF_company_edit::btn_okClick);
  connect(btn_cancel, &QPushButton::clicked, this, &TF_company_edit::btn_cancelClick);

  LayoutFields();
  ScaleForm(this, ctx_);
  // The snapshot holds every edit's text in index order, hidden edits included.
  TrackEdits([this] {
    QStringList state;
    for (const QLineEdit* e : edits_) state << e->text();
    return state;
  });
}

void TF_company_edit::LayoutFields() {
  for (int i = 0; i < kFieldCount; ++i) {
    edits_[i]->hide();
    labels_[i]->hide();
    // Everything is hidden and unplaced first, so a field missing from the entries stays out of
    // view and out of the save.
    placed_[i] = false;
  }
  int slot = 0;
  for (const auto& f : PartnerLogic::SideFields(ctx_.settings.setjson, logic_->Module())) {
    const int i = IndexOf(f.name);
    // A name that matches no edit is skipped, and so is a later entry for an edit that is already
    // placed.
    if (i < 0 || placed_[i]) continue;  // bill-only fields (number, date, amount) have no edit here
    // The caption is set even for a hidden entry, so Label() still returns it.
    labels_[i]->setText(f.title);
    const bool visible = i == 0 || f.visible;
    if (!visible) continue;
    // Slots are given in entry order, so the n-th shown field gets slot n-1.
    const FieldSlot g = FieldSlotAt(slot++);
    labels_[i]->setGeometry(g.label);
    edits_[i]->setGeometry(g.edit);
    labels_[i]->show();
    edits_[i]->show();
    placed_[i] = true;
  }
}

int TF_company_edit::IndexOf(const QString& name) const {
  for (int i = 0; i < kFieldCount; ++i)
    if (edits_[i]->objectName() == name) return i;
  return -1;
}

QLineEdit* TF_company_edit::Edit(const QString& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : edits_[i];
}

QLabel* TF_company_edit::Label(const QString& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : labels_[i];
}

bool TF_company_edit::IsPlaced(const QString& name) const {
  const int i = IndexOf(name);
  return i >= 0 && placed_[i];
}

void TF_company_edit::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  // Spontaneous show events come from outside the application; only a show made by the program
  // reloads the fields.
  if (!event->spontaneous()) FormShow();
}

void TF_company_edit::FormShow() {
  if (EditMode == 0) {
    setTitle(U("添加公司"));
    for (auto* e : edits_) e->clear();
  } else {
    setTitle(U("编辑公司"));
    // A key of 0 or less loads nothing, and the edits keep whatever they hold.
    if (RecordId > 0) {
      Guarded(U("加载记录失败："), [this] {
        const auto values = logic_->LoadRecord(RecordId);
        // When there is no row of this side for the key, the edits are left unchanged.
        if (!values) return;
        for (auto* e : edits_) {
          QString text;
          for (const auto& [field, value] : *values) {
            if (field == e->objectName()) {
              text = value;
              break;
            }
          }
          e->setText(text);
        }
      });
    }
  }
  // Done after filling, so loaded values do not count as changes by the user.
  MarkUnchanged();
}

void TF_company_edit::btn_okClick() {
  bool saved = false;
  Guarded(U("保存失败："), [this, &saved] {
    // Only the shown fields are written: a hidden column keeps what it holds.
    PartnerValues values;
    for (int i = 0; i < kFieldCount; ++i)
      if (placed_[i]) values.emplace_back(edits_[i]->objectName(), edits_[i]->text());
    logic_->Save(EditMode, RecordId, values);
    saved = true;
  });
  // A failed save has already been reported by Guarded; the dialog stays open with the user's
  // input.
  if (!saved) return;
  prompt().Message(EditMode == 0 ? U("添加成功！") : U("修改成功！"));
  accept();
}

void TF_company_edit::btn_cancelClick() { reject(); }
