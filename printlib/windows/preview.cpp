#include "printlib/windows/preview.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/screen_fit.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/template_io.h"
#include "printlib/render/barcode_errors.h"
#include "platform/atomic_file.h"
#include "platform/file_size_limit.h"

namespace {
TFrmPreview::PrintAction& PrintActionSlot() {
  static TFrmPreview::PrintAction action;
  return action;
}

constexpr double kZoomSteps[] = {3, 2, 1.5, 1, 0.75, 0.5, 0.25};
const QColor kBandColour(0x3C, 0x3C, 0x3C);
}  // namespace

namespace preview {
// The page itself: white, drawn through the one page renderer at the window's zoom.
// Only the part of the page in view is drawn, into a picture that the paints show, a
// step at a time with the window's events in between: a sheet of thousands of labels
// neither holds the window before it shows nor while it is drawn.
class PageView : public QWidget {
 public:
  explicit PageView(TFrmPreview& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAutoFillBackground(false);
  }

  // The page in view is drawn to the end.
  bool Complete() const { return drawing_ && drawing_->Done() && key_ == Key(); }
  long long Drawn() const { return drawing_ ? drawing_->Drawn() : 0; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    RunGuarded([&] {
      if (!drawing_ || key_ != Key() || !shownRect_.contains(e->rect())) {
        // What is in view, and what is asked for besides (a picture taken of the
        // widget), as long as that stays the size of a screen or so.
        const QRect inView = visibleRegion().boundingRect();
        const QRect want = inView | e->rect();
        Start(qint64(want.width()) * want.height() <= kMaxCanvasPixels ? want : inView & e->rect());
      }
      QPainter p(this);
      p.fillRect(e->rect(), Qt::white);
      if (!shown_.isNull()) p.drawImage(shownRect_.topLeft(), shown_);
    });
  }

 private:
  // Items drawn in one step: a few hundredths of a second of ordinary labels.
  static constexpr long long kDrawsPerStep = 500;
  static constexpr qint64 kMaxCanvasPixels = 16'000'000;

  struct DrawKey {
    int page;
    double scale, pxX, pxY;
    long long document;
    QSize size;
    bool operator==(const DrawKey&) const = default;
  };
  DrawKey Key() const {
    return {owner_.PageIndex(), owner_.PrintScale(), owner_.PixelPerMmX(), owner_.PixelPerMmY(),
            owner_.DocumentVersion(), size()};
  }

  QImage WhitePicture(const QSize& size) const {
    const qreal dpr = devicePixelRatioF();
    QImage img(size * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    // The picture measures as the screen does.
    img.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    img.fill(Qt::white);
    return img;
  }

  void Start(const QRect& rect) {
    // The same page moved in view (scrolled, the window resized) keeps showing what
    // was drawn of it while the new view is drawn aside; drawing over it in place
    // would blank it first and darken its text where it is drawn twice.
    QImage keep;
    QRect keepRect;
    if (key_ == Key() && !shown_.isNull()) {
      keep = shown_;
      keepRect = shownRect_;
    }
    key_ = Key();
    drawing_.reset();
    shownRect_ = rect;
    shown_ = work_ = QImage();
    if (rect.isEmpty() || !owner_.CurScene()) return;
    shown_ = WhitePicture(rect.size());
    if (!keep.isNull()) {
      QPainter p(&shown_);
      p.drawImage(keepRect.topLeft() - rect.topLeft(), keep);
      work_ = WhitePicture(rect.size());
    }
    const RenderTarget t{owner_.PixelPerMmX(), owner_.PixelPerMmY(), owner_.PrintScale(), TRenderMode::Preview};
    drawing_ = std::make_unique<PagePainter>(*owner_.CurScene(), owner_.Document(), owner_.PageIndex() - 1, t,
                                             QRectF(rect));
    Step(false);  // the paint that started it shows the first part
  }

  // Draws the next part and shows it; the rest follows once the window has handled
  // what came meanwhile.
  void Step(bool show = true) {
    if (!drawing_ || key_ != Key()) return;
    {
      QPainter p(work_.isNull() ? &shown_ : &work_);
      p.translate(-shownRect_.topLeft());
      drawing_->DrawSome(p, kDrawsPerStep);
    }
    if (drawing_->Done() && !work_.isNull()) {
      shown_ = std::move(work_);
      work_ = QImage();
    }
    if (show) update(shownRect_);
    if (!drawing_->Done() && !stepQueued_) {
      stepQueued_ = true;
      QTimer::singleShot(0, this, [this] {
        stepQueued_ = false;
        RunGuarded([this] { Step(); });
      });
    }
  }

  TFrmPreview& owner_;
  DrawKey key_{};
  // What the paints show, and, while the same page is drawn again for a new view,
  // the picture it is drawn into; both cover the same part of the widget.
  QImage shown_, work_;
  QRect shownRect_;
  std::unique_ptr<PagePainter> drawing_;
  bool stepQueued_ = false;
};
}  // namespace preview

TFrmPreview::TFrmPreview(QWidget* parent) : QDialog(parent), barcodeErrors_(std::make_unique<BarcodeErrorScope>(this)) {
  setObjectName(QStringLiteral("TFrmPreview"));
  setWindowTitle(QStringLiteral("打印预览"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  resize(1116, 665);
  screenfit::FitWhenShown(*this, nullptr, screenfit::Place::Centre);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QHBoxLayout;
  auto button = [&](const char* name, const QString& text, void (TFrmPreview::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [this, slot] { RunGuarded([&] { (this->*slot)(); }); });
    bar->addWidget(b);
    return b;
  };
  button("btn7", QStringLiteral("打印"), &TFrmPreview::btn7Click);
  button("btn8", QStringLiteral("上页"), &TFrmPreview::btn8Click);
  button("btn9", QStringLiteral("下一页"), &TFrmPreview::btn9Click);
  button("btn1", QStringLiteral("复制"), &TFrmPreview::btn1Click);
  button("btn2", QStringLiteral("保存为图片"), &TFrmPreview::btn2Click);
  bar->addWidget(new QLabel(QStringLiteral("显示比例："), this));
  cmbXsbl_ = new QComboBox(this);
  cmbXsbl_->setObjectName(QStringLiteral("CmbXsbl"));
  cmbXsbl_->addItems({QStringLiteral("300%"), QStringLiteral("200%"), QStringLiteral("150%"),
                      QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%"),
                      QStringLiteral("25%")});
  cmbXsbl_->setCurrentIndex(3);
  connect(cmbXsbl_, &QComboBox::currentIndexChanged, this,
          [this](int i) { RunGuarded([&] { CmbXsblChange(i); }); });
  bar->addWidget(cmbXsbl_);
  bar->addStretch(1);
  outer->addLayout(bar);

  slbMain_ = new QScrollArea(this);
  slbMain_->setObjectName(QStringLiteral("SlbMain"));
  slbMain_->setWidgetResizable(false);
  slbMain_->setBackgroundRole(QPalette::Mid);
  QPalette pal = slbMain_->palette();
  pal.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
  slbMain_->setPalette(pal);
  outer->addWidget(slbMain_, 1);

  // The page panel: a dark band above and below the white page.
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  pnlMain_ = new QWidget(holder);
  pnlMain_->setObjectName(QStringLiteral("PnlMain"));
  pnlTop_ = new QWidget(pnlMain_);
  pnlBot_ = new QWidget(pnlMain_);
  for (QWidget* band : {pnlTop_, pnlBot_}) {
    band->setAutoFillBackground(true);
    QPalette bp = band->palette();
    bp.setColor(QPalette::Window, kBandColour);
    band->setPalette(bp);
  }
  pntBx_ = new preview::PageView(*this, pnlMain_);
  pntBx_->setObjectName(QStringLiteral("PntBx"));
  slbMain_->setWidget(holder);
  // The page is centred in the room the scroll box really has, which is known only
  // once the window has been laid out, and again whenever it changes.
  slbMain_->viewport()->installEventFilter(this);

  auto* statusBar = new QStatusBar(this);
  statusBar->setObjectName(QStringLiteral("RzStatusBar"));
  const int widths[3] = {200, 200, 50};
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setMinimumWidth(widths[i]);
    statusBar->addWidget(status_[i]);
  }
  outer->addWidget(statusBar);

  SetDisplayScale(1);
  status_[0]->setText(PageStatusText());
}

TFrmPreview::~TFrmPreview() = default;

void TFrmPreview::SetPrintAction(PrintAction action) { PrintActionSlot() = std::move(action); }

QWidget* TFrmPreview::PagePanel() const { return pnlMain_; }

bool TFrmPreview::PageDrawn() const { return pntBx_->Complete(); }

long long TFrmPreview::ItemsDrawn() const { return pntBx_->Drawn(); }

void TFrmPreview::SetInit(TprintScene& AScene) {
  curScene_ = &AScene;
  RefreshPreview();
}

namespace {
// Every measure is taken at 100 %, and the designer shows 100 % afterwards.
PrintDocument PageAtFullSize(TprintScene& AScene) {
  AScene.SetViewRotate(TRotation::rNone);
  AScene.SetViewScale(1);
  return BuildPrintDocument(AScene);
}
}  // namespace

void TFrmPreview::LoadPreviewScene(const QString& ATemplateText, const QString& AModuleName,
                                   const QString& AWayName) {
  ShowReadPage(ReadPreviewPage(ATemplateText, AModuleName, AWayName));
}

TFrmPreview::ReadPage TFrmPreview::ReadPreviewPage(const QString& ATemplateText, const QString& AModuleName,
                                                   const QString& AWayName) const {
  auto scene = std::make_unique<TprintScene>(AModuleName, 210, 297);
  scene->PixelPerMmX = pixelPerMmX_;
  scene->PixelPerMmY = pixelPerMmY_;
  // The designer's own loader, so a reloaded page is exactly the one designed.
  LoadSceneText(*scene, ATemplateText.toStdString(), AModuleName, AWayName);
  PrintDocument doc = PageAtFullSize(*scene);
  return {std::move(scene), std::move(doc)};
}

void TFrmPreview::ShowReadPage(ReadPage APage) {
  previewScene_ = std::move(APage.scene);
  curScene_ = previewScene_.get();
  doc_ = std::move(APage.doc);
  ShowDocument();
}

void TFrmPreview::RefreshPreview() {
  if (!curScene_) return;
  doc_ = PageAtFullSize(*curScene_);
  ShowDocument();
}

void TFrmPreview::ShowDocument() {
  ++documentVersion_;
  // Held before any page is painted: a paint meeting one of them reports nothing more.
  if (doc_.Refusal.isEmpty()) barcodeErrors_->Hold(doc_.BarcodeRefusals);
  setWindowTitle(QStringLiteral("打印预览-[") + curScene_->WayName() + QStringLiteral("]"));
  ShowPage(1);
  LayoutPage();
}

QString TFrmPreview::PageStatusText() const {
  return QStringLiteral("共%1页，当前第%2页").arg(doc_.PageCount).arg(pageIndex_);
}

QString TFrmPreview::ScaleStatusText() const {
  return QStringLiteral("当前显示比例:") + QString::number(printScale_ * 100, 'f', 2) + QStringLiteral("%");
}

void TFrmPreview::ShowPage(int APage) {
  pageIndex_ = std::clamp(APage, 1, std::max(1, doc_.PageCount));
  pntBx_->update();
  status_[0]->setText(PageStatusText());
}

void TFrmPreview::SetDisplayScale(double AScale) {
  printScale_ = AScale == 0 ? 1 : std::clamp(AScale, 0.25, 3.0);
  status_[1]->setText(ScaleStatusText());
}

QSize TFrmPreview::PageSizeAt(double scale) const {
  if (!curScene_) return {};
  const bool landscape = curScene_->Orientation == TPrinterOrientation::poLandscape;
  // The paper it prints on, so a page without a size shows as it prints.
  const QSizeF paper = PaperSizeMm(*curScene_);
  const double across = landscape ? paper.height() : paper.width();
  const double down = landscape ? paper.width() : paper.height();
  return QSize(static_cast<int>(std::trunc(across * pixelPerMmX_ * scale)),
               static_cast<int>(std::trunc(down * pixelPerMmY_ * scale)));
}

void TFrmPreview::LayoutPage() {
  pixelPerMmX_ = DevicePixelsPerMm(pntBx_, true);
  pixelPerMmY_ = DevicePixelsPerMm(pntBx_, false);
  const int band = static_cast<int>(std::trunc(pixelPerMmY_ * 5 * printScale_));
  const QSize page = PageSizeAt(printScale_);
  pnlTop_->setGeometry(0, 0, page.width(), band);
  pntBx_->setGeometry(0, band, page.width(), page.height());
  pnlBot_->setGeometry(0, band + page.height(), page.width(), band);
  pnlMain_->resize(page.width(), page.height() + 2 * band);
  const int view = slbMain_->viewport()->width();
  const int left = pnlMain_->width() < view ? (view - pnlMain_->width()) / 2 : 0;
  pnlMain_->move(left, 0);
  slbMain_->widget()->resize(std::max(view, pnlMain_->width()), pnlMain_->height());
  pntBx_->update();
}

void TFrmPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutPage();
}

bool TFrmPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == slbMain_->viewport() && event->type() == QEvent::Resize) RunGuarded([this] { LayoutPage(); });
  return QDialog::eventFilter(watched, event);
}

void TFrmPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // A document that cannot be printed says why as soon as it is shown, and so does
  // every barcode value it cannot draw, on whichever page it stands.
  if (!doc_.Refusal.isEmpty())
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { ShowLibMessage(doc_.Refusal); }); });
  else if (barcodeErrors_->HasPending())
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { barcodeErrors_->ShowPending(); }); });
}

void TFrmPreview::CmbXsblChange(int index) {
  if (index >= 0 && index < static_cast<int>(std::size(kZoomSteps))) SetDisplayScale(kZoomSteps[index]);
  LayoutPage();
}

void TFrmPreview::btn8Click() {
  if (pageIndex_ > 1) ShowPage(pageIndex_ - 1);
}

void TFrmPreview::btn9Click() {
  if (pageIndex_ < doc_.PageCount) ShowPage(pageIndex_ + 1);
}

QImage TFrmPreview::PageImage(int APage) const {
  const QSize size = PageSizeAt(1);
  QImage img(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (!curScene_) return img;
  // The picture's resolution is the screen's, so it shows the page at its own size.
  img.setDotsPerMeterX(static_cast<int>(std::lround(pixelPerMmX_ * 1000)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(pixelPerMmY_ * 1000)));
  QPainter p(&img);
  RenderPage(p, *curScene_, doc_, APage - 1, RenderTarget{pixelPerMmX_, pixelPerMmY_, 1, TRenderMode::Preview});
  return img;
}

const char* PictureFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png")) return "PNG";
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "JPEG";
  if (suffix == QLatin1String("bmp")) return "BMP";
  return nullptr;
}

bool TFrmPreview::SavePageImage(const QString& path, QString* error) const {
  // The file holds what its name says it holds.
  const char* format = PictureFormatOf(path);
  if (!format) {
    if (error) *error = kPictureFormatsText;
    return false;
  }
  // Encoded first and written whole, so a full disk or the file size limit keeps the
  // old picture and says why instead of ending the host.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !PageImage(pageIndex_).save(&buffer, format)) return false;
  return platform::WriteFileAtomic(path, bytes, error);
}

void TFrmPreview::btn1Click() {
  QApplication::clipboard()->setImage(PageImage(pageIndex_));
  ShowLibMessage(QStringLiteral("复制成功，可粘贴到需要的地方，比如QQ、微信、world"));
}

void TFrmPreview::btn2Click() {
  QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("保存路径选择"), QString(),
      QStringLiteral("PNG 图片(*.png);;JPEG 图片(*.jpg *.jpeg);;BMP 图片(*.bmp)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  QString error;
  if (!SavePageImage(path, &error)) {
    QString text = QStringLiteral("图片保存失败：") + path;
    if (error == platform::FileTooLargeText() || error == kPictureFormatsText) text += QLatin1Char('\n') + error;
    ShowLibFailure(text);
  }
}

void TFrmPreview::btn7Click() {
  if (PrintActionSlot()) PrintActionSlot()(*this);
}

bool ShowPreviewWindow(TprintScene& scene) {
  TFrmPreview w(QApplication::activeWindow());
  w.SetInit(scene);
  w.exec();
  return true;
}
