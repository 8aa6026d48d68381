#pragma once
// The print preview: the pages the layout makes with the call's data tables, one at a
// time at a chosen zoom, with copying or saving the page as a picture and printing.
// The page model belongs to the caller unless the window reloads its own from the
// template text (the print-dialog-first mode).
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

#include "printlib/model/print_scene.h"
#include "printlib/render/render_page.h"

class BarcodeErrorScope;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace preview {
class PageView;
}

class TFrmPreview : public QDialog {
  Q_OBJECT
 public:
  // Prints the document of the window (the print dialog installs itself here).
  using PrintAction = std::function<void(TFrmPreview& preview)>;

  explicit TFrmPreview(QWidget* parent = nullptr);
  ~TFrmPreview() override;

  static void SetPrintAction(PrintAction action);

  // Shows AScene: counts its pages and shows page 1.
  void SetInit(TprintScene& AScene);
  // Replaces the shown page with one read from the template text by the designer's
  // loader, then counts and shows page 1 again. TemplateError when the text is no
  // template.
  void LoadPreviewScene(const QString& ATemplateText, const QString& AModuleName, const QString& AWayName);
  // A page read from a template, with what it prints.
  struct ReadPage {
    std::unique_ptr<TprintScene> scene;
    PrintDocument doc;
  };
  // The page LoadPreviewScene would read, paged but not yet shown, so that what it
  // would print can be judged first; ShowReadPage then shows it without paging it
  // again. TemplateError as above.
  ReadPage ReadPreviewPage(const QString& ATemplateText, const QString& AModuleName, const QString& AWayName) const;
  void ShowReadPage(ReadPage APage);

  TprintScene* CurScene() const { return curScene_; }
  const PrintDocument& Document() const { return doc_; }
  int PageCount() const { return doc_.PageCount; }
  int PageIndex() const { return pageIndex_; }  // 1-based
  double PrintScale() const { return printScale_; }
  double PixelPerMmX() const { return pixelPerMmX_; }
  double PixelPerMmY() const { return pixelPerMmY_; }

  void ShowPage(int APage);
  void SetDisplayScale(double AScale);
  // Page APage (1-based) at 100 % in a picture of the page's own size.
  QImage PageImage(int APage) const;
  // The shown page as a picture file in the format its suffix names (.png, .jpg or
  // .jpeg, .bmp); false when it could not be written, or the suffix names none of them
  // (error kPictureFormatsText).
  bool SavePageImage(const QString& path, QString* error = nullptr) const;

  // Status texts: the page count and page, the zoom.
  QString PageStatusText() const;
  QString ScaleStatusText() const;
  QWidget* PagePanel() const;
  // The page in view has been drawn to the end (a page of many labels is drawn in
  // steps while the window runs), and how many items that drawing drew: only those in
  // label cells in view.
  bool PageDrawn() const;
  long long ItemsDrawn() const;
  // Counts the documents shown, so a drawing knows when its document was replaced.
  long long DocumentVersion() const { return documentVersion_; }
  QScrollArea* ScrollBox() const { return slbMain_; }
  QComboBox* ZoomList() const { return cmbXsbl_; }

  void btn1Click();  // copy
  void btn2Click();  // save as picture
  void btn7Click();  // print
  void btn8Click();  // previous page
  void btn9Click();  // next page

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefreshPreview();
  // Shows page 1 of doc_ in a window titled after the shown page's way.
  void ShowDocument();
  void LayoutPage();
  void CmbXsblChange(int index);
  QSize PageSizeAt(double scale) const;

  std::unique_ptr<BarcodeErrorScope> barcodeErrors_;
  bool shown_ = false;
  TprintScene* curScene_ = nullptr;
  std::unique_ptr<TprintScene> previewScene_;
  PrintDocument doc_;
  long long documentVersion_ = 0;
  int pageIndex_ = 1;
  double printScale_ = 1;
  double pixelPerMmX_ = 96.0 / 25.4;
  double pixelPerMmY_ = 96.0 / 25.4;

  QScrollArea* slbMain_ = nullptr;
  QWidget* pnlMain_ = nullptr;
  QWidget* pnlTop_ = nullptr;
  QWidget* pnlBot_ = nullptr;
  preview::PageView* pntBx_ = nullptr;
  QComboBox* cmbXsbl_ = nullptr;
  QLabel* status_[3] = {nullptr, nullptr, nullptr};
};

// Why a page picture was not saved under a name of another suffix.
inline const QString kPictureFormatsText = QStringLiteral("图片只能保存为 .png、.jpg 或 .bmp 文件");
// The format a picture file of this name is written in (PNG, JPEG, BMP; none: null).
const char* PictureFormatOf(const QString& path);

// SetInit's preview mode: the window on the page read from the template, modally.
bool ShowPreviewWindow(TprintScene& scene);
