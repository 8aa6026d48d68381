#pragma once
// TKXGridPanelComponent: a grid of cells drawn on the text control's bitmap. A cell
// shows marked-up text or a picture, or hosts an input control of the same form that
// is moved over it. Cells come from the layout file, the first table of Lines or the
// RowCount × ColCount defaults; column borders can be dragged, and while RunEdit is
// on a popup menu copies, pastes, clears and formats cells and saves the layout.
#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>

#include "gridpanel/grid/grid_model.h"
#include "gridpanel/text/custom_text.h"

class QMenu;
class QAction;

namespace gridpanel_detail {
struct CellTexts;
}

namespace gridpanel {

// Pen style codes 0-7 as Qt pens draw them.
Qt::PenStyle PenStyleOf(int code);

class TKXGridPanelComponent : public TCustomText {
  Q_OBJECT
  Q_PROPERTY(int RowHeight READ RowHeight WRITE SetRowHeight)
  Q_PROPERTY(int Gap READ Gap WRITE SetGap)
  Q_PROPERTY(bool Border READ Border WRITE SetBorder)
  Q_PROPERTY(QColor EditFontFocusColor READ EditFontFocusColorValue WRITE SetEditFontFocusColorValue)
  Q_PROPERTY(QColor EditFocusColor READ EditFocusColorValue WRITE SetEditFocusColorValue)
  Q_PROPERTY(QColor CellLineColor READ CellLineColorValue WRITE SetCellLineColorValue)
  // Pen style code 0-7: solid, dash, dot, dash-dot, dash-dot-dot, inside frame, pattern, none.
  Q_PROPERTY(int CellLineStyle READ CellLineStyle WRITE SetCellLineStyle)
  Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
  Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
  Q_PROPERTY(bool ColSizing READ ColSizing WRITE SetColSizing)
  Q_PROPERTY(bool RowSizing READ RowSizing WRITE SetRowSizing)
  Q_PROPERTY(QString ConfigFileName READ ConfigFileName WRITE SetConfigFileName)
  Q_PROPERTY(bool RunEdit READ RunEdit WRITE SetRunEdit)

 public:
  explicit TKXGridPanelComponent(QWidget* parent = nullptr);
  ~TKXGridPanelComponent() override;

  int RowHeight() const { return grid_.s.RowHeight; }
  void SetRowHeight(int v) { grid_.s.RowHeight = v; }
  int Gap() const { return grid_.s.Gap; }
  void SetGap(int v) { grid_.s.Gap = v; }
  bool Border() const { return grid_.s.Border; }
  void SetBorder(bool v) { grid_.s.Border = v; }
  Colour EditFontFocusColor() const { return grid_.s.EditFontFocusColor; }
  void SetEditFontFocusColor(Colour c);
  Colour EditFocusColor() const { return grid_.s.EditFocusColor; }
  void SetEditFocusColor(Colour c);
  Colour CellLineColor() const { return grid_.s.CellLineColor; }
  void SetCellLineColor(Colour c);
  QColor EditFontFocusColorValue() const { return ToQColor(EditFontFocusColor()); }
  void SetEditFontFocusColorValue(const QColor& c) { SetEditFontFocusColor(FromQColor(c)); }
  QColor EditFocusColorValue() const { return ToQColor(EditFocusColor()); }
  void SetEditFocusColorValue(const QColor& c) { SetEditFocusColor(FromQColor(c)); }
  QColor CellLineColorValue() const { return ToQColor(CellLineColor()); }
  void SetCellLineColorValue(const QColor& c) { SetCellLineColor(FromQColor(c)); }
  int CellLineStyle() const { return grid_.s.CellLineStyle; }
  void SetCellLineStyle(int code);
  // Changing a count makes a new blank cell array of that size (0..500), so the
  // counts never run ahead of the cells.
  int RowCount() const { return grid_.s.RowCount; }
  void SetRowCount(int n);
  int ColCount() const { return grid_.s.ColCount; }
  void SetColCount(int n);
  bool ColSizing() const { return grid_.s.ColSizing; }
  void SetColSizing(bool v);
  bool RowSizing() const { return grid_.s.RowSizing; }
  void SetRowSizing(bool v);
  QString ConfigFileName() const { return configFileName_; }
  void SetConfigFileName(const QString& name) { configFileName_ = name; }
  bool RunEdit() const { return grid_.s.RunEdit; }
  void SetRunEdit(bool v);

  void SetLines(const QStringList& lines) override;

  GridModel& Model() { return grid_; }
  const GridModel& Model() const { return grid_; }
  int CurrentRow() const { return curRow_; }
  int CurrentCol() const { return curCol_; }
  void SetCurrentCell(int row, int col);
  bool LaidOut() const { return laidOut_; }
  QMenu* PopupMenu() const { return menu_; }

  bool SetupCells();
  void ResetCellGeometry();
  void LayoutCells();
  QWidget* FindCellControl(const QString& name) const;
  QStringList CollectControlNames() const;
  // The visible cell of rows 0..RowCount-1, columns 1..ColCount holding the point.
  bool CellAt(int x, int y, int* row, int* col) const;
  Qt::CursorShape SplitCursorAt(int x, int y);

  void CopyCell();
  void PasteCell();
  void ClearCell();
  // Writes the layout file into the text-base folder (throws on failure).
  void SaveLayout();
  // Reads a layout file; an empty path means ConfigFileName. True when it existed.
  bool ReadLayout(const QString& path = {});
  // The cell dialog; true when it was accepted.
  bool EditCellDialog();
  // After the cell dialog wrote its cells: sizes, layout, layout file.
  void ApplyDialogChanges();

  // Lays out now (the paint event does the same when needed).
  void EnsureLaidOut();

 signals:
  // The cell dialog changed the grid.
  void Modified();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void LinkOpened() override { dragging_ = false; }

 private:
  friend class TKXCellProper;
  void BuildPopupMenu();
  // LayoutCells without asking for a repaint, for the paint event itself.
  void DrawCells();
  void LayOutForPaint();
  void PopupMenuClick(int tag);
  void PlaceControl(QWidget* w, const TCell& cell, int x, int y, int pad, int& tabOrder, QWidget*& lastInTab);
  void FinishColumnDrag(const QPoint& release, bool allRows);
  QString BaseFile(const QString& name) const;
  // Reads the layout file during a setup; false when it cannot be read. Such a file is
  // reported once and then left alone until it changes.
  bool ReadLayoutForSetup(const QString& file);
  void KeepCellsBeforeSetup();

  QString configFileName_ = QStringLiteral("KXGridPanelConfig.cfg");
  bool laidOut_ = false;
  int curRow_ = -1, curCol_ = -1;
  int dragRow_ = -1, dragCol_ = -1;
  bool dragging_ = false;
  QPoint dragStart_;
  Qt::CursorShape cursorInEffect_ = Qt::ArrowCursor;
  TCell clipboard_;
  QMenu* menu_ = nullptr;
  QAction* pasteAction_ = nullptr;
  // Each control goes back to its own colours when it loses the focus.
  QHash<QWidget*, QPalette> saved_;
  QList<QPointer<QWidget>> watched_;
  // The layout file as it was when reading it last failed (path, size, time).
  QString failedLayout_;
  // The cells have been given their sizes by a setup, a layout file or the cell dialog
  // (a count change makes a blank array that has not).
  bool cellsSetUp_ = false;
  // The grid as it was before a setup rebuilt its cells from the table in Lines: what
  // a setup whose layout file is unreadable keeps.
  std::optional<GridModel> beforeSetup_;
  // Each text cell's font, fitted text and width as last drawn.
  std::unique_ptr<gridpanel_detail::CellTexts> texts_;
};

}  // namespace gridpanel
