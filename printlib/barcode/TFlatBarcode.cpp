#include "TFlatBarcode.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Wider than any label or page at printer resolution; a longer text gets the
// placeholder instead of a picture of hundreds of megabytes.
constexpr int kMaxPictureWidth = 32767;
// Enough for every label of a long run of refused values, so none is told twice.
constexpr int kMaxReportedErrors = 65536;

struct ErrorReports {
  std::mutex mu;
  std::function<void(const QString&)> reporter;
  QSet<QString> reported;
};

ErrorReports& Reports() {
  static ErrorReports r;
  return r;
}

// The item makes a new barcode for every paint, so "once" has to outlive the
// instance: a message is passed on the first time it is seen.
void ReportOnce(const QString& message) {
  std::function<void(const QString&)> reporter;
  {
    ErrorReports& r = Reports();
    std::lock_guard<std::mutex> lock(r.mu);
    if (r.reported.contains(message)) return;
    if (r.reported.size() >= kMaxReportedErrors) r.reported.clear();
    r.reported.insert(message);
    reporter = r.reporter;
  }
  if (!reporter) {
    qWarning("%s", qUtf8Printable(message));
    return;
  }
  try {
    reporter(message);
  } catch (...) {
    // A failing message box must not take the paint down with it.
  }
}

QFont TextFont(const QFont& f) {
  QFont r = f;
  // Hard-edged glyphs keep the background colour exact, so a transparent barcode
  // leaves no fringe around its digits.
  r.setStyleStrategy(QFont::NoAntialias);
  return r;
}

// Takes the gap out of the bars. A bar keeps one piece wherever it can: the gaps run
// across the lower end of the bars, and a bar split lengthwise could show a seam in a
// PDF viewer.
void CutBars(std::vector<QRect>& bars, const QRect& gap) {
  if (gap.isEmpty()) return;
  std::vector<QRect> out;
  out.reserve(bars.size() + 4);
  for (const QRect& b : bars) {
    const QRect cut = b & gap;
    if (cut.isEmpty()) {
      out.push_back(b);
      continue;
    }
    if (cut.top() > b.top()) out.emplace_back(QPoint(b.left(), b.top()), QPoint(b.right(), cut.top() - 1));
    if (cut.left() > b.left()) out.emplace_back(QPoint(b.left(), cut.top()), QPoint(cut.left() - 1, cut.bottom()));
    if (cut.right() < b.right()) out.emplace_back(QPoint(cut.right() + 1, cut.top()), QPoint(b.right(), cut.bottom()));
    if (cut.bottom() < b.bottom()) out.emplace_back(QPoint(b.left(), cut.bottom() + 1), QPoint(b.right(), b.bottom()));
  }
  bars = std::move(out);
}

}  // namespace

TFlatBarcode::TFlatBarcode() = default;

void TFlatBarcode::Changed() {
  if (OnChange) OnChange();
}

void TFlatBarcode::SetText(const QString& v) {
  if (v == text_) return;
  text_ = v;
  Changed();
}

void TFlatBarcode::SetCodeType(TFlatColeType v) {
  if (v == codeType_) return;
  codeType_ = v;
  Changed();
}

bool TFlatBarcode::SetCodeTypeOrdinal(long long ordinal) {
  if (!flatbarcode::IsCodeTypeOrdinal(ordinal)) return false;
  SetCodeType(TFlatColeType(int(ordinal)));
  return true;
}

QString TFlatBarcode::BarCode() const { return QString::fromUtf8(TBCData[int(codeType_)].Name); }

bool TFlatBarcode::SetModul(int v) {
  if (v < 1 || v > 49) return false;
  modul_ = v;
  Changed();
  return true;
}

void TFlatBarcode::SetRatio(double v) {
  if (v == ratio_) return;
  ratio_ = v;
  Changed();
}

void TFlatBarcode::SetLineHeight(int v) {
  if (v == lineHeight_) return;
  lineHeight_ = v;
  Changed();
}

void TFlatBarcode::SetLineTop(std::uint8_t v) {
  if (v == lineTop_) return;
  lineTop_ = v;
  Changed();
}

void TFlatBarcode::SetBorderWidth(std::uint8_t v) {
  if (v == borderWidth_) return;
  borderWidth_ = v;
  Changed();
}

void TFlatBarcode::SetColor(const QColor& v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TFlatBarcode::SetLineColor(const QColor& v) {
  if (v == lineColor_) return;
  lineColor_ = v;
  Changed();
}

void TFlatBarcode::SetRotate(TFlatRotation v) {
  if (v == rotate_) return;
  rotate_ = v;
  Changed();
}

void TFlatBarcode::SetAutoSize(bool v) {
  autoSize_ = v;
  Changed();
}

void TFlatBarcode::SetChecksum(bool v) {
  checksum_ = v;
  Changed();
}

void TFlatBarcode::SetShowText(bool v) {
  showText_ = v;
  Changed();
}

void TFlatBarcode::SetTransparent(bool v) {
  transparent_ = v;
  Changed();
}

void TFlatBarcode::SetFont(const QFont& v) {
  font_ = v;
  Changed();
}

void TFlatBarcode::SetFontColor(const QColor& v) {
  fontColor_ = v;
  Changed();
}

void TFlatBarcode::SetSize(int w, int h) {
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  Changed();
}

void TFlatBarcode::SetErrorReporter(std::function<void(const QString&)> reporter) {
  ErrorReports& r = Reports();
  std::lock_guard<std::mutex> lock(r.mu);
  r.reporter = std::move(reporter);
}

std::function<void(const QString&)> TFlatBarcode::ErrorReporter() {
  ErrorReports& r = Reports();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.reporter;
}

void TFlatBarcode::ResetReportedErrors() {
  ErrorReports& r = Reports();
  std::lock_guard<std::mutex> lock(r.mu);
  r.reported.clear();
}

QStringList TFlatBarcode::MarkReported(const QStringList& messages) {
  ErrorReports& r = Reports();
  std::lock_guard<std::mutex> lock(r.mu);
  QStringList fresh;
  for (const QString& m : messages) {
    if (r.reported.contains(m)) continue;
    if (r.reported.size() >= kMaxReportedErrors) r.reported.clear();
    r.reported.insert(m);
    fresh << m;
  }
  return fresh;
}

TFlatBarcode::TLayout TFlatBarcode::Placeholder() const {
  TLayout l;
  l.placeholder = true;
  const int border = borderWidth_;
  const int bars = std::max(0, lineHeight_);
  l.width = 2 * border + 60;
  l.height = std::max(1, lineTop_ + bars);
  if (bars > 1) l.frame = QRect(border, lineTop_, l.width - 2 * border - 1, bars - 1);
  return l;
}

TFlatBarcode::TLayout TFlatBarcode::Blank() const {
  TLayout l;
  l.placeholder = true;
  l.width = 2 * borderWidth_ + 60;
  l.height = std::max(1, lineTop_ + std::max(0, lineHeight_));
  return l;
}

TFlatBarcode::TLayout TFlatBarcode::Refuse(const QString& message) {
  lastError_ = message;
  ReportOnce(message);
  return Placeholder();
}

TFlatBarcode::TLayout TFlatBarcode::MakeLayout() {
  using namespace flatbarcode;
  lastError_.clear();
  // No value, no barcode: a bare start and stop pattern would scan as an empty code.
  if (text_.isEmpty()) return Blank();
  TPreparedBarcode own;
  const TPreparedBarcode* ready = prepared_;
  if (!ready || !ready->Matches(codeType_, text_, checksum_)) {
    own = PrepareBarcode(codeType_, text_, checksum_);
    ready = &own;
  }
  if (!ready->Text.Refusal.isEmpty()) return Refuse(ready->Text.Refusal);
  const TBarPattern& pattern = ready->Pattern;
  const TBarcodeText& prepared = ready->Text;

  const std::array<int, 4> mods = MakeModules(codeType_, modul_, ratio_);
  const bool eanUpc = IsEanUpc(codeType_);
  TLayout l;
  l.font = TextFont(font_);
  QImage probe(1, 1, QImage::Format_RGB32);
  // The digits are measured in picture pixels and drawn under the picture's stretch,
  // so a font given in points is fixed in picture pixels, whatever the device's dots.
  if (l.font.pixelSize() <= 0)
    l.font.setPixelSize(std::max(1, int(std::lround(l.font.pointSizeF() * probe.logicalDpiY() / 72.0))));
  const QFontMetrics fm(l.font, &probe);
  const int w1 = fm.horizontalAdvance(QLatin1Char('1'));
  const int t = fm.height();

  const int border = borderWidth_;
  const int top = lineTop_;
  const int barsHeight = std::max(0, lineHeight_);
  const int h0 = top + barsHeight;
  const int lead = 2 * w1 + border / 2;
  const int x0 = eanUpc ? lead : border;

  long long barsWidth = 0;
  for (const TBarElement& e : pattern) barsWidth += mods[std::clamp<int>(e.cls, 1, 4) - 1];
  const long long xEnd = x0 + barsWidth;
  const long long width = xEnd + ((showText_ && eanUpc) ? lead : border);
  if (width > kMaxPictureWidth) return Refuse(TooLongText(codeType_, text_));
  l.width = int(width);
  l.height = std::max(1, !showText_ ? h0 : eanUpc ? h0 + t / 2 : h0 + t);
  LayOutBars(l, pattern, mods, x0, fm, prepared.Shown);
  return l;
}

void TFlatBarcode::LayOutBars(TLayout& l, const TBarPattern& pattern, const std::array<int, 4>& mods, int x0,
                              const QFontMetrics& fm, const QString& shown) const {
  const bool eanUpc = flatbarcode::IsEanUpc(codeType_);
  const int W = l.width;
  const int t = fm.height();
  const int top = lineTop_;
  const int barsHeight = std::max(0, lineHeight_);
  const int h0 = top + barsHeight;
  const int lead = eanUpc ? x0 : 0;

  int x = x0;
  const int shortHeight = h0 * 2 / 5;
  for (const TBarElement& e : pattern) {
    const int w = mods[std::clamp<int>(e.cls, 1, 4) - 1];
    if (e.kind == TBarKind::Bar)
      l.bars.emplace_back(x, top, w, barsHeight);
    else if (e.kind == TBarKind::ShortBar)
      l.bars.emplace_back(x, h0 - shortHeight, w, shortHeight);
    x += w;
  }

  // Without text the bottom band of LineTop rows stays clear of bars.
  if (!showText_) {
    CutBars(l.bars, QRect(0, h0 - top, W, top));
    return;
  }

  if (!eanUpc) {
    const int tw = fm.horizontalAdvance(shown);
    const int tx = tw < W ? (W - tw) / 2 : 0;
    l.texts.push_back({QPoint(tx, h0 + fm.ascent()), shown});
    return;
  }

  // EAN and UPC: digits in gaps cut into the lower end of the bars; the gaps show the
  // background, or what lies beneath a transparent barcode.
  const int yt = h0 - t / 2;
  const int g = 3 * mods[0];
  auto box = [&](int left, int right, const QString& s) {
    CutBars(l.bars, QRect(left, yt, std::max(0, right - left), t));
    const int tw = fm.horizontalAdvance(s);
    l.texts.push_back({QPoint(left + (right - left - tw) / 2, yt + fm.ascent()), s});
  };
  auto leftDigit = [&](const QString& s) {
    const int tw = fm.horizontalAdvance(s);
    box(x0 - 2 - tw, x0 - 2, s);
  };
  const int half1L = lead + g, half1R = (W - g) / 2;
  const int half2L = (W + g) / 2, half2R = W - lead - g;
  switch (codeType_) {
    case TFlatColeType::EAN13:
      leftDigit(shown.mid(0, 1));
      box(half1L, half1R, shown.mid(1, 6));
      box(half2L, half2R, shown.mid(7, 6));
      break;
    case TFlatColeType::EAN8:
      box(half1L, half1R, shown.mid(0, 4));
      box(half2L, half2R, shown.mid(4, 4));
      break;
    case TFlatColeType::UPC_A:
      leftDigit(shown.mid(0, 1));
      box(half1L, half1R, shown.mid(1, 5));
      box(half2L, half2R, shown.mid(6, 5));
      box(W - lead, W, shown.mid(11, 1));
      break;
    default:  // UPC-E: the number system left of the bars, the check digit right
      leftDigit(shown.mid(0, 1));
      box(lead + g, W - lead - g, shown.mid(1, 6));
      box(W - lead, W, shown.mid(7, 1));
      break;
  }
}

void TFlatBarcode::PaintLayout(QPainter& p, const TLayout& l, bool background) const {
  // One brush for all the bars and one call for them: filling them one by one would
  // switch the pen per bar, which a PDF or printer page writes out every time.
  p.setPen(Qt::NoPen);
  if (background) {
    p.setBrush(color_);
    p.drawRect(QRect(0, 0, l.width, l.height));
  }
  if (l.placeholder) {
    if (l.frame.isNull()) return;
    p.setPen(QPen(lineColor_, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(l.frame);
    p.drawLine(l.frame.topLeft(), l.frame.bottomRight());
    p.drawLine(l.frame.bottomLeft(), l.frame.topRight());
    return;
  }
  p.setBrush(lineColor_);
  if (!l.bars.empty()) p.drawRects(l.bars.data(), int(l.bars.size()));
  p.setBrush(Qt::NoBrush);
  if (l.texts.empty()) return;
  p.setFont(l.font);
  p.setPen(fontColor_);
  for (const TLayout::Text& t : l.texts) p.drawText(t.pos, t.text);
}

QImage TFlatBarcode::BuildBarcodeBitmap() {
  const TLayout l = MakeLayout();
  QImage img(l.width, l.height, QImage::Format_RGB32);
  img.fill(color_);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  PaintLayout(p, l, false);
  return img;
}

void TFlatBarcode::DrawMap(QImage& bmp) {
  try {
    QImage pic = flatbarcode::RotateImage(BuildBarcodeBitmap(), rotate_);
    if (transparent_) {
      pic = pic.convertToFormat(QImage::Format_ARGB32);
      const QRgb bg = color_.rgb() & RGB_MASK;
      for (int y = 0; y < pic.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(pic.scanLine(y));
        for (int x = 0; x < pic.width(); ++x)
          if ((line[x] & RGB_MASK) == bg) line[x] = 0;
      }
    }
    bitmap_ = std::move(pic);
    if (autoSize_) {
      width_ = bitmap_.width();
      height_ = bitmap_.height();
    }
    bmp = bitmap_;
  } catch (...) {
    // Out of memory or worse: nothing is drawn rather than the paint failing.
    bitmap_ = QImage();
    bmp = QImage();
  }
}

void TFlatBarcode::Draw(QPainter& painter, const QRectF& target) {
  try {
    const TLayout l = MakeLayout();
    const bool quarter = rotate_ == TFlatRotation::ra090 || rotate_ == TFlatRotation::ra270;
    const int turnedW = quarter ? l.height : l.width, turnedH = quarter ? l.width : l.height;
    if (autoSize_) {
      width_ = turnedW;
      height_ = turnedH;
    }
    if (target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The picture's own pixels laid over the target: turned, then stretched.
    painter.translate(target.topLeft());
    painter.scale(target.width() / turnedW, target.height() / turnedH);
    switch (rotate_) {
      case TFlatRotation::ra090: painter.translate(0, l.width); painter.rotate(-90); break;
      case TFlatRotation::ra180: painter.translate(l.width, l.height); painter.rotate(180); break;
      case TFlatRotation::ra270: painter.translate(l.height, 0); painter.rotate(90); break;
      default: break;
    }
    PaintLayout(painter, l, !transparent_);
    painter.restore();
  } catch (...) {
    // Out of memory or worse: nothing is drawn rather than the paint failing.
  }
}

void TFlatBarcode::Paint(QPainter& painter) {
  if (autoSize_) Draw(painter, QRectF());  // sizes the control to the picture
  if (width_ <= 0 || height_ <= 0) return;
  Draw(painter, QRectF(0, 0, width_, height_));
}

namespace flatbarcode {

QImage RotateImage(const QImage& src, TFlatRotation r) {
  if (r == TFlatRotation::raNone || src.isNull()) return src;
  const QImage in = src.format() == QImage::Format_ARGB32 || src.format() == QImage::Format_RGB32
                        ? src
                        : src.convertToFormat(QImage::Format_ARGB32);
  const int W = in.width(), H = in.height();
  const bool quarter = r != TFlatRotation::ra180;
  QImage out(quarter ? H : W, quarter ? W : H, in.format());
  for (int y = 0; y < H; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    for (int x = 0; x < W; ++x) {
      int nx = 0, ny = 0;
      switch (r) {
        case TFlatRotation::ra090: nx = y; ny = W - 1 - x; break;
        case TFlatRotation::ra180: nx = W - 1 - x; ny = H - 1 - y; break;
        default: nx = H - 1 - y; ny = x; break;
      }
      reinterpret_cast<QRgb*>(out.scanLine(ny))[nx] = line[x];
    }
  }
  return out;
}

}  // namespace flatbarcode
