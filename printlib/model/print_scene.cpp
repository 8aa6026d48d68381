/*
 * Holds a print page's items. TptToolList is a plain ordered list of item pointers, used for the
 * item order and for the selection. TprintScene owns the items in owned_ and the clipboard copies
 * in ClipboardList, and keeps both lists in step whenever it adds or frees an item. Its setters
 * store a value and then fire the matching callback, and the free functions bound label counts and
 * check or move items against the label surface in millimetres.
 */
#include "printlib/model/print_scene.h"

#include <algorithm>

namespace {
const QString kIndexOutOfRange = QStringLiteral("索引越界!");
}

// ---------------------------------------------------------------- TptToolList

void TptToolList::Check(int i) const {
  // Every indexed access goes through here, so an index outside 0..Count-1 raises PrintError
  // instead of reading past the vector.
  if (i < 0 || i >= Count()) throw PrintError(kIndexOutOfRange);
}

void TptToolList::SetCount(int n) { List.resize(static_cast<size_t>(std::max(0, n)), nullptr); }

int TptToolList::Add(TCustomTool* item) {
  List.push_back(item);
  return Count() - 1;
}

TCustomTool* TptToolList::Items(int i) const {
  Check(i);
  return List[static_cast<size_t>(i)];
}

void TptToolList::Delete(int i) {
  Check(i);
  List.erase(List.begin() + i);
}

void TptToolList::Insert(int i, TCustomTool* item) {
  if (i < 0 || i > Count()) throw PrintError(kIndexOutOfRange);
  List.insert(List.begin() + i, item);
}

void TptToolList::Exchange(int i, int j) {
  Check(i);
  Check(j);
  std::swap(List[static_cast<size_t>(i)], List[static_cast<size_t>(j)]);
}

int TptToolList::IndexOf(const TCustomTool* item) const {
  const auto it = std::find(List.begin(), List.end(), item);
  return it == List.end() ? -1 : static_cast<int>(it - List.begin());
}

void TptToolList::Remove(const TCustomTool* item) {
  const int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

// ---------------------------------------------------------------- TprintScene

int ClampLabelCells(long long n) { return static_cast<int>(std::clamp<long long>(n, 1, kLabelMaxCells)); }

TprintScene::TprintScene(const QString& AModuleName, double AWidth, double AHeight)
    : ModuleName(AModuleName), Width(AWidth), Height(AHeight), LbWidth(AWidth), LbHeight(AHeight) {}

// The lists are emptied first, so neither of them still points at an item while member destruction
// frees owned_.
TprintScene::~TprintScene() {
  SelectList.Clear();
  ToolList.Clear();
}

TCustomTool* TprintScene::AddTool(std::unique_ptr<TCustomTool> item) {
  if (!item) return nullptr;
  item->SetSurfaceResolution(PixelPerMmX, PixelPerMmY);
  owned_.push_back(std::move(item));
  TCustomTool* raw = owned_.back().get();
  ToolList.Add(raw);
  return raw;
}

void TprintScene::DeleteTool(TCustomTool* item) {
  if (!item) return;
  SelectList.Remove(item);
  ToolList.Remove(item);
  const auto it = std::find_if(owned_.begin(), owned_.end(), [item](const auto& p) { return p.get() == item; });
  if (it == owned_.end()) return;
  // The item is moved out of owned_ before it is freed, so it is destroyed only when this function
  // returns, after both lists have dropped it.
  std::unique_ptr<TCustomTool> doomed = std::move(*it);
  owned_.erase(it);
}

void TprintScene::DeleteAllTools() {
  for (TCustomTool* t : SelectList.List)
    if (t) t->SetSelected(TSelectState::ssNone);
  SelectList.Clear();
  ToolList.Clear();
  // Swapping into a local empties owned_ at once; the items are freed when doomed goes out of
  // scope, and by then no list points at them.
  std::vector<std::unique_ptr<TCustomTool>> doomed;
  doomed.swap(owned_);
}

void TprintScene::ClearClipboard() { ClipboardList.clear(); }

void TprintScene::CopyToClipboard(const std::vector<TCustomTool*>& items) {
  // The copies are built aside and swapped in, so if a Clone throws, the clipboard keeps what it
  // held.
  std::vector<std::unique_ptr<TCustomTool>> copies;
  for (const TCustomTool* t : items)
    if (t) copies.push_back(t->Clone());
  ClipboardList.swap(copies);
}

std::vector<TCustomTool*> TprintScene::PasteClipboard() {
  std::vector<TCustomTool*> added;
  for (const auto& t : ClipboardList) added.push_back(AddTool(t->Clone()));
  return added;
}

void TprintScene::NewScene() {
  DeleteAllTools();
  SetWayName(QStringLiteral("新建方案"));
  IsDefaultWay = false;
  Orientation = TPrinterOrientation::poPortrait;
  Width = 210;
  Height = 297;
  LeftMargin = RightMargin = TopMargin = BottomMargin = 0;
  LbWidth = 210;
  LbHeight = 297;
  LbLandscape = 0;
  Lbportrait = 0;
  LbRowCount = 1;
  LbColCount = 1;
}

void TprintScene::SetViewScale(double v) {
  viewScale_ = v;
  for (TCustomTool* t : ToolList.List)
    if (t) t->SetScale(v);
  if (OnChangeScale) OnChangeScale(*this);
}

void TprintScene::SetViewRotate(TRotation v) {
  if (v == viewRotate_) return;
  // Quarter turns forward from the old rotation to the new one, kept in 0..3 by adding 4 first;
  // with rotations numbered 0 to 3, going from 3 to 1 gives (1 - 3 + 4) % 4 = 2.
  const int turns = (static_cast<int>(v) - static_cast<int>(viewRotate_) + 4) % 4;
  viewRotate_ = v;
  if (OnChangeRotate) OnChangeRotate(*this, turns);
}

void TprintScene::SetWayName(const QString& v) {
  wayName_ = v;
  if (OnChangeWayName) OnChangeWayName(*this);
}

void TprintScene::SetDefaultPrint(const QString& v) {
  defaultPrint_ = v;
  if (OnChangeDefaultPrint) OnChangeDefaultPrint(*this);
}

void TprintScene::ClearToolTimes() {
  for (TCustomTool* t : ToolList.List)
    if (t) t->CurRow = t->TimesPerPage = t->RowsPerPage = 0;
}

namespace {
// Millimetres read back from surface pixels are not exact: an item flush with the
// label's edge is inside it.
constexpr double kLabelEdgeSlackMm = 1e-6;
}  // namespace

std::vector<TCustomTool*> ItemsOutsideLabel(const TprintScene& s) {
  std::vector<TCustomTool*> out;
  const QSizeF label = s.SurfaceMm();
  for (TCustomTool* t : s.ToolList.List) {
    if (!t) continue;
    const QRectF b = t->BoxMm().normalized();
    if (b.left() < -kLabelEdgeSlackMm || b.top() < -kLabelEdgeSlackMm ||
        b.right() > label.width() + kLabelEdgeSlackMm || b.bottom() > label.height() + kLabelEdgeSlackMm)
      out.push_back(t);
  }
  return out;
}

void MoveIntoLabel(TCustomTool& item, const QSizeF& surfaceMm) {
  const QRectF b = item.BoxMm().normalized();
  // A negative surface size counts as 0, and w and h never exceed W and H, so W - w and H - h are
  // never negative and std::clamp always gets lo <= hi. Example: on a 50 x 30 label, a box at (48,
  // 10, 5, 4) has its left clamped to 0..45, giving (45, 10, 5, 4); a box 60 wide shrinks to 50
  // and its left becomes 0.
  const double W = std::max(0.0, surfaceMm.width()), H = std::max(0.0, surfaceMm.height());
  const double w = std::min(b.width(), W), h = std::min(b.height(), H);
  const QRectF moved(std::clamp(b.left(), 0.0, W - w), std::clamp(b.top(), 0.0, H - h), w, h);
  if (moved != b) item.SetBoxMm(moved);
}
