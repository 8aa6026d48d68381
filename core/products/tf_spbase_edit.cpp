/*
 * Builds the product editor dialog: one label and one line edit per editor field, all first placed
 * at slot 0, then moved, captioned or hidden by the plan computed from the field configuration. On
 * first show it either clears the inputs (add) or fills them from the stored product RecordId
 * (edit), then calls MarkUnchanged so that filling them is not counted as an edit. OK collects
 * every input except s_id, turns the three prices into plain figures, and passes them to
 * SaveProduct; the dialog closes only when the save reports success. Database and layout failures
 * go to a message box and are not thrown on.
 */
#include "core/products/tf_spbase_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <stdexcept>

#include "common/number_text.h"
#include "core/products/product_logic.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/context_scale.h"
#include "core/ui/slot_geometry.h"

namespace {

// These captions show until the layout plan sets its own; any other field shows "字段" plus what
// follows its first five characters, so s_txt3 gives 字段3.
QString DesignCaption(const QString& field) {
  if (field == QStringLiteral("s_spname")) return U("商品名称");
  if (field == QStringLiteral("s_rkprice")) return U("入库单价");
  if (field == QStringLiteral("s_cbprice")) return U("成本单价");
  if (field == QStringLiteral("s_ckprice")) return U("出库单价");
  return U("字段") + field.mid(5);  // s_txtN
}

QString ErrorText(const std::exception& e) { return DbErrorText(e); }

}  // namespace

TF_spbase_edit::TF_spbase_edit(QWidget* parent, const WindowContext& ctx) : FormBase(parent), ctx_(ctx) {
  FormCreate();
}

void TF_spbase_edit::FormCreate() {
  setObjectName(QStringLiteral("TF_spbase_edit"));
  setTitle(U("添加商品"));
  resize(861, 654);

  auto* root = new QVBoxLayout(body());
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  pnl_edit = new QWidget(body());
  pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
  root->addWidget(pnl_edit, 1);

  // Every input starts where slot 0 is; the layout then places or hides it.
  for (const QString& f : products::EditorFields()) {
    auto* lbl = new SlotLabel(pnl_edit);
    lbl->setText(DesignCaption(f));
    lbl->setObjectName(QStringLiteral("lbl_") + f);
    auto* edt = new QLineEdit(pnl_edit);
    edt->setObjectName(f);
    const FieldSlot p = FieldSlotAt(0);
    lbl->setGeometry(p.label);
    edt->setGeometry(p.edit);
    // edits_ keeps panel order, and both the tracked state and the saved values follow that order;
    // labels_ is only looked up by name.
    edits_.emplace_back(f, edt);
    labels_[f] = lbl;
  }

  auto* bottom = new QWidget(body());
  bottom->setObjectName(QStringLiteral("pnl_bottom"));
  bottom->setFixedHeight(72);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(20, 12, 30, 12);
  row->setSpacing(20);
  row->addStretch(1);
  btn_ok = new QPushButton(U("确定"), bottom);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setFixedSize(120, 44);
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(U("取消"), bottom);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setFixedSize(120, 44);
  row->addWidget(btn_ok);
  row->addWidget(btn_cancel);
  root->addWidget(bottom);

  connect(btn_ok, &QPushButton::clicked, this, &TF_spbase_edit::btn_okClick);
  connect(btn_cancel, &QPushButton::clicked, this, &TF_spbase_edit::btn_cancelClick);

  LayoutFields();
  ScaleForm(this, ctx_);
  // The tracked state is the list of texts in panel order, compared against the snapshot that
  // FormShow's MarkUnchanged takes after filling the inputs.
  TrackEdits([this] {
    QStringList state;
    for (const auto& [n, e] : edits_) state << e->text();
    return state;
  });
}

void TF_spbase_edit::LayoutFields() {
  try {
    // A throw partway through keeps whatever had been applied up to that point, and is only
    // reported.
    const products::EditorLayout plan = products::PlanEditorLayout(ctx_.settings.setjson);
    for (const QString& f : plan.hidden) {
      if (QLineEdit* e = Edit(f)) e->hide();
      if (QLabel* l = Label(f)) l->hide();
    }
    for (const auto& [field, caption] : plan.captions)
      if (QLabel* l = Label(field)) l->setText(caption);
    for (const products::EditorPlacement& p : plan.placed) {
      QLineEdit* e = Edit(p.field);
      QLabel* l = Label(p.field);
      // A planned field with no input or no label of that name is skipped and does not fail the
      // layout.
      if (!e || !l) continue;
      const FieldSlot s = FieldSlotAt(p.slot);
      l->setText(p.caption);
      l->setGeometry(s.label);
      e->setGeometry(s.edit);
      // Shown explicitly because the same field may also be in plan.hidden; placement runs last,
      // so it wins.
      l->show();
      e->show();
    }
  } catch (const std::exception& e) {
    prompt().Message(U("配置控件失败：") + ErrorText(e), U("提示"), Prompt::Icon::Error);
  }
}

QLineEdit* TF_spbase_edit::Edit(const QString& name) const {
  // Linear scan in panel order; if a name occurs twice, the first input is returned.
  for (const auto& [n, e] : edits_)
    if (n == name) return e;
  return nullptr;
}

QLabel* TF_spbase_edit::Label(const QString& name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? nullptr : it->second;
}

void TF_spbase_edit::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  // shown_ is set inside FormShow, so showing the dialog again does not clear or reload the
  // inputs.
  if (!shown_) FormShow();
}

void TF_spbase_edit::FormShow() {
  shown_ = true;
  // Any value other than 1 is treated as add.
  if (EditMode != 1) {
    setTitle(U("添加商品"));
    for (const auto& [n, e] : edits_) e->clear();
    if (!edits_.empty()) edits_.front().second->setFocus();
  } else {
    setTitle(U("编辑商品"));
    try {
      // When no product with RecordId is found, the inputs keep what they already hold.
      if (const auto row = products::LoadProduct(ctx_.db, RecordId)) {
        for (const auto& [n, e] : edits_) {
          auto it = row->find(n);
          // A column missing from the row gives empty text; the previous value is not kept.
          e->setText(it == row->end() ? QString() : it->second);
        }
      }
    } catch (const std::exception& e) {
      prompt().Message(U("加载记录失败：") + ErrorText(e), U("提示"), Prompt::Icon::Error);
    }
  }
  // Also reached after a failed load, so a partly filled form counts as unchanged.
  MarkUnchanged();
}

void TF_spbase_edit::btn_okClick() {
  try {
    std::vector<std::pair<QString, QString>> values;
    for (const auto& [n, e] : edits_) {
      // s_id is never sent; in edit mode SaveProduct is given RecordId instead.
      if (n == QStringLiteral("s_id")) continue;
      // Prices typed through a Chinese input method are stored in the plain figures
      // every bill, statistic and sum reads; what else is typed stays as typed.
      const bool price = n == QStringLiteral("s_rkprice") || n == QStringLiteral("s_cbprice") ||
                         n == QStringLiteral("s_ckprice");
      values.emplace_back(n, price ? PlainNumberText(e->text()) : e->text());
    }
    const products::SaveResult r = products::SaveProduct(ctx_.db, EditMode, RecordId, values);
    // SaveProduct's own message is shown whether or not r.ok; on failure the dialog stays open
    // with the typed values so they can be corrected.
    prompt().Message(r.message, U("提示"), r.ok ? Prompt::Icon::Info : Prompt::Icon::Error);
    if (r.ok) accept();
  } catch (const std::exception& e) {
    prompt().Message(U("保存失败：") + ErrorText(e), U("提示"), Prompt::Icon::Error);
  }
}

void TF_spbase_edit::btn_cancelClick() { reject(); }
