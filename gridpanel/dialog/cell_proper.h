#pragma once
// TKXCellProper: the modal dialog "单元格格式设置" in which the table-wide settings and,
// cell by cell, a working copy of the grid's cells are edited. Nothing reaches the
// grid before "确定"; Apply then writes everything back, lays the grid out and saves
// its layout file.
#include <QDialog>

#include "gridpanel/grid/grid_model.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

namespace gridpanel {

class TKXGridPanelComponent;

class TKXCellProper : public QDialog {
  Q_OBJECT

 public:
  TKXCellProper(TKXGridPanelComponent& grid, QWidget* parent = nullptr);

  // Fills the dialog from the grid (opening steps 1-4).
  void Load(bool designTime);
  // Writes the dialog back into the grid (the OK step). A layout file that cannot be
  // written is said in a message box; the grid keeps what the dialog wrote.
  void Apply();

  const CellArray& WorkingCopy() const { return work_; }
  int CurrentRow() const { return row_; }
  int CurrentCol() const { return col_; }

  // Handlers, public so that the behaviour can be driven as a user would.
  void StringGrid1Click(int row, int col);
  void Button2Click();
  void BtnOkClick();
  void Button1Click();
  void EditFontSizeChange();

 private:
  void Build();
  void ShowCell(const TCell& cell, bool forRunTime);
  void SetStatus();
  void PickColour(QFrame* panel);
  QFrame* ColourPanel(const QString& name);

  TKXGridPanelComponent& grid_;
  CellArray work_;
  int row_ = 0, col_ = 0;  // dialog cell; the working cell is (row_, col_ + 1)
  int pickedColMerge_ = 0, pickedRowMerge_ = 0;
  QStringList names_;

 public:
  // The controls, by the names the form gives them.
  QWidget* Panel1 = nullptr;
  QComboBox *CbxHAlign = nullptr, *CbxCellType = nullptr, *ComboBox1 = nullptr, *CbxLineStyle = nullptr;
  QComboBox *LeftLineStyle = nullptr, *RightLineStyle = nullptr, *TopLineStyle = nullptr, *BottomLineStyle = nullptr;
  QCheckBox *DrawLeftLine = nullptr, *DrawRightLine = nullptr, *DrawTopLine = nullptr, *DrawBottomLine = nullptr;
  QFrame *LineColor = nullptr, *TextCellColor = nullptr, *PanelFontColor = nullptr;
  QFrame *EditFontFocusColor = nullptr, *EditFocusColor = nullptr;
  QLineEdit *ColMerge = nullptr, *RowMerge = nullptr, *CellTextEdit = nullptr, *CellGapEdit = nullptr;
  QListWidget *LbxFontName = nullptr, *LbxFontSize = nullptr, *LbxFontStyle = nullptr;
  QLineEdit* EditFontSize = nullptr;
  QCheckBox* ChkBoxUnderLine = nullptr;
  QLabel* PanelFontPreview1 = nullptr;
  QPushButton* Button2 = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QLabel *StatusRowCol = nullptr, *StatusText = nullptr;
  QCheckBox *ChkColSizing = nullptr, *ChkRowSizing = nullptr, *ShowBackImage = nullptr, *TableBorder = nullptr;
  QLineEdit *GapEdit = nullptr, *ColEdit = nullptr, *RowEdit = nullptr, *RowHeightEdit = nullptr,
            *ColWidthEdit = nullptr, *BackImageFile = nullptr;
  QPushButton *Button1 = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;
};

// The cell dialog as the form designer opens it: on the first shown cell. True when
// it was accepted.
bool DesignCellDialog(TKXGridPanelComponent& grid);

}  // namespace gridpanel
