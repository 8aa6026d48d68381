/*
 * Supplies the column table's headers, the alignment-name and colour-list helpers, and
 * ColumnDelegate, which picks an editor for each column. createEditor gives the field, alignment
 * and precision columns combo boxes, gives the width column a line edit that takes only digits and
 * one point, and gives the number and sum columns no editor. setEditorData selects a combo entry
 * by the cell's text. setModelData writes the combo text back and copies a newly chosen field into
 * the caption column; for a line edit it lets the base class write the text, then replaces a width
 * past its bound with the bound.
 */
#include "printlib/windows/tool_property_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <array>
#include <cmath>

#include "printlib/helpers/print_helpers.h"
#include "printlib/model/tools.h"

namespace toolprop {

namespace {

// The index 0..8 is the alignment value, and AlignName and AlignFromName both map through this
// array, so its order fixes what each stored alignment means.
const std::array<const char*, 9> kAlignNames = {"左上", "左中", "左下", "中上", "中中", "中下", "右上", "右中", "右下"};
// The order the alignment lists offer them in: the usual choices first.
const QStringList kAlignChoices = {"中中", "左中", "右中", "中上", "左上", "右上", "中下", "左下", "右下"};
// A typed width past the bounds of a column width shows the bound; any other text
// stays as typed.
QString BoundedWidthText(const QString& AText) {
  // The bounded value is compared exactly with the parsed one, so an in-range entry such as "12.5"
  // keeps the user's spelling, and only a value the bound changes is rewritten, in whole
  // millimetres.
  const double typed = StrToFloatSafe(AText);
  const double bounded = BoundColumnWidthMm(typed);
  return bounded == typed ? AText : ColumnWidthText(bounded);
}

// Every number of decimals a column may be given.
QStringList PrecisionChoices() {
  QStringList out;
  // Both ends are included, so the list has kColMaxPrecision - kColMinPrecision + 1 entries.
  for (int i = kColMinPrecision; i <= kColMaxPrecision; ++i) out << QString::number(i);
  return out;
}

struct NamedColor {
  const char* Name;
  TColor Value;
};
// Each value goes into the combo as item data, and SelectColor and SelectedColor find colours by
// that data rather than by the name.
const std::array<NamedColor, 16> kStandardColors = {{
    {"黑色", 0x000000}, {"褐红色", 0x000080}, {"绿色", 0x008000}, {"橄榄色", 0x008080},
    {"藏青色", 0x800000}, {"紫色", 0x800080}, {"青色", 0x808000}, {"灰色", 0x808080},
    {"银色", 0xC0C0C0}, {"红色", 0x0000FF}, {"黄绿色", 0x00FF00}, {"黄色", 0x00FFFF},
    {"蓝色", 0xFF0000}, {"紫红色", 0xFF00FF}, {"浅蓝色", 0xFFFF00}, {"白色", 0xFFFFFF},
}};

QPixmap Swatch(TColor c) {
  QPixmap pm(16, 12);
  pm.fill(ToQColor(c));
  return pm;
}

QComboBox* ListEditor(QWidget* parent, const QStringList& entries) {
  auto* box = new QComboBox(parent);
  box->addItems(entries);
  return box;
}

}  // namespace

QStringList ColumnHeaders() {
  return {"序号", "字段名称", "列标题", "宽度mm", "标题对齐", "列对齐", "小数点", "小计"};
}

QString ColumnWidthText(double AWidthMm) { return QString::number(std::nearbyint(AWidthMm), 'f', 0); }

QString AlignName(int AAlign) {
  // Negative values and values from 9 up return the empty text instead of indexing past the array.
  if (AAlign < 0 || AAlign >= int(kAlignNames.size())) return {};
  return QString::fromUtf8(kAlignNames[size_t(AAlign)]);
}

int AlignFromName(const QString& AName) {
  for (size_t i = 0; i < kAlignNames.size(); ++i)
    if (AName == QString::fromUtf8(kAlignNames[i])) return int(i);
  return -1;
}

void FillColorBox(QComboBox* ABox) {
  ABox->clear();
  for (const auto& c : kStandardColors) ABox->addItem(Swatch(c.Value), QString::fromUtf8(c.Name), c.Value);
}

void SelectColor(QComboBox* ABox, TColor AColor) {
  // A colour outside the list is appended once with ColorToString's text; a later call finds that
  // entry by its data and does not add it again.
  int i = ABox->findData(AColor);
  if (i < 0) {
    ABox->addItem(Swatch(AColor), ColorToString(AColor), AColor);
    i = ABox->count() - 1;
  }
  ABox->setCurrentIndex(i);
}

TColor SelectedColor(const QComboBox* ABox, TColor AFallback) {
  const QVariant v = ABox->currentData();
  // An empty box, or one with no current entry, gives an invalid QVariant, so the fallback is
  // returned.
  return v.isValid() ? TColor(v.toInt()) : AFallback;
}

ColumnDelegate::ColumnDelegate(FieldSource AFields, QObject* parent)
    : QStyledItemDelegate(parent), fields_(std::move(AFields)) {}

QWidget* ColumnDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  switch (index.column()) {
    case kColField: {
      // The leading empty entry lets the user clear the field; with a null FieldSource it is the
      // only entry.
      QStringList entries{QString()};
      if (fields_) entries += fields_();
      return ListEditor(parent, entries);
    }
    case kColWidth: {
      auto* edit = new QLineEdit(parent);
      // The pattern also matches empty text and a lone point, so both can reach the model.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
      return edit;
    }
    case kColHeadAlign:
    case kColDataAlign:
      return ListEditor(parent, kAlignChoices);
    case kColPrecision:
      return ListEditor(parent, PrecisionChoices());
    // Returning no editor keeps these two columns from being edited through this delegate.
    case kColNo:
    case kColSum:
      return nullptr;
    default:
      return QStyledItemDelegate::createEditor(parent, option, index);
  }
}

void ColumnDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    // findText gives -1 for text not in the list, and that leaves the combo with no selection.
    box->setCurrentIndex(box->findText(index.data().toString()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void ColumnDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (!box) {
    QStyledItemDelegate::setModelData(editor, model, index);
    // This runs after the base write so it reads back the stored text; a typed width above the
    // bound is then stored as the bound.
    if (index.column() == kColWidth) model->setData(index, BoundedWidthText(model->data(index).toString()));
    return;
  }
  const QString text = box->currentText();
  // The old text is compared before the write, so picking the same field again keeps a caption the
  // user has typed.
  const bool changed = model->data(index).toString() != text;
  model->setData(index, text);
  // A field chosen anew brings its caption along; the user may still edit it.
  if (index.column() == kColField && changed)
    model->setData(index.siblingAtColumn(kColCaption), text);
}

}  // namespace toolprop
