// Item geometry and mouse handling: handle zones, the 14-pixel minimum, scaling,
// turning, moving, column resizing of tables; the item list and the page's events.
#include <gtest/gtest.h>

#include "printlib/model/print_scene.h"

namespace {

// Button and Buttons both carry the one button, so the item sees it as held during moves as well;
// positions are in the item's own coordinates, with (0, 0) at its top-left.
ToolMouseEvent At(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
  ToolMouseEvent e;
  e.Button = b;
  e.Buttons = b;
  e.Pos = QPoint(x, y);
  return e;
}

// A selected 121 x 30 text item at (100, 50).
std::unique_ptr<TptText> SelectedText() {
  // Selected because an unselected item ignores presses and drags, as
  // SelectionStateDecidesWhatTheMouseDoes shows.
  auto t = std::make_unique<TptText>();
  t->SetBounds(100, 50, 121, 30);
  t->SetSelected(TSelectState::ssSelected);
  return t;
}

// One move is enough: resizing puts the dragged edge at the pointer's last position, and moving
// follows the pointer's offset from the press point.
void Drag(TCustomTool& t, QPoint from, QPoint to) {
  t.MouseDown(At(from.x(), from.y()));
  t.MouseMove(At(to.x(), to.y()));
  t.MouseUp(At(to.x(), to.y()));
}

}  // namespace

// Each point goes through both the static HitZone and a real press, so the zone arithmetic and the
// press handling must agree. An edge point outside its middle band and the corner zones, such as
// (30, 3), gets otNone and the arrow cursor. Interior points get otMove.
TEST(ItemGeometry, HandleZonesInTheirOrder) {
  using O = TOperateType;
  const int W = 121, H = 30;  // H div 2 = 15, W div 2 = 60
  struct Case {
    int x, y;
    O op;
    Qt::CursorShape cursor;
  } cases[] = {
      {118, 15, O::otRight, Qt::SizeHorCursor},     {2, 12, O::otLeft, Qt::SizeHorCursor},
      {60, 27, O::otDown, Qt::SizeVerCursor},       {55, 3, O::otUp, Qt::SizeVerCursor},
      {11, 11, O::otLeftUp, Qt::SizeFDiagCursor},   {110, 11, O::otRightUp, Qt::SizeBDiagCursor},
      {110, 19, O::otRightDown, Qt::SizeFDiagCursor}, {0, 29, O::otLeftDown, Qt::SizeBDiagCursor},
      {12, 12, O::otMove, Qt::SizeAllCursor},       {100, 20, O::otMove, Qt::SizeAllCursor},
      {30, 3, O::otNone, Qt::ArrowCursor},          {90, 25, O::otNone, Qt::ArrowCursor},
      // the corner zones reach into the box: (8, 8) is a corner, not a move
      {8, 8, O::otLeftUp, Qt::SizeFDiagCursor},     {113, 22, O::otRightDown, Qt::SizeFDiagCursor},
      // just outside the middle bands
      {118, 9, O::otRightUp, Qt::SizeBDiagCursor},  {66, 2, O::otNone, Qt::ArrowCursor},
  };
  // A fresh item for each case, since a press leaves its operation set until the release.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(TCustomTool::HitZone(c.x, c.y, W, H), c.op);
    auto t = SelectedText();
    t->MouseDown(At(c.x, c.y));
    EXPECT_EQ(t->Operation(), c.op);
    EXPECT_EQ(t->Cursor(), c.cursor);
  }
}

// The dragged edge goes to the pointer, not by the pointer's delta. Right handle to local x 3: the
// right edge lands at 103, a width of 3, raised to 14 with the left edge kept at 100.
TEST(ItemGeometry, ResizingNeverGoesBelowFourteenPixels) {
  auto t = SelectedText();
  Drag(*t, {118, 15}, {3, 15});  // right-middle handle dragged far left
  EXPECT_EQ(t->BoundsRect(), QRect(100, 50, 14, 30));

  t = SelectedText();
  // The top edge lands at 50 + 45 = 95, below the bottom at 80, so the height becomes 14 and the
  // top becomes 66.
  Drag(*t, {60, 3}, {60, 45});  // top-middle handle dragged down past the bottom
  EXPECT_EQ(t->Height(), 14);
  EXPECT_EQ(t->Top() + t->Height(), 80);  // bottom edge kept

  t = SelectedText();
  // The left edge lands at 100 - 20 = 80 and the right edge stays at 221, so the width is 141.
  Drag(*t, {2, 15}, {-20, 15});  // left handle outward grows to the left
  EXPECT_EQ(t->BoundsRect(), QRect(80, 50, 141, 30));

  t = SelectedText();
  Drag(*t, {120, 29}, {150, 70});  // right-bottom corner
  EXPECT_EQ(t->BoundsRect(), QRect(100, 50, 150, 70));

  t = SelectedText();
  // SetBounds applies the same minimum, not only mouse resizing.
  t->SetBounds(0, 0, 3, 2);
  EXPECT_EQ(t->Width(), 14);
  EXPECT_EQ(t->Height(), 14);
}

TEST(ItemGeometry, ResizeHandlerRunsAfterTheMinimumIsApplied) {
  auto t = SelectedText();
  std::vector<QSize> seen;
  // The handler sees the clamped size: SetWidth(5) reports 14 x 30, and SetLeft reports nothing.
  t->OnResize = [&](TCustomTool& x) { seen.push_back(QSize(x.Width(), x.Height())); };
  t->SetWidth(5);
  t->SetLeft(7);  // a move alone is no resize
  EXPECT_EQ(seen, std::vector<QSize>({QSize(14, 30)}));
}

TEST(ItemGeometry, MovingFollowsThePointerFromWhereTheDragBegan) {
  auto t = SelectedText();
  std::vector<QPoint> handlerSaw;
  t->OnMouseMove = [&](TCustomTool& x, const ToolMouseEvent&) { handlerSaw.push_back(x.BoundsRect().topLeft()); };
  // Press at local (20, 10); moving to (25, 18) shifts the item by (5, 8).
  t->MouseDown(At(20, 10));
  t->MouseMove(At(25, 18));
  EXPECT_EQ(t->BoundsRect().topLeft(), QPoint(105, 58));
  // The control moved with the pointer, so the next position is relative to the new place.
  t->MouseMove(At(20, 10));
  EXPECT_EQ(t->BoundsRect().topLeft(), QPoint(105, 58));
  t->MouseUp(At(20, 10));
  EXPECT_EQ(t->Operation(), TOperateType::otNone);
  // The designer's handler runs before the item's own handling.
  EXPECT_EQ(handlerSaw, std::vector<QPoint>({QPoint(100, 50), QPoint(105, 58)}));
}

TEST(ItemGeometry, SelectionStateDecidesWhatTheMouseDoes) {
  auto t = SelectedText();
  t->SetSelected(TSelectState::ssNone);
  // Unselected: the drag changes nothing.
  Drag(*t, {20, 10}, {40, 40});
  EXPECT_EQ(t->BoundsRect(), QRect(100, 50, 121, 30));

  t->SetSelected(TSelectState::ssMultiSelected);
  // In a multi-selection, a press on the right handle still means move, not resize.
  t->MouseDown(At(118, 15));
  EXPECT_EQ(t->Operation(), TOperateType::otMove);
  t->MouseMove(At(130, 15));
  EXPECT_EQ(t->BoundsRect(), QRect(100, 50, 121, 30));  // a group only moves through the designer
  EXPECT_EQ(t->Cursor(), Qt::SizeAllCursor);

  // After the property editor, the first move only ends what was going on.
  t = SelectedText();
  t->MouseDown(At(20, 10));
  // Clearing EnableMouse stands for the state after the property editor: the next move sets it
  // back to true, ends the operation and does not move the item.
  t->EnableMouse = false;
  t->MouseMove(At(60, 10));
  EXPECT_EQ(t->Left(), 100);
  EXPECT_TRUE(t->EnableMouse);
  EXPECT_EQ(t->Operation(), TOperateType::otNone);
}

TEST(ItemGeometry, ScaleTwoThenOneReturnsTheSameBox) {
  auto t = SelectedText();
  t->SetBounds(93, 40, 121, 30);
  // The numbers fit scaling only the box inside a 7-pixel margin on each side. The inner box (100,
  // 47, 107, 16) doubles to (200, 94, 214, 32), and adding the margin back gives (193, 87, 228,
  // 46).
  t->SetScale(2);
  EXPECT_EQ(t->BoundsRect(), QRect(193, 87, 228, 46));
  t->SetScale(1);
  EXPECT_EQ(t->BoundsRect(), QRect(93, 40, 121, 30));
  t->SetScale(0);  // counts as 1
  EXPECT_EQ(t->BoundsRect(), QRect(93, 40, 121, 30));
  EXPECT_DOUBLE_EQ(t->Scale(), 1);
}

TEST(ItemGeometry, TurningSwapsWidthAndHeightAroundTheCentre) {
  auto t = SelectedText();
  t->SetBounds(100, 100, 121, 30);
  // The size swaps about the centre. Half the difference, 91 div 2 = 45, is added to the left
  // (145) and taken from the top (55).
  t->SetAngle(TRotation::r090);
  EXPECT_EQ(t->BoundsRect(), QRect(145, 55, 30, 121));
  t->SetAngle(TRotation::r270);  // still vertical: no swap
  EXPECT_EQ(t->BoundsRect(), QRect(145, 55, 30, 121));
  t->SetAngle(TRotation::r180);
  EXPECT_EQ(t->Width(), 121);
  EXPECT_EQ(t->Height(), 30);
  EXPECT_EQ(t->Angle(), TRotation::r180);
}

TEST(ItemGeometry, AlignmentAndBarTypeKeepTheirOldValueOnABadOne) {
  TptBarCode b;
  // 9 and -1 are refused, so 5 remains. For the bar type, 23 is refused and 7 remains.
  b.SetAlignment(5);
  b.SetAlignment(9);
  b.SetAlignment(-1);
  EXPECT_EQ(b.Alignment(), 5);
  b.SetBarType(7);
  b.SetBarType(23);
  EXPECT_EQ(b.BarType(), 7);
  // A new barcode starts at 240 x 120.
  EXPECT_EQ(b.BoundsRect(), QRect(0, 0, 240, 120));
}

TEST(TableItem, ColumnBoundariesResizeColumns) {
  TptGrid g;
  g.SetBounds(0, 0, 400, 200);
  g.SetSelected(TSelectState::ssSelected);
  // 96 dpi until painted: 10 mm = 37.8 px; first boundary at 6 + 37.8 = 43.8.
  g.MouseDown(At(44, 100));
  EXPECT_EQ(g.Operation(), TOperateType::otColSize);
  EXPECT_EQ(g.SizingColumn(), 0);
  EXPECT_EQ(g.Cursor(), Qt::SplitHCursor);
  // 38 px at 96 dpi is about 10.05 mm, so column 0 grows from 10 to about 20.05 mm while the
  // table's box stays as it was.
  g.MouseMove(At(44 + 38, 100));
  EXPECT_NEAR(g.Columns(0).Width, 20.05, 0.01);
  EXPECT_EQ(g.BoundsRect(), QRect(0, 0, 400, 200));
  g.MouseMove(At(0, 100));  // a width of 0 or less is not taken
  EXPECT_NEAR(g.Columns(0).Width, 20.05, 0.01);
  g.MouseUp(At(0, 100));
  // The release clears the sizing column to -1.
  EXPECT_EQ(g.SizingColumn(), -1);

  // Between boundaries the table moves; handles still resize.
  g.MouseDown(At(150, 100));
  EXPECT_EQ(g.Operation(), TOperateType::otMove);
  g.MouseUp(At(150, 100));
  // At x 398 the right handle takes precedence over any column boundary.
  g.MouseDown(At(398, 100));
  EXPECT_EQ(g.Operation(), TOperateType::otRight);
  g.MouseUp(At(398, 100));
}

TEST(TableItem, OtherButtonsAreIgnoredEntirely) {
  TptGrid g;
  g.SetSelected(TSelectState::ssSelected);
  int calls = 0;
  g.OnMouseDown = [&](TCustomTool&, const ToolMouseEvent&) { ++calls; };
  // A right-button press neither calls OnMouseDown nor starts an operation.
  g.MouseDown(At(100, 100, Qt::RightButton));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(g.Operation(), TOperateType::otNone);
  g.MouseDown(At(100, 100));
  EXPECT_EQ(calls, 1);
}

TEST(TableItem, ColumnCountAddsDefaultsAndDropsFromTheEnd) {
  TptGrid g;
  EXPECT_EQ(g.ColCount(), 5);
  g.Columns(1).Caption = QStringLiteral("keep");
  // Shrinking drops columns from the end; growing again adds new columns with an empty caption and
  // a width of 10. Column 1 is kept throughout.
  g.SetColCount(2);
  g.SetColCount(4);
  EXPECT_EQ(g.Columns(1).Caption, QStringLiteral("keep"));
  EXPECT_EQ(g.Columns(3).Caption, QString());
  EXPECT_DOUBLE_EQ(g.Columns(3).Width, 10);
  // Negative counts give 0, and too large counts stop at kGridMaxCols. Indexing past the end
  // throws std::out_of_range.
  g.SetColCount(-1);
  EXPECT_EQ(g.ColCount(), 0);
  g.SetColCount(1 << 30);
  EXPECT_EQ(g.ColCount(), kGridMaxCols);
  EXPECT_THROW(g.Columns(kGridMaxCols), std::out_of_range);
}

TEST(ToolList, InsertDeleteAndIndexChecks) {
  TptText a, b, c, d;
  TptToolList l;
  l.Add(&a);
  l.Add(&b);
  l.Add(&c);
  l.Insert(0, &d);
  EXPECT_EQ(l.List, (std::vector<TCustomTool*>{&d, &a, &b, &c}));
  l.Exchange(0, 3);
  EXPECT_EQ(l.First(), &c);
  EXPECT_EQ(l.Last(), &d);
  l.Remove(&a);
  EXPECT_EQ(l.IndexOf(&a), -1);
  EXPECT_EQ(l.IndexOf(&b), 1);
  // After the removal, 3 items remain, so -1 and 3 are both out of range for Items and Delete.
  for (int bad : {-1, 3}) {
    try {
      l.Items(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const PrintError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("索引越界!"));
    }
    EXPECT_THROW(l.Delete(bad), PrintError);
  }
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  // First on an empty list gives nullptr rather than an error.
  EXPECT_EQ(l.First(), nullptr);
}

TEST(PrintScene, ViewScaleRescalesItemsAndRotationCountsQuarterTurns) {
  TprintScene s(QStringLiteral("F"), 210, 297);
  auto* t = s.AddTool(std::make_unique<TptText>());
  t->SetBounds(93, 40, 121, 30);
  int scaleEvents = 0;
  std::vector<int> turns;
  s.OnChangeScale = [&](TprintScene&) { ++scaleEvents; };
  s.OnChangeRotate = [&](TprintScene&, int n) { turns.push_back(n); };
  s.SetViewScale(4);
  // The same inner-box scaling as for items: 14 + 4 × 107.
  EXPECT_EQ(t->Width(), 14 + 4 * 107);
  EXPECT_EQ(scaleEvents, 1);
  s.SetViewRotate(TRotation::r270);
  s.SetViewRotate(TRotation::r270);
  s.SetViewRotate(TRotation::r090);
  // Each change reports quarter turns from the old rotation. From none to r270 is 3 and from r270
  // to r090 is 2. Setting r270 again reports nothing.
  EXPECT_EQ(turns, std::vector<int>({3, 2}));
}

TEST(PrintScene, NewSceneFreesItemsAndKeepsTheClipboard) {
  TprintScene s(QStringLiteral("F"), 100, 50);
  EXPECT_DOUBLE_EQ(s.LbWidth, 100);
  EXPECT_EQ(s.LbRowCount, 1);
  bool freed = false;
  auto* t = s.AddTool(std::make_unique<TptText>());
  t->OnDestroy = [&](TCustomTool&) { freed = true; };
  s.SelectList.Add(t);
  s.CopyToClipboard({t});
  s.LeftMargin = 5;
  // NewScene frees every item and empties the selection, but keeps the clipboard. It also resets
  // the page to 210 × 297 with zero margins.
  s.NewScene();
  EXPECT_TRUE(freed);
  EXPECT_EQ(s.ToolList.Count(), 0);
  EXPECT_EQ(s.SelectList.Count(), 0);
  EXPECT_EQ(s.ClipboardList.size(), 1u);
  EXPECT_EQ(s.WayName(), QStringLiteral("新建方案"));
  EXPECT_DOUBLE_EQ(s.Width, 210);
  EXPECT_DOUBLE_EQ(s.LeftMargin, 0);
  EXPECT_DOUBLE_EQ(s.ClienbtHeight(), 297);
}

TEST(PrintScene, ClipboardHoldsCopiesThatOutliveTheirItems) {
  TprintScene s(QStringLiteral("F"), 100, 50);
  auto* g = static_cast<TptGrid*>(s.AddTool(std::make_unique<TptGrid>()));
  g->SetBoxMm(QRectF(5.55, 6.66, 40, 20));
  g->SetColCount(2);
  g->Columns(1).Caption = QStringLiteral("数量");
  g->SetSelected(TSelectState::ssSelected);
  int handlerCalls = 0;
  g->OnDblClick = [&](TCustomTool&) { ++handlerCalls; };
  s.CopyToClipboard({g});
  // The clipboard holds its own copy, so deleting the source item leaves it intact.
  s.DeleteTool(g);  // the copy does not share the item
  ASSERT_EQ(s.ClipboardList.size(), 1u);

  const std::vector<TCustomTool*> pasted = s.PasteClipboard();
  ASSERT_EQ(pasted.size(), 1u);
  ASSERT_EQ(s.ToolList.Count(), 1);
  auto* copy = dynamic_cast<TptGrid*>(pasted[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->BoxMm(), QRectF(5.55, 6.66, 40, 20));
  EXPECT_EQ(copy->ColCount(), 2);
  EXPECT_EQ(copy->Columns(1).Caption, QStringLiteral("数量"));
  // A pasted copy is unselected and carries no event handlers, so DblClick reaches nothing.
  EXPECT_EQ(copy->Selected(), TSelectState::ssNone);
  copy->DblClick();
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_EQ(s.ClipboardList.size(), 1u);  // pasting again gives another copy
  // Each paste makes a new item from the clipboard entry, which stays in place.
  EXPECT_NE(s.PasteClipboard()[0], pasted[0]);
}
