#include "core/partners/tf_company_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <stdexcept>

#include "core/ui/prompt.h"
#include "core/data/tf_data.h"
#include "core/helpers/u8.h"
#include "core/ui/scaling.h"
#include "core/ui/slot_guard.h"

namespace {

QString FieldName(int i) { return i == 0 ? QStringLiteral("f_com") : QStringLiteral("f_txt%1").arg(i); }

// A caption that shrinks its font until the whole text fits its slot: captions are
// the user's own and may be longer than the fixed slot width.
class FitLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont f = font();
    // Pixel sizes are the finest steps; the floor is a font height of 8.
    int px = f.pixelSize() > 0 ? f.pixelSize() : PixelSizeForHeight(f, FontHeight(f));
    f.setPixelSize(px);
    const int floorPx = PixelSizeForHeight(f, 8);
    while (px > floorPx && QFontMetrics(f).horizontalAdvance(text()) > width()) {
      f.setPixelSize(--px);
    }
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

}  // namespace

CompanyEditSlot CompanyEditSlotAt(int n) {
  const int row = n % 9;
  const int col = n / 9;
  const int top = row * 50 + 21;
  const int labelLeft = col == 0 ? 24 : 464;
  const int editLeft = col == 0 ? 128 : 568;
  return {QRect(labelLeft, top + 3, 100, 30), QRect(editLeft, top, 260, 36)};
}

TF_company_edit::TF_company_edit(QWidget* parent) : TF_company_edit(parent, DataDb(), SetJson(), xmodule) {}

TF_company_edit::TF_company_edit(QWidget* parent, Db& db, const std::optional<ojson>& setjson, const QString& module)
    : FormBase(parent), logic_(std::make_unique<PartnerLogic>(db, module)) {
  FormCreate(setjson);
}

TF_company_edit::~TF_company_edit() = default;

void TF_company_edit::FormCreate(const std::optional<ojson>& setjson) {
  setObjectName(QStringLiteral("TF_company_edit"));
  setTitle(U("编辑公司"));
  resize(861, 654);

  pnl_edit = new QWidget(body());
  pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
  pnl_edit->setGeometry(0, 0, 861, 480);
  for (int i = 0; i < kFieldCount; ++i) {
    const QString name = FieldName(i);
    labels_[i] = new FitLabel(pnl_edit);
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

  LayoutFields(setjson);

  const Tsysmain defaults;
  const Tsysmain& s = sysmain ? *sysmain : defaults;
  ScaleSettings scale;
  scale.bei = s.bei;
  scale.fontsize = s.fontsize;
  scale.font = s.font;
  ScaleForm(this, scale, mainform);
}

void TF_company_edit::LayoutFields(const std::optional<ojson>& setjson) {
  for (int i = 0; i < kFieldCount; ++i) {
    edits_[i]->hide();
    labels_[i]->hide();
    placed_[i] = false;
  }
  int slot = 0;
  for (const auto& f : PartnerLogic::SideFields(setjson, logic_->Module())) {
    const int i = IndexOf(f.name);
    if (i < 0 || placed_[i]) continue;  // bill-only fields (number, date, amount) have no edit here
    labels_[i]->setText(f.title);
    const bool visible = i == 0 || f.visible;
    if (!visible) continue;
    const CompanyEditSlot g = CompanyEditSlotAt(slot++);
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
  if (!event->spontaneous()) FormShow();
}

void TF_company_edit::FormShow() {
  if (EditMode == 0) {
    setTitle(U("添加公司"));
    for (auto* e : edits_) e->clear();
    return;
  }
  setTitle(U("编辑公司"));
  if (RecordId <= 0) return;
  Guarded(U("加载记录失败："), [this] {
    const auto values = logic_->LoadRecord(RecordId);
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
  if (!saved) return;
  prompt().Message(EditMode == 0 ? U("添加成功！") : U("修改成功！"));
  accept();
}

void TF_company_edit::btn_cancelClick() { reject(); }
