#pragma once
// The page model of a print layout: paper, margins, label grid, view scale and
// rotation, the items and the selection.
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "printlib/model/print_error.h"
#include "printlib/model/tools.h"

// A growable list of items. It never owns or frees them.
class TptToolList {
 public:
  TptToolList() = default;

  int Count() const { return static_cast<int>(List.size()); }
  // Growing adds empty places, shrinking drops the last ones.
  void SetCount(int n);
  int Add(TCustomTool* item);
  // "索引越界!" for an index outside 0..Count-1.
  TCustomTool* Items(int i) const;
  void Delete(int i);
  // Later items move up by one; i may be Count (append).
  void Insert(int i, TCustomTool* item);
  void Exchange(int i, int j);
  TCustomTool* First() const { return List.empty() ? nullptr : List.front(); }
  TCustomTool* Last() const { return List.empty() ? nullptr : List.back(); }
  int IndexOf(const TCustomTool* item) const;
  void Remove(const TCustomTool* item);
  void Clear() { List.clear(); }

  std::vector<TCustomTool*> List;

 private:
  void Check(int i) const;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

class TprintScene {
 public:
  TprintScene(const QString& AModuleName, double AWidth, double AHeight);
  ~TprintScene();
  TprintScene(const TprintScene&) = delete;
  TprintScene& operator=(const TprintScene&) = delete;

  // Clears the selection, frees every item and returns to a new A4 portrait page
  // named "新建方案"; the clipboard stays.
  void NewScene();

  // Items: the page owns every item of ToolList (ToolList itself only lists them in
  // their order) and every copy on the clipboard.
  TCustomTool* AddTool(std::unique_ptr<TCustomTool> item);
  // Removes the item from the item list and the selection and frees it.
  void DeleteTool(TCustomTool* item);
  // Frees every item and empties the item list and the selection.
  void DeleteAllTools();
  // Frees the items held for copying and empties that list.
  void ClearClipboard();
  // Puts copies of the items on the clipboard in place of what it held; the items
  // themselves stay on the page.
  void CopyToClipboard(const std::vector<TCustomTool*>& items);
  // Adds a copy of every clipboard item to the page; returns the new items.
  std::vector<TCustomTool*> PasteClipboard();

  double ViewScale() const { return viewScale_; }
  // Re-scales every item to the new view scale, then fires OnChangeScale.
  void SetViewScale(double v);
  TRotation ViewRotate() const { return viewRotate_; }
  void SetViewRotate(TRotation v);
  const QString& WayName() const { return wayName_; }
  void SetWayName(const QString& v);
  const QString& DefaultPrint() const { return defaultPrint_; }
  void SetDefaultPrint(const QString& v);

  void ClearToolTimes();
  void ClearTimes() { Times = 0; }

  // The design surface in millimetres: one label cell, turned for a landscape page.
  // Items are placed on it.
  QSizeF SurfaceMm() const {
    return Orientation == TPrinterOrientation::poPortrait ? QSizeF(LbWidth, LbHeight) : QSizeF(LbHeight, LbWidth);
  }

  double ClientWidth() const { return Width - LeftMargin - RightMargin; }
  double ClienbtHeight() const { return Height - TopMargin - BottomMargin; }

  TptToolList ToolList;
  TptToolList SelectList;
  // Copies held for pasting, owned here and never on the page.
  std::vector<std::unique_ptr<TCustomTool>> ClipboardList;

  QString ModuleName;
  int Times = 0;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  double Width = 210, Height = 297;  // millimetres
  double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  bool IsDefaultWay = false;
  double LbWidth = 210, LbHeight = 297;  // one label cell
  double LbLandscape = 0;  // gap between label columns
  double Lbportrait = 0;   // gap between label rows
  int LbRowCount = 1, LbColCount = 1;
  // Items of the stored template that could not be read and are not on this page:
  // saving the page would drop them from the template.
  int UnreadItems = 0;

  // Screen pixels per millimetre of the design surface, across and down; the template
  // reader and writer convert item geometry with them.
  double PixelPerMmX = 96.0 / 25.4;
  double PixelPerMmY = 96.0 / 25.4;

  std::function<void(TprintScene&, int)> OnChangeRotate;  // quarter turns from old to new
  std::function<void(TprintScene&)> OnChangeScale;
  std::function<void(TprintScene&)> OnChangeWayName;
  std::function<void(TprintScene&)> OnChangeDefaultPrint;

 private:
  std::vector<std::unique_ptr<TCustomTool>> owned_;
  TRotation viewRotate_ = TRotation::rNone;
  double viewScale_ = 1.0;
  QString wayName_;
  QString defaultPrint_;
};

// Label cells per page across or down, as a page may have them.
inline constexpr int kLabelMaxCells = 200;
int ClampLabelCells(long long n);

// The items that lie wholly or partly outside the label (the design surface), which
// print only as far as they lie inside it; in item order.
std::vector<TCustomTool*> ItemsOutsideLabel(const TprintScene& s);
// Moves the item into the label of surfaceMm, shrinking it to the label where it is
// larger; an item inside stays as it is.
void MoveIntoLabel(TCustomTool& item, const QSizeF& surfaceMm);
