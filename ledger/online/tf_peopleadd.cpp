/*
 * Builds the editor for one entry, which is new when editId is empty and an existing entry
 * otherwise. It lays out the kFields rows with the date row after 单号, "…" buttons that pick values
 * through TF_fenlei_sel, four picture slots and the save button. SetField and FieldText reach
 * every line edit by field name and the date widget as "jdate". Showing the dialog sets the
 * direction's labels, builds the files request on the first show and records the amount shown.
 * SaveClick checks the input, gathers EntryFields and builds the save request with that recorded
 * amount.
 */
#include "ledger/online/tf_peopleadd.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "ledger/online/online_requests.h"
#include "ledger/online/tf_fenlei_sel.h"

namespace {

// picker marks the fields that get a "…" button opening the category picker.
struct FieldDef {
  const char* name;
  const char* label;
  bool picker;
};
// Text fields in their order on the form; the date stands between 单号 and the subject.
const FieldDef kFields[] = {
    {"jid", "单号:", false},          {"jleixing", "收入科目：", true}, {"jbank", "账户：", true},
    {"jmoney", "金额：", false},      {"jcom", "单位/人员：", true},    {"jxiangmu", "业务项目：", true},
    {"jmark", "标签：", true},        {"jother2", "备注：", true},      {"jother1", "备用：", true},
};

// Drops thousands separators and surrounding blanks before converting: "1,234.50 " gives 1234.5,
// and text that is no number gives 0.
double MoneyOf(const QString& text) { return QString(text).remove(QLatin1Char(',')).trimmed().toDouble(); }

}  // namespace

Tf_peopleadd::Tf_peopleadd(QWidget* parent, const WindowContext& ctx, const QString& fs2z, const QString& editId,
                           const QString& editJfid, const QString& pictures)
    : FormBase(parent), ctx_(ctx), fs2z_(fs2z), editId_(editId), editJfid_(editJfid), pictures_(pictures) {
  setObjectName(QStringLiteral("Tf_peopleadd"));
  resize(760, 520);
  setTitle(QStringLiteral("日常记账-增加收入"));
  QWidget* b = body();
  int y = 10;
  // Places a label and its widget on the current row and moves y down 38; returns the label so the
  // caller can keep it.
  auto row = [&](const QString& label, QWidget* w) {
    auto* l = new QLabel(label, b);
    l->setGeometry(10, y, 100, 30);
    w->setGeometry(115, y, 300, 30);
    y += 38;
    return l;
  };
  for (const auto& f : kFields) {
    const QString name = QString::fromLatin1(f.name);
    auto* edit = new QLineEdit(b);
    edit->setObjectName(name);
    fields_[name] = edit;
    QLabel* label = row(QString::fromUtf8(f.label), edit);
    if (name == QStringLiteral("jleixing")) subjectLabel_ = label;
    if (f.picker) {
      auto* pick = new QPushButton(QStringLiteral("…"), b);
      pick->setGeometry(420, edit->y(), 30, 30);
      // The tooltip is the label without its final colon, so "账户：" gives "账户".
      pick->setToolTip(label->text().chopped(1));
      connect(pick, &QPushButton::clicked, this, [this, name] { Guarded([this, name] { PickCategory(name); }); });
    }
    // The date row is inserted right after 单号, so it is the second row, yet SetField and FieldText
    // still address it as "jdate".
    if (name == QStringLiteral("jid")) {
      jdate_ = new QDateEdit(ctx_.Today(), b);
      jdate_->setObjectName(QStringLiteral("jdate"));
      jdate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      row(QStringLiteral("日期："), jdate_);
    }
  }
  for (int slot = 0; slot < 4; ++slot) {
    auto* up = new QPushButton(QStringLiteral("上传"), b);
    // The slots form a two-by-two grid, so slot 3 has its buttons at x 610 and 675, y 120.
    up->setGeometry(470 + (slot % 2) * 140, 10 + (slot / 2) * 110, 60, 30);
    connect(up, &QPushButton::clicked, this, [this, slot] { Guarded([this, slot] { UploadClick(slot); }); });
    auto* view = new QPushButton(QStringLiteral("预览"), b);
    view->setGeometry(535 + (slot % 2) * 140, 10 + (slot / 2) * 110, 60, 30);
    connect(view, &QPushButton::clicked, this, [this, slot] { Guarded([this, slot] { PreviewClick(slot); }); });
  }
  auto* save = new QPushButton(QStringLiteral("保存"), b);
  save->setObjectName(QStringLiteral("btn_save"));
  // After the ten rows y is 390, so the save button and the author label share the row below the
  // last field.
  save->setGeometry(470, y, 120, 40);
  connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
  author_ = new QLabel(b);
  author_->setGeometry(10, y, 300, 30);

  // Both branches replace the initial title. Only a new entry gets the current user as author; an
  // edit gets its author from the caller through SetAuthor.
  if (!editId_.isEmpty()) {
    setTitle(QStringLiteral("修改记账"));
  } else {
    setTitle(fs2z_ == QStringLiteral("sr") ? QStringLiteral("收入记账") : QStringLiteral("支出记账"));
    SetAuthor(ctx_.settings.username);
  }
}

QLineEdit* Tf_peopleadd::Field(const QString& name) const {
  auto it = fields_.find(name);
  // Unknown names, "jdate" among them, give nullptr, which SetField and FieldText turn into a
  // no-op and an empty text.
  return it == fields_.end() ? nullptr : it->second;
}

void Tf_peopleadd::SetField(const QString& name, const QString& text) {
  if (name == QStringLiteral("jdate")) {
    // Only the first ten characters are read, so a date followed by a time still parses.
    jdate_->setDate(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")));
  } else if (QLineEdit* e = Field(name)) {
    e->setText(text);
  }
}

QString Tf_peopleadd::FieldText(const QString& name) const {
  if (name == QStringLiteral("jdate")) return jdate_->date().toString(QStringLiteral("yyyy-MM-dd"));
  const QLineEdit* e = Field(name);
  return e ? e->text() : QString();
}

void Tf_peopleadd::SetAuthor(const QString& fname) { author_->setText(QStringLiteral("制单人：") + fname); }

void Tf_peopleadd::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  const bool income = fs2z_ == QStringLiteral("sr");
  subjectLabel_->setText(income ? QStringLiteral("收入科目") : QStringLiteral("支出科目"));
  Field(QStringLiteral("jleixing"))
      ->setPlaceholderText(income ? QStringLiteral("比如(销售XX产品，收红包)") : QStringLiteral("比如(购买XX产品，发红包)"));
  Field(QStringLiteral("jxiangmu"))->setPlaceholderText(QStringLiteral("比如(XX工程、XX业务)"));
  // The files request is built on the first show only; a new entry passes an empty picture list
  // rather than pictures_.
  if (!shownOnce_) {
    shownOnce_ = true;
    lastRequest_ = online::FilesRequest(editId_.isEmpty() ? QString() : pictures_, ctx_.settings.token);
  }
  // Taken on every show from the amount the caller filled in, before the user edits it; SaveClick
  // sends it along as the amount that was shown.
  shownMoney_ = MoneyOf(FieldText(QStringLiteral("jmoney")));
}

void Tf_peopleadd::SaveClick() {
  const auto refusal =
      online::CheckEntryInput(ctx_.settings.rights, ctx_.settings.curmonth, FieldText(QStringLiteral("jdate")),
                              FieldText(QStringLiteral("jleixing")), FieldText(QStringLiteral("jbank")),
                              FieldText(QStringLiteral("jmoney")));
  // A refusal names the offending field and focus moves there. The date widget is handled apart,
  // since it is not a line edit.
  if (!refusal.message.isEmpty()) {
    prompt().Message(refusal.message);
    if (refusal.field == QStringLiteral("jdate")) jdate_->setFocus();
    else if (QLineEdit* f = Field(refusal.field)) f->setFocus();
    return;
  }
  online::EntryFields e;
  e.jid = FieldText(QStringLiteral("jid"));
  e.jdate = FieldText(QStringLiteral("jdate"));
  e.jleixing = FieldText(QStringLiteral("jleixing"));
  e.jxiangmu = FieldText(QStringLiteral("jxiangmu"));
  e.jmark = FieldText(QStringLiteral("jmark"));
  e.jcom = FieldText(QStringLiteral("jcom"));
  e.jmoney = MoneyOf(FieldText(QStringLiteral("jmoney")));
  e.jother1 = FieldText(QStringLiteral("jother1"));
  e.jother2 = FieldText(QStringLiteral("jother2"));
  e.jbank = FieldText(QStringLiteral("jbank"));
  e.fs2z = fs2z_;
  e.fjzb = ctx_.settings.fjzb;
  e.fname = ctx_.settings.username;
  e.jpicjson = QStringLiteral("[]");  // no slot ever holds an uploaded picture
  e.token = ctx_.settings.token;
  e.jfid = editJfid_;
  // Undoes the sign flip the list applies to expense amounts, so the recorded amount goes out in
  // its stored sign.
  const double shown = fs2z_ == QStringLiteral("zc") ? -shownMoney_ : shownMoney_;
  lastRequest_ = online::SaveRequest(e, editId_, shown);
}

void Tf_peopleadd::PickCategory(const QString& field) {
  QLineEdit* edit = Field(field);
  if (!edit) return;
  // The subject field takes the live label text set in showEvent. Any other field, or an empty
  // label, falls back to its kFields label without the colon.
  QString title = field == QStringLiteral("jleixing") ? subjectLabel_->text() : QString();
  for (const auto& f : kFields)
    if (field == QLatin1String(f.name) && title.isEmpty()) title = QString::fromUtf8(f.label).chopped(1);
  TF_fenlei_sel picker(this, ctx_, title, online::CategoryType(fs2z_, field));
  // Only an accepted pick changes the field; focus returns to it either way.
  if (picker.exec() == QDialog::Accepted) edit->setText(picker.Result());
  edit->setFocus();
}

void Tf_peopleadd::PreviewClick(int slot) {
  if (slot < 0 || slot > 3) return;
  if (slotPictures_[slot].isEmpty()) prompt().Message(QStringLiteral("请【上传】图片后再预览"));
}

void Tf_peopleadd::UploadClick(int slot) {
  // Slots outside 0 to 3 are ignored, and a cancelled file dialog leaves the slot untouched.
  if (slot < 0 || slot > 3) return;
  const QString file = prompt().OpenFile(QStringLiteral("请选择上传图片"), QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
  if (file.isEmpty()) return;
  // The slot's upload address is never given, so the upload cannot complete.
  slotPictures_[slot].clear();
  prompt().Message(QStringLiteral("图片加载不完整，请重新选择"));
}
