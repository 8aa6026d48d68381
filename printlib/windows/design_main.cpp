/*
 * Runs the template designer dialog on a page model that belongs to the caller. The constructor
 * builds the toolbar, the tool group and a scroll area whose work area holds two rulers and the
 * white surface. Each item on the page gets a ToolControl child on the surface, and its mouse
 * callbacks are routed to the ItemMouse* methods. A drag on the surface either selects the items
 * it touches or sizes a new item, depending on toolType_. Keys reach HandleKey through an
 * application-wide event filter. The selection lives in scene_.SelectList, and every change to it
 * ends in RestateSelection so each item's state matches the count.
 */
#include "printlib/windows/design_main.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/web_address.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/model/template_io.h"
#include "printlib/render/barcode_errors.h"
#include "printlib/windows/tool_control.h"
#include "printlib/windows/page_setup.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_job.h"

namespace {

// Where the surface sits in the work area, right of and below the rulers.
constexpr int kSurfaceLeft = 32;
constexpr int kSurfaceTop = 34;
// The rulers fill the strip just above and just left of the surface, so the horizontal one starts
// at y 34-24=10 and the vertical one at x 32-24=8.
constexpr int kRulerThickness = 24;

// A function-local static shared by every designer window; SetPropertyEditor replaces it, and
// BtnSxClick reads it at each call, so an editor installed later also reaches windows already
// open.
TFrmDesignMain::PropertyEditor& PropertyEditorHook() {
  static TFrmDesignMain::PropertyEditor editor;
  return editor;
}

// Exact equality: a second held button, or any modifier such as Ctrl or Alt, makes both tests
// false.
bool ExactlyLeft(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  return buttons == Qt::LeftButton && mods == Qt::NoModifier;
}
bool ShiftLeft(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  return buttons == Qt::LeftButton && mods == Qt::ShiftModifier;
}

// One past the last column, e.g. Left 10 and Width 5 give 15.
int RightEdge(const TCustomTool* t) { return t->Left() + t->Width(); }
int BottomEdge(const TCustomTool* t) { return t->Top() + t->Height(); }

}  // namespace

namespace designer {

// The white page the items live on; the rubber band is drawn over it.
class DesignSurface : public QWidget {
 public:
  DesignSurface(TFrmDesignMain* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("PanPrint"));
    setAutoFillBackground(true);
    // Inside the scroll area a child would inherit its darker background role.
    setBackgroundRole(QPalette::Window);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without tracking, move events arrive only while a button is held, which is the only time the
    // rubber band can change.
    setMouseTracking(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Press passes only the button that changed, while move passes every held button; positions
    // become integer surface pixels, and each entry from Qt runs inside RunGuarded as elsewhere in
    // this file.
    RunGuarded([&] { owner_->SurfaceMouseDown(e->button(), e->modifiers(), e->position().toPoint()); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    RunGuarded([&] { owner_->SurfaceMouseMove(e->buttons(), e->modifiers(), e->position().toPoint()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    RunGuarded([&] {
      // The global position lets the context menu pop up under the cursor.
      owner_->SurfaceMouseUp(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
    });
  }
  void paintEvent(QPaintEvent*) override {
    // Only the band is drawn here; the white comes from autofill and the items are child controls
    // that paint themselves, and a null band (no drag) draws nothing.
    const QRect band = owner_->Band();
    if (band.isNull()) return;
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band);
  }

 private:
  TFrmDesignMain* owner_;
};

// A ruler strip with a tick every millimetre at the view scale, labelled every
// centimetre.
class Ruler : public QWidget {
 public:
  // pixelsPerMm_ starts at 0, so the strip stays plain yellow until ResizeSurface sets a scale.
  Ruler(Qt::Orientation o, QWidget* parent) : QWidget(parent), orientation_(o) {}
  void SetPixelsPerMm(double v) {
    pixelsPerMm_ = v;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::yellow);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(Qt::red);
    // Fill and font come first so even an unscaled strip shows yellow; the negated test also
    // rejects NaN.
    if (!(pixelsPerMm_ > 0)) return;
    const bool across = orientation_ == Qt::Horizontal;
    const int length = across ? width() : height();
    const int thick = across ? height() : width();
    for (int n = 0;; ++n) {
      // Each tick position comes from n directly, so rounding never accumulates: at 3.78 px/mm, mm
      // 1 sits at 3, mm 2 at 7 and mm 10 at 37.
      const int at = static_cast<int>(std::trunc(n * pixelsPerMm_));
      if (at > length) break;
      // Tick length by rank: centimetre ticks start at 0, half-centimetre at 8, the rest at 14, so
      // on a 24 px ruler they run 24, 16 and 10 px.
      const int from = n % 10 == 0 ? 0 : (n % 5 == 0 ? 8 : 14);
      if (across)
        p.drawLine(at, from, at, thick);
      else
        p.drawLine(from, at, thick, at);
      // Labels start at 1 cm, so the zero mark has none; n=20 gives "2".
      if (n >= 10 && n % 10 == 0) {
        const QString label = QString::number(n / 10);
        if (across)
          p.drawText(at + 2, p.fontMetrics().ascent(), label);
        else
          p.drawText(0, at + 2 + p.fontMetrics().ascent(), label);
      }
    }
  }

 private:
  Qt::Orientation orientation_;
  double pixelsPerMm_ = 0;
};

}  // namespace designer

using designer::DesignSurface;
using designer::Ruler;

// ---------------------------------------------------------------- creation

TFrmDesignMain::TFrmDesignMain(TprintScene& scene, QWidget* parent)
    : QDialog(parent),
      scene_(scene),
      pixelPerMmX_(scene.PixelPerMmX),
      pixelPerMmY_(scene.PixelPerMmY),
      openWeb_(&platform::OpenWebAddress),
      barcodeErrors_(std::make_unique<BarcodeErrorScope>(this)) {
  setObjectName(QStringLiteral("TFrmDesignMain"));
  setWindowTitle(QStringLiteral("自定义打印模板设计"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  UseLibraryFont(*this);
  resize(1126, 757);
  BuildLayout();
  // Keeps surface and rulers in step with the scene's view scale; the lambda captures this, so the
  // destructor clears it.
  scene_.OnChangeScale = [this](TprintScene&) { ResizeSurface(); };
  OpenTemplate();
  // The page setup offers the page as the default scheme until the user says otherwise.
  scene_.IsDefaultWay = true;
  // Disables both save commands until a caller supplies a callback; it needs BuildLayout's
  // btnSave_ and saveMenuItem_.
  SetSaveCallback({});
  // Taken after the template is opened, so the page as opened counts as unchanged when reject
  // compares.
  savedText_ = PageText();
  // The window sees every key first, whichever of its controls has the focus.
  qApp->installEventFilter(this);
}

TFrmDesignMain::~TFrmDesignMain() {
  // Removed first, so no key reaches the window while it is being torn down.
  qApp->removeEventFilter(this);
  scene_.OnChangeScale = nullptr;
  // Resets every selected item to ssNone and empties SelectList, so the caller gets its page back
  // with nothing selected.
  UnselectItem();
  // The controls let go of their items; the page keeps them for its caller.
  for (ToolControl* c : panPrint_->findChildren<ToolControl*>()) delete c;
  scene_.ClearClipboard();
}

void TFrmDesignMain::setVisible(bool visible) {
  // True only on the hidden-to-shown transition, so repeated show calls do not refit the window.
  const bool opening = visible && !isVisible();
  if (opening) FitOnScreen(*this);
  QDialog::setVisible(visible);
  // The frame the window manager puts round the window is known once it is shown.
  if (opening) QTimer::singleShot(0, this, [this] { RunGuarded([this] { FitOnScreen(*this); }); });
}

// Static: it affects every designer, not just this one.
void TFrmDesignMain::SetPropertyEditor(PropertyEditor editor) { PropertyEditorHook() = std::move(editor); }

void TFrmDesignMain::SetSaveCallback(SaveCallback callback) {
  save_ = std::move(callback);
  btnSave_->setEnabled(static_cast<bool>(save_));
  saveMenuItem_->setEnabled(static_cast<bool>(save_));
}

QWidget* TFrmDesignMain::PanPrint() const { return panPrint_; }

// Buttons never take focus, so clicking one leaves the keyboard focus where it was. A null handler
// leaves wiring to the caller. The object name matters, because the context menu finds buttons by
// it.
QToolButton* TFrmDesignMain::AddButton(QWidget* parent, const char* name, const QString& text,
                                       const QString& hint, void (TFrmDesignMain::*handler)()) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setFocusPolicy(Qt::NoFocus);
  if (handler) connect(b, &QToolButton::clicked, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
  if (parent->layout()) parent->layout()->addWidget(b);
  return b;
}

// Top row of command buttons, then a body row with the insert-tool group on the left and the
// scrolling work area taking the rest.
void TFrmDesignMain::BuildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);

  auto* top = new QWidget(this);
  top->setLayout(new QHBoxLayout);
  top->layout()->setContentsMargins(0, 0, 0, 0);
  auto* btnNew = AddButton(top, "BtnNew", QStringLiteral("新建"), QStringLiteral("新建"), nullptr);
  btnNew->hide();  // starting over would throw away the caller's template
  btnSave_ = AddButton(top, "BtnSave", QStringLiteral("保存"), QStringLiteral("保存"), &TFrmDesignMain::BtnSaveClick);
  auto* pageSetup = AddButton(top, "BtnPageSetup", QStringLiteral("页大小"), QStringLiteral("页面设置"), nullptr);
  // Runs the page setup modally and acts only on its result; any ReturnState other than 1 leaves
  // the page untouched.
  connect(pageSetup, &QToolButton::clicked, this, [this] {
    RunGuarded([&] {
      TFrmPageSetup setup(this);
      setup.SetInit(scene_, true, scene_.IsDefaultWay);
      setup.exec();
      if (setup.ReturnState != 1) return;
      scene_.IsDefaultWay = setup.DefaultWay;
      // Resized before the update, so the repaint uses the new page size.
      ResizeSurface();
      panPrint_->update();
      // A smaller label (a page made a label sheet) leaves items where nothing prints
      // and the surface does not show them.
      OfferItemsOutsideLabel(false);
    });
  });
  AddButton(top, "BtnPrint", QStringLiteral("打印设置"), QStringLiteral("打印设置"), &TFrmDesignMain::BtnPrintClick);
  AddButton(top, "BtnPreview", QStringLiteral("预览"), QStringLiteral("预览"), &TFrmDesignMain::BtnPreviewClick);
  AddButton(top, "BtnZoomIn", QStringLiteral("放大"), QStringLiteral("放大"), &TFrmDesignMain::BtnZoomInClick);
  AddButton(top, "BtnZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小"), &TFrmDesignMain::BtnZoomOutClick);
  AddButton(top, "BtnToFront", QStringLiteral("移到上一层"), QStringLiteral("移到上一层"),
            &TFrmDesignMain::BtnToFrontClick);
  AddButton(top, "BtnToBack", QStringLiteral("移到下一层"), QStringLiteral("移到下一层"),
            &TFrmDesignMain::BtnToBackClick);
  AddButton(top, "btn7", QStringLiteral("模板设计帮助"), QStringLiteral("模板设计帮助"), &TFrmDesignMain::btn7Click);
  AddButton(top, "btnSx", QStringLiteral("关联双击设置属性"), QStringLiteral("关联双击设置属性"),
            &TFrmDesignMain::BtnSxClick)
      ->hide();
  static_cast<QHBoxLayout*>(top->layout())->addStretch();
  outer->addWidget(top);

  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  auto* tools = new QGroupBox(QStringLiteral("插入工具"), this);
  tools->setLayout(new QVBoxLayout);
  AddButton(tools, "BtnNone", QStringLiteral("选中"), QStringLiteral("选中"), &TFrmDesignMain::BtnNoneClick);
  AddButton(tools, "BtnAddText", QStringLiteral("插入文字"), QStringLiteral("插入文字"),
            &TFrmDesignMain::BtnAddTextClick);
  AddButton(tools, "BtnAddGrid", QStringLiteral("插入表格"), QStringLiteral("插入表格"),
            &TFrmDesignMain::BtnAddGridClick);
  AddButton(tools, "BtnAddPic", QStringLiteral("插入图片"), QStringLiteral("插入图片"),
            &TFrmDesignMain::BtnAddPicClick);
  AddButton(tools, "BtnAddShape", QStringLiteral("插入条码"), QStringLiteral("插入条码"),
            &TFrmDesignMain::BtnAddShapeClick);
  AddButton(tools, "BtnAddBarCode", QStringLiteral("画形状"), QStringLiteral("画形状"),
            &TFrmDesignMain::BtnAddBarCodeClick)
      ->hide();  // shapes are not offered: two of its three entries do nothing
  AddButton(tools, "BtnLeft", QStringLiteral("左对齐"), QStringLiteral("左对齐"), &TFrmDesignMain::BtnLeftClick);
  AddButton(tools, "BtnRight", QStringLiteral("右对齐"), QStringLiteral("右对齐"), &TFrmDesignMain::BtnRightClick);
  AddButton(tools, "BtnTop", QStringLiteral("上对齐"), QStringLiteral("上对齐"), &TFrmDesignMain::BtnTopClick);
  AddButton(tools, "BtnBotton", QStringLiteral("下对齐"), QStringLiteral("下对齐"),
            &TFrmDesignMain::BtnBottonClick);
  // Growing and shrinking by a step has no rule of its own; the buttons keep their
  // places for the layout users know and stay inactive.
  AddButton(tools, "Btn1", QStringLiteral("增加宽度"), QStringLiteral("增加宽度"), nullptr)->setEnabled(false);
  // Btn2 and Btn3 copy the first selected item's width or height to the others; see Btn2Click.
  AddButton(tools, "Btn2", QStringLiteral("减小宽度"), QStringLiteral("减小宽度"), &TFrmDesignMain::Btn2Click);
  AddButton(tools, "Btn3", QStringLiteral("增加高度"), QStringLiteral("增加高度"), &TFrmDesignMain::Btn3Click);
  AddButton(tools, "Btn4", QStringLiteral("减小高度"), QStringLiteral("减小高度"), nullptr)->setEnabled(false);
  AddButton(tools, "Btn5", QStringLiteral("水平等间距"), QStringLiteral("水平等间距"), &TFrmDesignMain::Btn5Click);
  AddButton(tools, "Btn6", QStringLiteral("垂直等间距"), QStringLiteral("垂直等间距"), &TFrmDesignMain::Btn6Click);
  static_cast<QVBoxLayout*>(tools->layout())->addStretch();
  body->addWidget(tools);

  panMain_ = new QScrollArea(this);
  panMain_->setObjectName(QStringLiteral("PanMain"));
  panMain_->setBackgroundRole(QPalette::Dark);
  // The work area has no layout: rulers and surface sit at fixed places, so ResizeSurface sizes it
  // itself, and the scroll area scrolls over that size.
  workArea_ = new QWidget;
  workArea_->setAutoFillBackground(true);
  QPalette grey = workArea_->palette();
  grey.setColor(QPalette::Window, Qt::gray);
  workArea_->setPalette(grey);
  pbxHorizontal_ = new Ruler(Qt::Horizontal, workArea_);
  pbxHorizontal_->setObjectName(QStringLiteral("PbxHorizontal"));
  pbxVertical_ = new Ruler(Qt::Vertical, workArea_);
  pbxVertical_->setObjectName(QStringLiteral("PbxVertical"));
  // Placed at the fixed offset that leaves room for both rulers.
  panPrint_ = new DesignSurface(this, workArea_);
  panPrint_->move(kSurfaceLeft, kSurfaceTop);
  panMain_->setWidget(workArea_);
  body->addWidget(panMain_, 1);

  mmShape_ = new QMenu(this);
  // Only the first entry is connected, to sssClick; the other two are added without a handler.
  connect(mmShape_->addAction(QStringLiteral("直线")), &QAction::triggered, this,
          [this] { RunGuarded([&] { sssClick(); }); });
  mmShape_->addAction(QStringLiteral("矩形"));
  mmShape_->addAction(QStringLiteral("圆形"));

  pmView_ = new QMenu(this);
  pmView_->setObjectName(QStringLiteral("PmView"));
  // Each menu entry clicks the button of that object name, so it shares the button's handler and
  // enabled state; a missing or disabled button makes the entry do nothing.
  auto clickOf = [this](const char* name) {
    return [this, name] {
      if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name)); b && b->isEnabled()) b->click();
    };
  };
  connect(pmView_->addAction(QStringLiteral("打印预览")), &QAction::triggered, this, clickOf("BtnPreview"));
  pmView_->addAction(QStringLiteral("打印"))->setVisible(false);
  saveMenuItem_ = pmView_->addAction(QStringLiteral("保存当前模板"));
  connect(saveMenuItem_, &QAction::triggered, this, clickOf("BtnSave"));
  pmView_->addSeparator();
  connect(pmView_->addAction(QStringLiteral("页面设置...")), &QAction::triggered, this, clickOf("BtnPageSetup"));
  pmView_->addSeparator();
  connect(pmView_->addAction(QStringLiteral("插入文字")), &QAction::triggered, this, clickOf("BtnAddText"));
  connect(pmView_->addAction(QStringLiteral("插入表格")), &QAction::triggered, this, clickOf("BtnAddGrid"));
  connect(pmView_->addAction(QStringLiteral("插入图片")), &QAction::triggered, this, clickOf("BtnAddPic"));
  connect(pmView_->addAction(QStringLiteral("插入条码")), &QAction::triggered, this, clickOf("BtnAddShape"));
  pmView_->addSeparator();
  QAction* selectAll = pmView_->addAction(QStringLiteral("选择全部项目"));
  selectAll->setShortcut(QKeySequence::SelectAll);
  connect(selectAll, &QAction::triggered, this, [this] { RunGuarded([this] { SelectAllItems(); }); });
  connect(pmView_->addAction(QStringLiteral("标签以外的项目...")), &QAction::triggered, this,
          [this] { RunGuarded([this] { OfferItemsOutsideLabel(true); }); });
}

// Surface size = millimetres × px/mm × view scale, truncated and passed through ClampCoord, e.g.
// 100 mm at 3.78 px/mm and scale 2 gives 756 px. The rulers get the same scale so their ticks line
// up, and the work area adds a 40 px margin right and below.
void TFrmDesignMain::ResizeSurface() {
  const double vs = scene_.ViewScale();
  const QSizeF mm = scene_.SurfaceMm();
  const int w = ClampCoord(std::trunc(mm.width() * pixelPerMmX_ * vs));
  const int h = ClampCoord(std::trunc(mm.height() * pixelPerMmY_ * vs));
  panPrint_->resize(std::max(0, w), std::max(0, h));
  pbxHorizontal_->setGeometry(kSurfaceLeft, kSurfaceTop - kRulerThickness, std::max(0, w), kRulerThickness);
  pbxVertical_->setGeometry(kSurfaceLeft - kRulerThickness, kSurfaceTop, kRulerThickness, std::max(0, h));
  pbxHorizontal_->SetPixelsPerMm(pixelPerMmX_ * vs);
  pbxVertical_->SetPixelsPerMm(pixelPerMmY_ * vs);
  workArea_->resize(kSurfaceLeft + std::max(0, w) + 40, kSurfaceTop + std::max(0, h) + 40);
}

void TFrmDesignMain::OpenTemplate() {
  // The caller read the template into the page; the designer shows what it holds.
  for (TCustomTool* item : scene_.ToolList.List)
    if (item) AttachItem(*item);
  ResizeSurface();
}

// Routes the item's mouse events to the designer, and a double click opens the property editor.
// The control is only parented to the surface; ControlOf finds it again by scanning the surface's
// children.
void TFrmDesignMain::AttachItem(TCustomTool& item) {
  item.OnMouseDown = [this](TCustomTool& t, const ToolMouseEvent& e) { ItemMouseDown(t, e); };
  item.OnMouseMove = [this](TCustomTool& t, const ToolMouseEvent& e) { ItemMouseMove(t, e); };
  item.OnMouseUp = [this](TCustomTool& t, const ToolMouseEvent& e) { ItemMouseUp(t, e); };
  item.OnDblClick = [this](TCustomTool&) { BtnSxClick(); };
  auto* c = new ToolControl(&item, panPrint_);
  c->show();
}

ToolControl* TFrmDesignMain::ControlOf(const TCustomTool* item) const {
  // Linear scan; nullptr when the item has no control.
  for (ToolControl* c : panPrint_->findChildren<ToolControl*>())
    if (c->Item() == item) return c;
  return nullptr;
}

// ---------------------------------------------------------------- items and selection

TCustomTool* TFrmDesignMain::CreateItem(int left, int top, int width, int height) {
  const TToolType type = toolType_;
  // With the select tool there is nothing to insert, which is how a selection drag from
  // SurfaceMouseUp ends without a new item.
  if (type == TToolType::ttNone) return nullptr;
  std::unique_ptr<TCustomTool> made = CreateTool(type);
  // Resolution and scale are set before placing, so SetBounds keeps the item's default size at
  // this scale and takes only the drag's corner.
  made->SetSurfaceResolution(pixelPerMmX_, pixelPerMmY_);
  made->SetScale(scene_.ViewScale());
  made->SetBounds(left, top, made->Width(), made->Height());
  switch (type) {
    case TToolType::ttText:
      made->SetAutoSpace(false);
      made->SetCaption(QStringLiteral("文本abc"));
      break;
    case TToolType::ttGrid: {
      auto& g = static_cast<TptGrid&>(*made);
      g.SetAutoSpace(false);
      g.SetShowBorder(true);
      g.GridHeadRow = 1;
      g.GridHeadHeight = 8;
      g.pixel = pixelPerMmY_;
      break;
    }
    case TToolType::ttBarCode: made->SetCaption(QStringLiteral("01234567")); break;
    default: break;
  }
  // The scene takes ownership and keeps the item in ToolList; the pointer stays valid until
  // DeleteTool.
  TCustomTool* item = scene_.AddTool(std::move(made));
  AttachItem(*item);
  // The new item becomes the only selection, and the tool falls back to select, so the next drag
  // selects rather than inserting again.
  UnselectItem();
  SelectItem(item);
  SetTool(TToolType::ttNone);
  // A click with no extent opens the property editor, which needs exactly one selected item, as
  // just arranged. Otherwise the drag's size applies, e.g. a drag from (10,10) to (60,30) gives
  // 50×20.
  if (width < 1 || height < 1) {
    if (type == TToolType::ttText) item->SetHeight(38);
    BtnSxClick();
  } else {
    item->SetBounds(item->Left(), item->Top(), width, height);
  }
  return item;
}

std::vector<TCustomTool*> TFrmDesignMain::Selection() const {
  // A copy without nulls, so loops that unselect or delete do not walk the list they change.
  std::vector<TCustomTool*> out;
  for (TCustomTool* t : scene_.SelectList.List)
    if (t) out.push_back(t);
  return out;
}

void TFrmDesignMain::RestateSelection() {
  // One entry gives ssSelected, anything else ssMultiSelected; with no entries the loop does
  // nothing. So adding a second item turns the first from ssSelected to ssMultiSelected.
  const TSelectState state =
      scene_.SelectList.Count() == 1 ? TSelectState::ssSelected : TSelectState::ssMultiSelected;
  for (TCustomTool* t : scene_.SelectList.List)
    if (t) t->SetSelected(state);
}

void TFrmDesignMain::SelectItem(TCustomTool* item) {
  // Null and already-selected items are ignored, so SelectList holds no duplicates.
  if (!item || scene_.SelectList.IndexOf(item) >= 0) return;
  scene_.SelectList.Add(item);
  RestateSelection();
}

void TFrmDesignMain::UnselectItem(TCustomTool* item) {
  if (item) {
    item->SetSelected(TSelectState::ssNone);
    scene_.SelectList.Remove(item);
  } else {
    for (TCustomTool* t : scene_.SelectList.List)
      if (t) t->SetSelected(TSelectState::ssNone);
    scene_.SelectList.Clear();
  }
  RestateSelection();
}

void TFrmDesignMain::DeleteItem(TCustomTool* item) {
  if (!item) return;
  // An item leading a group drag ends that drag, so the mouse handlers no longer compare against a
  // deleted pointer.
  if (item == leader_) {
    leader_ = nullptr;
    multiSelected_ = false;
  }
  // deleteLater leaves the control alive until the event loop returns, so a control still inside
  // its own event is not destroyed under it.
  if (ToolControl* c = ControlOf(item)) c->deleteLater();
  scene_.DeleteTool(item);  // also leaves the selection
  RestateSelection();
}

void TFrmDesignMain::SetTool(TToolType type) {
  toolType_ = type;
  // The cursor shows whether the next drag inserts an item.
  panPrint_->setCursor(type == TToolType::ttNone ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// ---------------------------------------------------------------- surface mouse

QRect TFrmDesignMain::Band() const {
  if (!clientSelected_) return {};
  // normalized handles drags up or left: start (50,40) and corner (10,20) give a rect from
  // (10,20).
  return QRect(bandStart_, bandCorner_).normalized();
}

void TFrmDesignMain::SurfaceMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& pos) {
  // Any press except Shift+left, right clicks included, clears the selection; Shift+left keeps it
  // to add to. Only a plain or Shift left press starts the band.
  if (!ShiftLeft(button, mods)) UnselectItem();
  if (ExactlyLeft(button, mods) || ShiftLeft(button, mods)) {
    clientSelected_ = true;
    bandStart_ = bandCorner_ = pos;
  }
}

void TFrmDesignMain::SurfaceMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, const QPoint& pos) {
  // If the buttons or modifiers change mid-drag, the band freezes at its last corner until
  // release.
  if (!clientSelected_ || !(ExactlyLeft(buttons, mods) || ShiftLeft(buttons, mods))) return;
  bandCorner_ = pos;
  panPrint_->update();
}

void TFrmDesignMain::SurfaceMouseUp(Qt::MouseButton button, const QPoint& pos, const QPoint& globalPos) {
  if (clientSelected_) {
    bandCorner_ = pos;
    // Built from the corners inclusively, so right-left is the drag's extent: 0 for a plain click.
    const QRect band(QPoint(std::min(bandStart_.x(), bandCorner_.x()), std::min(bandStart_.y(), bandCorner_.y())),
                     QPoint(std::max(bandStart_.x(), bandCorner_.x()), std::max(bandStart_.y(), bandCorner_.y())));
    clientSelected_ = false;
    panPrint_->update();
    // With the select tool, every item whose bounds meet the band, widened by one pixel to the
    // right and bottom, joins the selection.
    if (toolType_ == TToolType::ttNone) {
      for (TCustomTool* t : scene_.ToolList.List)
        if (t && t->BoundsRect().intersects(band.adjusted(0, 0, 1, 1))) SelectItem(t);
    }
    // Called for every band; CreateItem returns at once for the select tool.
    CreateItem(band.left(), band.top(), band.right() - band.left(), band.bottom() - band.top());
  }
  // Right release shows the menu whether or not a band was active; a right press never starts one.
  if (button == Qt::RightButton) pmView_->popup(globalPos);
}

// ---------------------------------------------------------------- item mouse

void TFrmDesignMain::ItemMouseDown(TCustomTool& item, const ToolMouseEvent& e) {
  const bool shiftLeft = ShiftLeft(e.Button, e.Modifiers);
  // Unselected: a plain click replaces the selection, Shift+left adds to it. In a group:
  // Shift+left drops the item, a plain left makes it the leader of a group move. Already the only
  // selection: nothing changes.
  switch (item.Selected()) {
    case TSelectState::ssNone:
      if (!shiftLeft) UnselectItem();
      SelectItem(&item);
      break;
    case TSelectState::ssMultiSelected:
      if (shiftLeft) {
        UnselectItem(&item);
      } else if (ExactlyLeft(e.Button, e.Modifiers)) {
        multiSelected_ = true;
        leader_ = &item;
        item.SetSelected(TSelectState::ssSelected);  // the leader starts its own move
        // Start of the leader's move; FollowLeader measures from here.
        multiSelectP_ = QPoint(item.Left(), item.Top());
      }
      break;
    case TSelectState::ssSelected: break;
  }
}

// Followers move by the leader's change since the last call: a leader going from (10,10) to (14,7)
// shifts each other ssMultiSelected item by (4,-3). Recording the new position means the next call
// adds only fresh movement.
void TFrmDesignMain::FollowLeader(TCustomTool& leader) {
  const QPoint now(leader.Left(), leader.Top());
  const QPoint d = now - multiSelectP_;
  if (d.isNull()) return;
  for (TCustomTool* t : Selection())
    if (t != &leader && t->Selected() == TSelectState::ssMultiSelected)
      t->SetBounds(t->Left() + d.x(), t->Top() + d.y(), t->Width(), t->Height());
  multiSelectP_ = now;
}

void TFrmDesignMain::ItemMouseMove(TCustomTool& item, const ToolMouseEvent&) {
  // Only the leader's moves drag the group.
  if (multiSelected_ && &item == leader_) FollowLeader(item);
}

void TFrmDesignMain::ItemMouseUp(TCustomTool& item, const ToolMouseEvent& e) {
  // A right-button release leaves a group drag running.
  if (e.Button == Qt::RightButton) return;
  if (multiSelected_ && &item == leader_) {
    // The leader's last step happened after the group followed; the group catches up
    // so that all of it lands where the leader did.
    FollowLeader(item);
    multiSelected_ = false;
    leader_ = nullptr;
    // Back to the group state RestateSelection would give, since the selection still holds more
    // than one item.
    if (scene_.SelectList.Count() > 1) item.SetSelected(TSelectState::ssMultiSelected);
  }
}

// ---------------------------------------------------------------- keys

bool TFrmDesignMain::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees keys for the whole application, so it takes only presses while visible and
  // only for widgets whose top-level window is this dialog; keys in another window, such as a
  // modal preview, pass on.
  if (event->type() != QEvent::KeyPress || !isVisible()) return QDialog::eventFilter(watched, event);
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return QDialog::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  bool consumed = false;
  // Keypad flag dropped, so keypad arrows and Delete compare like the main keys; a consumed key
  // never reaches the focused control.
  RunGuarded([&] { consumed = HandleKey(k->key(), k->modifiers() & ~Qt::KeypadModifier); });
  return consumed || QDialog::eventFilter(watched, event);
}

// True when the key was used. Shift+arrow resizes the selection by 1 px, never below 1; Ctrl+arrow
// moves it by 1 px. Plain arrows and other Shift or Ctrl keys fall through to false.
bool TFrmDesignMain::HandleKey(int key, Qt::KeyboardModifiers mods) {
  // Esc closes as the close button does, asking first when a change would be lost.
  if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
    reject();
    return true;
  }
  if (key == Qt::Key_A && mods == Qt::ControlModifier) {
    SelectAllItems();
    return true;
  }
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
  if (mods == Qt::ShiftModifier || mods == Qt::ControlModifier) {
    if (!arrow) return false;
    for (TCustomTool* t : Selection()) {
      int l = t->Left(), tp = t->Top(), w = t->Width(), h = t->Height();
      if (mods == Qt::ShiftModifier) {
        if (key == Qt::Key_Left && w > 1) --w;
        if (key == Qt::Key_Up && h > 1) --h;
        if (key == Qt::Key_Right) ++w;
        if (key == Qt::Key_Down) ++h;
      } else {
        if (key == Qt::Key_Left) --l;
        if (key == Qt::Key_Up) --tp;
        if (key == Qt::Key_Right) ++l;
        if (key == Qt::Key_Down) ++tp;
      }
      t->SetBounds(l, tp, w, h);
    }
    return true;
  }
  // Any modifiers but Shift alone delete, Ctrl+Delete included; the copy is walked from its end,
  // and each item leaves the selection before it is deleted.
  if (key == Qt::Key_Delete && mods != Qt::ShiftModifier) {
    const std::vector<TCustomTool*> sel = Selection();
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
      UnselectItem(*it);
      DeleteItem(*it);
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- items outside the label

void TFrmDesignMain::SelectAllItems() {
  // SelectItem skips nulls and items already selected.
  for (TCustomTool* t : scene_.ToolList.List) SelectItem(t);
}

void TFrmDesignMain::OfferItemsOutsideLabel(bool sayWhenNone) {
  // The label size is printed with up to 10 significant digits, so 50.5 shows as "50.5". Choice 0
  // moves the items into the label, 1 deletes them, and any other answer keeps them.
  const std::vector<TCustomTool*> outside = ItemsOutsideLabel(scene_);
  if (outside.empty()) {
    if (sayWhenNone) ShowLibMessage(QStringLiteral("没有在标签以外的项目"));
    return;
  }
  const QSizeF label = scene_.SurfaceMm();
  const QString text = QStringLiteral("有%1个项目全部或部分在标签（%2 × %3 毫米）以外，标签以外的部分不会打印。\n"
                                      "把它们移入标签，还是删除它们？")
                           .arg(outside.size())
                           .arg(QString::number(label.width(), 'g', 10), QString::number(label.height(), 'g', 10));
  switch (AskLibChoice(text, {QStringLiteral("移入标签"), QStringLiteral("删除"), QStringLiteral("保留")})) {
    case 0:
      for (TCustomTool* t : outside) MoveIntoLabel(*t, label);
      break;
    case 1:
      for (TCustomTool* t : outside) {
        UnselectItem(t);
        DeleteItem(t);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- commands

void TFrmDesignMain::BtnNoneClick() { SetTool(TToolType::ttNone); }
void TFrmDesignMain::BtnAddTextClick() { SetTool(TToolType::ttText); }
void TFrmDesignMain::BtnAddGridClick() { SetTool(TToolType::ttGrid); }
void TFrmDesignMain::BtnAddPicClick() { SetTool(TToolType::ttImage); }
// Sets the barcode tool, as the button's text "插入条码" says.
void TFrmDesignMain::BtnAddShapeClick() { SetTool(TToolType::ttBarCode); }
void TFrmDesignMain::sssClick() { SetTool(TToolType::ttShape); }
// Shows the shape menu at the cursor.
void TFrmDesignMain::BtnAddBarCodeClick() { mmShape_->popup(QCursor::pos()); }

void TFrmDesignMain::BtnLeftClick() {
  const auto sel = Selection();
  if (sel.empty()) return;
  // Uses the first selected item's left edge, not the leftmost one.
  const int left = sel.front()->Left();
  for (TCustomTool* t : sel) t->SetLeft(left);
}

void TFrmDesignMain::BtnRightClick() {
  const auto sel = Selection();
  if (sel.empty()) return;
  int right = INT_MIN;
  // Uses the rightmost edge of all: edges at 40 and 70 align at 70, so an item 20 wide gets left
  // 50.
  for (const TCustomTool* t : sel) right = std::max(right, RightEdge(t));
  for (TCustomTool* t : sel) t->SetLeft(right - t->Width());
}

void TFrmDesignMain::BtnTopClick() {
  const auto sel = Selection();
  if (sel.empty()) return;
  // Uses the first selected item's top, as left alignment does.
  const int top = sel.front()->Top();
  for (TCustomTool* t : sel) t->SetTop(top);
}

void TFrmDesignMain::BtnBottonClick() {
  const auto sel = Selection();
  if (sel.empty()) return;
  // Uses the first selected item's bottom edge, not the lowest one.
  const int bottom = BottomEdge(sel.front());
  for (TCustomTool* t : sel) t->SetTop(bottom - t->Height());
}

void TFrmDesignMain::Btn2Click() {
  const auto sel = Selection();
  // With fewer than two selected, nothing changes.
  for (size_t i = 1; i < sel.size(); ++i) sel[i]->SetWidth(sel.front()->Width());
}

void TFrmDesignMain::Btn3Click() {
  const auto sel = Selection();
  for (size_t i = 1; i < sel.size(); ++i) sel[i]->SetHeight(sel.front()->Height());
}

namespace {
// Spreads the items in their order from the smallest start to the largest end with
// equal gaps; pos/len read an item's place and length along the axis.
template <typename Pos, typename Len, typename Place>
void SpreadEvenly(const std::vector<TCustomTool*>& sel, Pos pos, Len len, Place place) {
  if (sel.size() < 2) return;
  // Items keep their selection order, not their position. E.g. items at 0 w10, 30 w10 and 50 w20
  // give first 0, last 70, sum 40 and gap 15, so they land at 0, 25 and 50. Integer division drops
  // leftover pixels, and overlapping items give a negative gap; long long keeps the sums from
  // overflowing int.
  long long first = LLONG_MAX, last = LLONG_MIN, sum = 0;
  for (const TCustomTool* t : sel) {
    first = std::min<long long>(first, pos(t));
    last = std::max<long long>(last, pos(t) + len(t));
    sum += len(t);
  }
  const long long gap = (last - first - sum) / static_cast<long long>(sel.size() - 1);
  long long at = first;
  for (TCustomTool* t : sel) {
    place(t, ClampCoord(static_cast<double>(at)));
    at += len(t) + gap;
  }
}
}  // namespace

void TFrmDesignMain::Btn5Click() {
  SpreadEvenly(
      Selection(), [](const TCustomTool* t) { return t->Left(); }, [](const TCustomTool* t) { return t->Width(); },
      [](TCustomTool* t, int v) { t->SetLeft(v); });
}

void TFrmDesignMain::Btn6Click() {
  SpreadEvenly(
      Selection(), [](const TCustomTool* t) { return t->Top(); }, [](const TCustomTool* t) { return t->Height(); },
      [](TCustomTool* t, int v) { t->SetTop(v); });
}

void TFrmDesignMain::BtnToFrontClick() {
  // k starts at the highest Order, at least 0; selected items get the next numbers in selection
  // order and their controls are raised, so stacking on the surface matches Order, e.g. orders 1–5
  // with two selected give 6 and 7.
  int k = 0;
  for (const TCustomTool* t : scene_.ToolList.List)
    if (t) k = std::max(k, t->Order);
  for (TCustomTool* t : Selection()) {
    if (ToolControl* c = ControlOf(t)) c->raise();
    t->Order = ++k;
  }
}

void TFrmDesignMain::BtnToBackClick() {
  // Mirror of BtnToFrontClick: k starts at the lowest Order, at most 0, so the items get -1, -2
  // and so on; lowering in the same order leaves the last selected item at the bottom with the
  // smallest Order.
  int k = 0;
  for (const TCustomTool* t : scene_.ToolList.List)
    if (t) k = std::min(k, t->Order);
  for (TCustomTool* t : Selection()) {
    if (ToolControl* c = ControlOf(t)) c->lower();
    t->Order = --k;
  }
}

void TFrmDesignMain::BtnZoomInClick() {
  // Doubling is allowed while the scale is at most 5, so from 1 it goes 2, 4, 8 and stops.
  if (scene_.ViewScale() <= 5) scene_.SetViewScale(scene_.ViewScale() * 2);
}

void TFrmDesignMain::BtnZoomOutClick() {
  // Halving is allowed from 1.1 up, so 8 goes to 4, 2 and 1, and stops at 1.
  if (scene_.ViewScale() >= 1.1) scene_.SetViewScale(scene_.ViewScale() / 2);
}

void TFrmDesignMain::BtnSxClick() {
  // Needs exactly one selected item; with none or several, only the message appears.
  if (scene_.SelectList.Count() != 1) {
    ShowLibMessage(QStringLiteral("请至少选择1个项目!"));
    return;
  }
  TCustomTool* item = scene_.SelectList.Items(0);
  item->EnableMouse = false;  // the release of a double click must not drag it
  if (PropertyEditorHook()) PropertyEditorHook()(this, *item, scene_.SurfaceMm());
}

std::string TFrmDesignMain::PageText() const {
  // The whole template text; reject and BtnSaveClick compare it by string equality to tell whether
  // the page changed.
  return SceneToTemplateText(scene_, scene_.ModuleName, QStringLiteral("模板"));
}

void TFrmDesignMain::reject() {
  bool close = true;
  RunGuarded([&] {
    // Asks only when a save is possible and the text differs from savedText_; without a callback
    // the window closes without asking.
    if (save_ && PageText() != savedText_)
      close = AskLibQuestion(QStringLiteral("模板已修改，确定不保存就关闭吗？"));
  });
  if (close) QDialog::reject();
}

void TFrmDesignMain::BtnSaveClick() {
  if (!save_) return;
  // The stored template still holds the items this page could not read; saving the
  // page drops them for good.
  if (scene_.UnreadItems > 0 &&
      !AskLibQuestion(QStringLiteral("模板中有 %1 个项目无法读取，保存后这些项目将被删除，是否继续保存？")
                          .arg(scene_.UnreadItems)))
    return;
  SaveScene(scene_, scene_.ModuleName, QStringLiteral("模板"), save_);
  // Zeroed so a later save does not ask about the dropped items again; the new savedText_ makes
  // closing quiet until the next change.
  scene_.UnreadItems = 0;
  savedText_ = PageText();
  // Reached only when the callback took the text without an error.
  ShowLibMessage(QStringLiteral("模板保存成功"));
}

void TFrmDesignMain::DoPreview() {
  // Works on the page as it stands, saved or not, and blocks until the preview closes.
  TFrmPreview preview(this);
  preview.SetInit(scene_);
  preview.exec();
}

void TFrmDesignMain::DoPrint(bool SelectWay, bool ShowDialog) {
  // The preview is set up but never shown; BeginPrint drives it.
  TFrmPreview preview(this);
  preview.SetInit(scene_);
  BeginPrint(preview, SelectWay, ShowDialog);
}

// The page as it stands on the surface, saved or not, with the call's data.
void TFrmDesignMain::BtnPreviewClick() { DoPreview(); }
// Print settings: SelectWay false, ShowDialog true.
void TFrmDesignMain::BtnPrintClick() { DoPrint(false, true); }

void TFrmDesignMain::btn7Click() {
  // Does nothing when no opener is set; the link is passed as it stands, empty or not.
  if (openWeb_) openWeb_(helpLink_);
}

// ---------------------------------------------------------------- SetInit's design mode

bool ShowDesignWindow(TprintScene& scene) {
  // Parented to the active window. The save procedure is copied when the window opens; without
  // one, saving is disabled. The result is true however the window was closed.
  TFrmDesignMain w(scene, QApplication::activeWindow());
  if (PrintSaveProc) {
    const TSaveTemplateProc proc = PrintSaveProc;
    w.SetSaveCallback([proc](const char* text) { proc(text); });
  }
  w.SetHelpLink(PrintHelpLink);
  w.exec();
  return true;
}
