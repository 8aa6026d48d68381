#pragma once
// Pieces of the property editor that are not the window itself: the colour lists and
// the editors of the column table.
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

#include "printlib/model/tool_style.h"

class QComboBox;

namespace toolprop {

// Columns of the column table.
enum ColumnCol { kColNo, kColField, kColCaption, kColWidth, kColHeadAlign, kColDataAlign, kColPrecision, kColSum,
                 kColumnCols };
QStringList ColumnHeaders();

// 宽度mm as the table shows a width: whole millimetres.
QString ColumnWidthText(double AWidthMm);

// 左上 .. 右下 for the alignments 0..8; an alignment out of range gives the empty text.
QString AlignName(int AAlign);
// The alignment a name stands for, or -1.
int AlignFromName(const QString& AName);

// A colour list of the standard colours, each with its value as item data.
void FillColorBox(QComboBox* ABox);
// Selects the colour, adding an entry for it when the list does not hold it.
void SelectColor(QComboBox* ABox, TColor AColor);
TColor SelectedColor(const QComboBox* ABox, TColor AFallback);

// Editors of the column table: 字段名称 a list of an empty entry and the captions the
// caller gives (choosing one copies it into 列标题), 宽度mm numbers only (a width past
// its bound is held to it), the two alignments and 小数点 fixed lists.
class ColumnDelegate : public QStyledItemDelegate {
 public:
  using FieldSource = std::function<QStringList()>;
  ColumnDelegate(FieldSource AFields, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  FieldSource fields_;
};

}  // namespace toolprop
