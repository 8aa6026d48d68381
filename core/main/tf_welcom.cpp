/*
 * Builds the welcome page as one column with no margins or spacing: a painted gradient banner
 * showing the configured title, a thin divider, and a scroll area that fills the remaining height.
 * The constructor sets the font height from settings first and calls ScaleForm last, after every
 * child widget exists.
 */
#include "core/main/tf_welcom.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/settings/tsysmain.h"
#include "core/ui/scaling.h"
#include "core/ui/window_context.h"

namespace {
// The banner: drawn, so the page needs no picture file.
class Banner : public QWidget {
 public:
  Banner(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x2b, 0x57, 0x97));
    g.setColorAt(1, QColor(0x6a, 0x9f, 0xe0));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    // The title size follows the banner height with a floor of 18; at the 320-pixel height set
    // below it is 320/6 = 53 pixels.
    f.setPixelSize(std::max(18, height() / 6));
    f.setBold(true);
    p.setFont(f);
    // Cutting a fifth of the height off the bottom lifts the title above centre, while the
    // subtitle's rectangle drops a quarter off the top and sits below it.
    p.drawText(rect().adjusted(40, 0, -40, -height() / 5), Qt::AlignLeft | Qt::AlignVCenter, title_);
    f.setPixelSize(std::max(12, height() / 12));
    f.setBold(false);
    p.setFont(f);
    p.drawText(rect().adjusted(40, height() / 4, -40, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("入库单 · 出库单 · 库存统计 · 记账本"));
  }

 private:
  QString title_;
};
}  // namespace

TF_welcom::TF_welcom(const WindowContext& ctx, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TF_welcom"));
  setProperty("tarvexForm", true);
  resize(1178, 672);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xBF, 0xE7, 0xF2));
  setPalette(pal);
  SetFontHeight(this, ctx.settings.fontsize, ctx.settings.font);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // An empty title in settings falls back to "Tarvex".
  auto* Panel1 = new Banner(ctx.settings.title.isEmpty() ? QStringLiteral("Tarvex") : ctx.settings.title, this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(320);
  col->addWidget(Panel1);
  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("ShapeLineBGRA1"));
  line->setFixedHeight(32);
  line->setStyleSheet(QStringLiteral("#ShapeLineBGRA1 { border: none; border-bottom: 1px solid #757575; }"));
  col->addWidget(line);
  auto* ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setWidgetResizable(true);
  // Created without a parent; setWidget hands it to the scroll area, which then owns it.
  auto* pnl_html = new QWidget();
  pnl_html->setObjectName(QStringLiteral("pnl_html"));
  pnl_html->setAutoFillBackground(true);
  pnl_html->setPalette(pal);
  ScrollBox1->setWidget(pnl_html);
  // Stretch 1 gives the scroll area all height the fixed-height banner and line leave.
  col->addWidget(ScrollBox1, 1);
  auto* lab_font = new QLabel(this);
  lab_font->setObjectName(QStringLiteral("lab_font"));
  lab_font->hide();
  // Runs last so the scaling reaches every widget built above.
  ScaleForm(this, ContextScale(ctx), nullptr);
}
