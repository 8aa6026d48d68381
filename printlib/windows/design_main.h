#pragma once
// The template designer: a white surface the size of one label cell with rulers in
// millimetres, tools that insert items, selection with the mouse, arrangement, zoom,
// and the commands to edit an item's properties, save through the caller's callback
// and open the help page. The page model belongs to the caller; the window works on
// it while it is open.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "printlib/model/print_scene.h"

class BarcodeErrorScope;
class QAbstractButton;
class QEvent;
class QMenu;
class QScrollArea;
class QToolButton;
class ToolControl;

namespace designer {
class DesignSurface;
class Ruler;
}  // namespace designer

class TFrmDesignMain : public QDialog {
  Q_OBJECT
 public:
  // Opens the property editor on an item placed on a surface of surfaceMm; true when
  // it was changed.
  using PropertyEditor = std::function<bool(QWidget* parent, TCustomTool& item, const QSizeF& surfaceMm)>;
  // Receives the whole template text on a save.
  using SaveCallback = std::function<void(const char* templateText)>;
  using WebOpener = std::function<bool(const QString& address)>;

  explicit TFrmDesignMain(TprintScene& scene, QWidget* parent = nullptr);
  ~TFrmDesignMain() override;

  // Opens at its drawn size where the screen has room for it, else as large as the
  // screen's free area.
  void setVisible(bool visible) override;
  // Esc and the window's close button: asks first when the page was changed since it
  // was opened or last saved, and a save is possible at all.
  void reject() override;

  // The property editor every designer opens; does nothing until one is installed.
  static void SetPropertyEditor(PropertyEditor editor);
  // Without a callback the save commands are disabled: nothing could be kept.
  void SetSaveCallback(SaveCallback callback);
  void SetHelpLink(const QString& link) { helpLink_ = link; }
  // How the help link is opened (the platform's web opener unless a test says).
  void SetWebOpener(WebOpener opener) { openWeb_ = std::move(opener); }

  TprintScene& CurView() const { return scene_; }
  double PixelPerMmX() const { return pixelPerMmX_; }
  double PixelPerMmY() const { return pixelPerMmY_; }
  TToolType ToolType() const { return toolType_; }
  QWidget* PanPrint() const;
  // The control that shows an item on the surface.
  ToolControl* ControlOf(const TCustomTool* item) const;

  // The preview of the page being designed, modally.
  void DoPreview();
  // Prints the page being designed through a preview that is not shown.
  void DoPrint(bool SelectWay, bool ShowDialog);

  // Surface mouse handling (surface pixels).
  void SurfaceMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& pos);
  void SurfaceMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, const QPoint& pos);
  void SurfaceMouseUp(Qt::MouseButton button, const QPoint& pos, const QPoint& globalPos);
  // The rubber band being dragged, empty when none.
  QRect Band() const;

  // Selects every item, those outside the label too, which the surface does not show.
  void SelectAllItems();
  // Says how many items lie wholly or partly outside the label and offers to move them
  // into it or delete them; with sayWhenNone, says so when there are none.
  void OfferItemsOutsideLabel(bool sayWhenNone);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  QToolButton* AddButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                         void (TFrmDesignMain::*handler)());
  void ResizeSurface();
  void OpenTemplate();
  std::string PageText() const;
  void AttachItem(TCustomTool& item);
  TCustomTool* CreateItem(int left, int top, int width, int height);
  void SelectItem(TCustomTool* item);
  void UnselectItem(TCustomTool* item = nullptr);
  void RestateSelection();
  void DeleteItem(TCustomTool* item);
  void SetTool(TToolType type);
  bool HandleKey(int key, Qt::KeyboardModifiers mods);
  std::vector<TCustomTool*> Selection() const;

  void ItemMouseDown(TCustomTool& item, const ToolMouseEvent& e);
  void ItemMouseMove(TCustomTool& item, const ToolMouseEvent& e);
  void ItemMouseUp(TCustomTool& item, const ToolMouseEvent& e);
  void FollowLeader(TCustomTool& leader);

  // Commands.
  void BtnNoneClick();
  void BtnAddTextClick();
  void BtnAddGridClick();
  void BtnAddPicClick();
  void BtnAddShapeClick();
  void BtnAddBarCodeClick();
  void sssClick();
  void BtnLeftClick();
  void BtnRightClick();
  void BtnTopClick();
  void BtnBottonClick();
  void Btn2Click();
  void Btn3Click();
  void Btn5Click();
  void Btn6Click();
  void BtnSaveClick();
  void BtnPreviewClick();
  void BtnPrintClick();
  void BtnZoomInClick();
  void BtnZoomOutClick();
  void BtnToFrontClick();
  void BtnToBackClick();
  void BtnSxClick();
  void btn7Click();

  TprintScene& scene_;
  double pixelPerMmX_;
  double pixelPerMmY_;
  TToolType toolType_ = TToolType::ttNone;
  SaveCallback save_;
  QString helpLink_;
  // The page as it was opened or last saved, to tell whether closing loses anything.
  std::string savedText_;
  WebOpener openWeb_;

  bool clientSelected_ = false;
  QPoint bandStart_, bandCorner_;
  bool multiSelected_ = false;
  TCustomTool* leader_ = nullptr;
  QPoint multiSelectP_;

  QScrollArea* panMain_ = nullptr;
  QWidget* workArea_ = nullptr;
  designer::DesignSurface* panPrint_ = nullptr;
  designer::Ruler* pbxHorizontal_ = nullptr;
  designer::Ruler* pbxVertical_ = nullptr;
  QMenu* pmView_ = nullptr;
  QMenu* mmShape_ = nullptr;
  QToolButton* btnSave_ = nullptr;
  QAction* saveMenuItem_ = nullptr;
  // A barcode value the surface cannot draw is told once, after the paint that met it.
  std::unique_ptr<BarcodeErrorScope> barcodeErrors_;
};

// SetInit's design mode: the designer on the call's page, modally, saving through the
// call's callback and opening the call's help link.
bool ShowDesignWindow(TprintScene& scene);
