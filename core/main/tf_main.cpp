/*
 * Implements the frameless main window. It has a title bar that drags and maximises the window, a
 * left column of navigation and shortcut buttons, a right area that hosts one page at a time in
 * PnlMain, a bottom bar with the clock and a resize grip, and a floating size-hint panel. Pages,
 * and every modal window except the calculator, come from the mainHooks table and are built on
 * ctx_, whose navigator is this window. OpenPage builds the new page before it removes the old
 * one, remembers the hosted class and caption, and lights the matching left-bar item. The scale
 * factor settings.bei and the font size change from the title menu and the hint panel; they are
 * saved to the INI, and the welcome page is rebuilt to pick them up. Every close, including one
 * asked for by the window manager, goes through fcloseClick so that the exit-backup hook runs
 * first.
 */
#include "core/main/tf_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/datefmt.h"
#include "core/main/calculator_dialog.h"
#include "core/main/main_hooks.h"
#include "prompt/prompt.h"
#include "core/data/tf_data.h"
#include "core/ui/scaling.h"

// A function-local static: one table for the whole program, built on first use, so registrations
// made before any main window exists are kept.
MainHooks& mainHooks() {
  static MainHooks h;
  return h;
}

namespace {
// kDesign is the window's size at scale 1, used as its first size and as the screen area when no
// screen is found; kMinimum is the least size the resize grip allows.
constexpr int kDesignW = 1440, kDesignH = 854;
constexpr int kMinimumW = 1366, kMinimumH = 768;
// Design sizes of the title bar, left column, bottom bar and page title row; Relayout scales the
// first three with S.
constexpr int kTitleH = 46, kLeftW = 185, kBottomH = 34, kPageTitleH = 50;
const char* const kTitleStyle =
    "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2b5797, stop:1 #4a7fc9); color: white;";

QToolButton* TitleButton(QWidget* parent, const QString& glyph, const QString& tip, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumSize(40, 34);
  b->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"
                                  "QToolButton:hover { background: rgba(255,255,255,0.25); }"));
  return b;
}
}  // namespace

int TF_main::S(int designPixels) const {
  // Rounds to the nearest pixel; for example, 46 at bei 1.5 gives 69.
  return static_cast<int>(std::nearbyint(designPixels * ctx_.settings.bei));
}

QString TF_main::ClockText() {
  return QStringLiteral("电脑时间:") +
         common::FormatDateTime(QStringLiteral("YYYY-MM-dd HH:mm"), QDateTime::currentDateTime()) + QStringLiteral(" ");
}

TF_main::TF_main(const WindowContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ctx_(ctx) {
  // Set before anything is built, so every page made from ctx_ sees this window as its navigator.
  ctx_.navigator = this;
  setObjectName(QStringLiteral("TF_main"));
  setProperty("tarvexForm", true);
  setWindowTitle(QStringLiteral("Tarvex-【Mondrel不联网】"));
  setMinimumSize(640, 480);  // smaller screens get the screen size on restore
  resize(kDesignW, kDesignH);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  Tsysmain& settings = ctx_.settings;
  // The font is applied before the panels are built and again after FitFontSize. Because
  // FitFontSize is given lab_fsize, BuildLeft has to run before it.
  SetFontHeight(this, settings.fontsize, settings.font);

  BuildTitleBar();
  BuildLeft();
  BuildRight();
  BuildBottom();
  BuildSizeHint();

  settings.fontsize = FitFontSize(settings.fontsize, lab_fsize, 4);
  SetFontHeight(this, settings.fontsize, settings.font);
  // Scaling runs once the font is final; Relayout then places the panels itself with S.
  ScaleForm(this, ContextScale(ctx_), nullptr);
  upgradeClicks_ = 0;
  // The grip's lower bound until its first press works out a new one.
  gripMinimum_ = QSize(kMinimumW, kMinimumH);
  // mainform and the program navigator point here; the destructor clears them only while they
  // still do.
  mainform = this;
  SetProgramNavigator(this);
  lab_time->setText(ClockText());
  Timer1 = new QTimer(this);
  // Every 30 seconds, which is enough for a clock that shows minutes only.
  Timer1->setInterval(30000);
  connect(Timer1, &QTimer::timeout, this, &TF_main::Timer1Timer);
  Timer1->start();
  Relayout();
}

TF_main::~TF_main() {
  // Cleared only if still this window, so a newer main window registered since then is left alone.
  if (mainform == this) mainform = nullptr;
  if (ProgramNavigator() == this) SetProgramNavigator(nullptr);
}

void TF_main::BuildTitleBar() {
  title_ = new QWidget(this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setAttribute(Qt::WA_StyledBackground);
  title_->setStyleSheet(QString::fromLatin1(kTitleStyle));
  // The window has no system frame, so eventFilter drags it by the title bar and maximises it on a
  // double click.
  title_->installEventFilter(this);
  auto* row = new QHBoxLayout(title_);
  row->setContentsMargins(12, 0, 6, 0);
  title_caption = new QLabel(windowTitle(), title_);
  title_caption->setObjectName(QStringLiteral("title_caption"));
  // Mouse events pass through the caption to title_, so a drag also works over the text.
  title_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(title_caption, 1);

  auto* btn_max = new QPushButton(QStringLiteral("调整大小"), title_);
  btn_max->setObjectName(QStringLiteral("btn_max"));
  btn_max->setFlat(true);
  btn_max->setCursor(Qt::PointingHandCursor);
  btn_max->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 0 10px; background: transparent; }"
                                        "QPushButton:hover { background: rgba(255,255,255,0.25); }"));
  pop_max = new QMenu(this);
  pop_max->addAction(QStringLiteral("放大一些"), this, &TF_main::pop_daClick);
  pop_max->addSeparator();
  pop_max->addAction(QStringLiteral("缩小一些"), this, &TF_main::pop_xiaoClick);
  // The click first puts a maximised window back to its restore size with RestoreStep, then pops
  // the zoom menu below the button.
  connect(btn_max, &QPushButton::clicked, this, [this, btn_max] {
    btn_maxClick();
    pop_max->popup(btn_max->mapToGlobal(QPoint(0, btn_max->height())));
  });
  row->addWidget(btn_max);
  auto* fmini = TitleButton(title_, QStringLiteral("—"), QStringLiteral("最小化"), "fmini");
  auto* fmax = TitleButton(title_, QStringLiteral("☐"), QStringLiteral("最大化"), "fmax");
  auto* fclose = TitleButton(title_, QStringLiteral("✕"), QStringLiteral("关闭"), "fclose");
  connect(fmini, &QToolButton::clicked, this, &TF_main::fminiClick);
  connect(fmax, &QToolButton::clicked, this, &TF_main::fmaxClick);
  connect(fclose, &QToolButton::clicked, this, &TF_main::fcloseClick);
  row->addWidget(fmini);
  row->addWidget(fmax);
  row->addWidget(fclose);
  // Only clicked by the account-set panels.
  for (const char* n : {"btn_jzb", "btn_jzbtj"}) {
    // Only btn_jzb gets a text; both buttons stay hidden.
    auto* hidden = new QPushButton(QString::fromLatin1(n == std::string("btn_jzb") ? "jzb" : ""), title_);
    hidden->setObjectName(QString::fromLatin1(n));
    hidden->hide();
  }
  // Connected through findChild because the loop keeps no pointers to the buttons it makes.
  connect(title_->findChild<QPushButton*>(QStringLiteral("btn_jzb")), &QPushButton::clicked, this,
          &TF_main::btn_jzbClick);
  connect(title_->findChild<QPushButton*>(QStringLiteral("btn_jzbtj")), &QPushButton::clicked, this,
          &TF_main::btn_jzbtjClick);
}

void TF_main::BuildLeft() {
  left_main = new QWidget(this);
  left_main->setObjectName(QStringLiteral("left_main"));
  left_main->setAttribute(Qt::WA_StyledBackground);
  left_main->setStyleSheet(QStringLiteral("#left_main { background: #f3f6fb; border-right: 1px solid #dde3ec; }"));
  auto* col = new QVBoxLayout(left_main);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* header = new QLabel(QStringLiteral("功能中心"), left_main);
  header->setObjectName(QStringLiteral("bar_left"));
  header->setMinimumHeight(46);
  header->setContentsMargins(14, 0, 0, 0);
  header->setStyleSheet(QStringLiteral("background: #dfe8f5; font-weight: bold;"));
  col->addWidget(header);
  const struct {
    const char* caption;
    void (TF_main::*handler)();
    const char* pageClass;  // nullptr: the item opens a dialog
    const char* pageCaption;
  } items[] = {{"客户资料", &TF_main::Lab_shoujiClick, "TF_company", "客户资料管理"},
               {"供应商资料", &TF_main::JvXPBar6Items3Click, "TF_company", "供应商资料管理"},
               {"商品资料", &TF_main::JvXPBar6Items4Click, "TF_spbase", "商品资料管理"},
               {"备份与还原", &TF_main::bar_leftItems3Click, nullptr, nullptr},
               {"软件升级", &TF_main::Lab_upClick, nullptr, nullptr}};
  for (const auto& it : items) {
    auto* b = new QPushButton(QString::fromUtf8(it.caption), left_main);
    b->setObjectName(QStringLiteral("bar_item_") + QString::fromUtf8(it.caption));
    // Lit only for the page shown: a click lights nothing by itself, so an item whose
    // page failed to open, or one that only opens a dialog, is not left lit.
    b->setCheckable(it.pageClass != nullptr);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding-left: 22px; border: none; background: transparent; }"
        "QPushButton:checked { background: #cfe0f7; } QPushButton:hover { background: #e4edf9; }"));
    // A checkable button toggles itself when clicked; MarkBarItem then sets every item from the
    // hosted page, which undoes any toggle that does not match it.
    connect(b, &QPushButton::clicked, this, [this, handler = it.handler] {
      (this->*handler)();
      MarkBarItem();
    });
    // Dialog items keep an empty class and caption, and MarkBarItem never lights them.
    barItems_.push_back({b, it.pageClass ? QString::fromLatin1(it.pageClass) : QString(),
                         it.pageCaption ? QString::fromUtf8(it.pageCaption) : QString()});
    col->addWidget(b);
  }
  lab_fsize = new QLabel(QStringLiteral("常用操作"), left_main);
  lab_fsize->setObjectName(QStringLiteral("lab_fsize"));
  lab_fsize->setFixedSize(129, 30);
  lab_fsize->setContentsMargins(14, 0, 0, 0);
  col->addSpacing(12);
  col->addWidget(lab_fsize);
  const struct {
    const char* name;
    const char* caption;
    QStyle::StandardPixmap icon;
    void (TF_main::*handler)();
  } shortcuts[] = {{"btn_rklistf", "入库单", QStyle::SP_ArrowDown, &TF_main::btn_rklistfClick},
                   {"btn_cklistf", "出库单", QStyle::SP_ArrowUp, &TF_main::btn_cklistfClick},
                   {"btn_kucun", "库存统计", QStyle::SP_FileDialogDetailedView, &TF_main::btn_kucunClick},
                   {"btn_kucun1", "记账本", QStyle::SP_FileDialogContentsView, &TF_main::btn_kucun1Click}};
  for (const auto& s : shortcuts) {
    auto* b = new QToolButton(left_main);
    b->setObjectName(QString::fromLatin1(s.name));
    b->setText(QString::fromUtf8(s.caption));
    b->setIcon(style()->standardIcon(s.icon));
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(46);
    b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding-left: 18px; }"));
    // The member function pointer from the table is connected directly.
    connect(b, &QToolButton::clicked, this, s.handler);
    col->addWidget(b);
  }
  col->addStretch(1);
}

void TF_main::BuildRight() {
  right_main = new QWidget(this);
  right_main->setObjectName(QStringLiteral("right_main"));
  auto* col = new QVBoxLayout(right_main);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* titleRow = new QWidget(right_main);
  titleRow->setObjectName(QStringLiteral("title_row"));
  titleRow->setMinimumHeight(kPageTitleH);
  titleRow->setAttribute(Qt::WA_StyledBackground);
  titleRow->setStyleSheet(QStringLiteral("#title_row { border-bottom: 1px solid #e3e7ee; }"));
  auto* row = new QHBoxLayout(titleRow);
  row->setContentsMargins(16, 0, 10, 0);
  lab_title = new QLabel(QStringLiteral("我的主页"), titleRow);
  lab_title->setObjectName(QStringLiteral("lab_title"));
  row->addWidget(lab_title, 1);

  // pnl_rightdef and pnl_rightku share the title row, and ShowPanelsFor makes only one of them
  // visible.
  pnl_rightdef = new QWidget(titleRow);
  pnl_rightdef->setObjectName(QStringLiteral("pnl_rightdef"));
  auto* defRow = new QHBoxLayout(pnl_rightdef);
  defRow->setContentsMargins(0, 0, 0, 0);
  const struct {
    const char* name;
    const char* hint;
    QStyle::StandardPixmap icon;
    void (TF_main::*handler)();
  } tools[] = {{"btn_index", "主页", QStyle::SP_DirHomeIcon, &TF_main::btn_indexClick},
               {"btn_jsq", "计算器", QStyle::SP_ComputerIcon, &TF_main::btn_jsqClick},
               {"btn_pwd", "管理员密码修改", QStyle::SP_DialogApplyButton, &TF_main::btn_pwdClick}};
  for (const auto& t : tools) {
    auto* b = new QToolButton(pnl_rightdef);
    b->setObjectName(QString::fromLatin1(t.name));
    b->setToolTip(QString::fromUtf8(t.hint));
    b->setIcon(style()->standardIcon(t.icon));
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, t.handler);
    defRow->addWidget(b);
  }
  row->addWidget(pnl_rightdef);

  pnl_rightku = new QWidget(titleRow);
  pnl_rightku->setObjectName(QStringLiteral("pnl_rightku"));
  auto* kuRow = new QHBoxLayout(pnl_rightku);
  kuRow->setContentsMargins(0, 0, 0, 0);
  btn_cklists = new QPushButton(QStringLiteral("明细对账查询>>"), pnl_rightku);
  btn_cklists->setObjectName(QStringLiteral("btn_cklists"));
  btn_rklists = new QPushButton(QStringLiteral("统计汇总对账>>"), pnl_rightku);
  btn_rklists->setObjectName(QStringLiteral("btn_rklists"));
  btn_ckrkadd = new QPushButton(QStringLiteral("+快速开单"), pnl_rightku);
  btn_ckrkadd->setObjectName(QStringLiteral("btn_ckrkadd"));
  btn_ckrkadd->hide();  // bills are created from their list's "添加"
  for (auto* b : {btn_cklists, btn_rklists}) {
    b->setCursor(Qt::PointingHandCursor);
    kuRow->addWidget(b);
  }
  connect(btn_cklists, &QPushButton::clicked, this, &TF_main::btn_cklistsClick);
  connect(btn_rklists, &QPushButton::clicked, this, &TF_main::btn_rklistsClick);
  // Hidden until the in or out bill list is shown.
  pnl_rightku->hide();
  row->addWidget(pnl_rightku);
  col->addWidget(titleRow);

  PnlMain = new QWidget(right_main);
  PnlMain->setObjectName(QStringLiteral("PnlMain"));
  // The filter keeps the hosted page filling PnlMain each time the layout resizes PnlMain.
  PnlMain->installEventFilter(this);
  col->addWidget(PnlMain, 1);
}

void TF_main::BuildBottom() {
  panbottom = new QWidget(this);
  panbottom->setObjectName(QStringLiteral("panbottom"));
  panbottom->setAttribute(Qt::WA_StyledBackground);
  panbottom->setStyleSheet(QStringLiteral("#panbottom { background: #eef2f7; border-top: 1px solid #dde3ec; }"));
  auto* row = new QHBoxLayout(panbottom);
  row->setContentsMargins(12, 0, 0, 0);
  lab_time = new QLabel(QStringLiteral("电脑时间"), panbottom);
  lab_time->setObjectName(QStringLiteral("lab_time"));
  row->addWidget(lab_time, 1);
  Image4 = new QLabel(QStringLiteral("◢"), panbottom);
  Image4->setObjectName(QStringLiteral("Image4"));
  Image4->setCursor(Qt::SizeFDiagCursor);
  Image4->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  // The grip: eventFilter turns drags on it into window resizes.
  Image4->installEventFilter(this);
  row->addWidget(Image4);
}

void TF_main::BuildSizeHint() {
  pnl_daxiao = new QFrame(this);
  pnl_daxiao->setObjectName(QStringLiteral("pnl_daxiao"));
  pnl_daxiao->setFrameShape(QFrame::Box);
  pnl_daxiao->setAutoFillBackground(true);
  pnl_daxiao->setStyleSheet(QStringLiteral("#pnl_daxiao { background: #ffffe1; border: 1px solid #c9c08a; }"));
  // The design size only; Relayout sizes and centres the panel on every layout.
  pnl_daxiao->resize(459, 252);
  auto* col = new QVBoxLayout(pnl_daxiao);
  // The button's sign stays whole on one line: word joiners keep a line break from
  // falling after its hyphen, which would leave "【<-" and ">】" apart.
  auto* text = new QLabel(QStringLiteral("界面和文字太大或太小，请点击软件右上角【<\u2060-\u2060>】按钮调整大小！"),
                          pnl_daxiao);
  text->setObjectName(QStringLiteral("lab_daxiao"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("color: red;"));
  col->addWidget(text);
  auto* r1 = new QHBoxLayout();
  auto* sb2 = new QPushButton(QStringLiteral("缩小界面和文字"), pnl_daxiao);
  auto* sb3 = new QPushButton(QStringLiteral("放大界面和文字"), pnl_daxiao);
  sb2->setObjectName(QStringLiteral("SpeedButton2"));
  sb3->setObjectName(QStringLiteral("SpeedButton3"));
  r1->addWidget(sb2);
  r1->addWidget(sb3);
  col->addLayout(r1);
  auto* r2 = new QHBoxLayout();
  auto* sb4 = new QPushButton(QStringLiteral("A-"), pnl_daxiao);
  auto* sb5 = new QPushButton(QStringLiteral("A+"), pnl_daxiao);
  sb4->setObjectName(QStringLiteral("SpeedButton4"));
  sb5->setObjectName(QStringLiteral("SpeedButton5"));
  r2->addWidget(sb4);
  r2->addWidget(sb5);
  r2->addWidget(new QLabel(QStringLiteral("<-仅调整文字大小"), pnl_daxiao), 1);
  col->addLayout(r2);
  auto* r3 = new QHBoxLayout();
  ck_daxiao = new QCheckBox(QStringLiteral("下次不再显示此窗口"), pnl_daxiao);
  ck_daxiao->setObjectName(QStringLiteral("ck_daxiao"));
  auto* close = new QPushButton(QStringLiteral("关闭"), pnl_daxiao);
  close->setObjectName(QStringLiteral("svg_close1"));
  r3->addWidget(ck_daxiao, 1);
  r3->addWidget(close);
  col->addLayout(r3);
  connect(sb2, &QPushButton::clicked, this, &TF_main::SpeedButton2Click);
  connect(sb3, &QPushButton::clicked, this, &TF_main::SpeedButton3Click);
  connect(sb4, &QPushButton::clicked, this, &TF_main::SpeedButton4Click);
  connect(sb5, &QPushButton::clicked, this, &TF_main::SpeedButton5Click);
  connect(close, &QPushButton::clicked, this, &TF_main::svg_close1Click);
  pnl_daxiao->hide();
}

void TF_main::Relayout() {
  const int w = width(), h = height();
  const int th = S(kTitleH), lw = S(kLeftW), bh = S(kBottomH);
  title_->setGeometry(0, 0, w, th);
  left_main->setGeometry(0, th, lw, h - th - bh);
  right_main->setGeometry(lw, th, w - lw, h - th - bh);
  panbottom->setGeometry(0, h - bh, w, bh);
  // The hint panel is S(459)+60 wide and S(252) high, but at least 20 pixels smaller than the
  // window in each direction. For example, at bei 1.0 in a 1440 by 854 window it is 519 by 252,
  // placed at 460, 301.
  const QSize hint(std::min(w - 20, S(459) + 60), std::min(h - 20, S(252)));
  pnl_daxiao->setGeometry((w - hint.width()) / 2, (h - hint.height()) / 2, hint.width(), hint.height());
  if (page_) page_->setGeometry(PnlMain->rect());
}

void TF_main::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

bool TF_main::eventFilter(QObject* watched, QEvent* e) {
  if (watched == PnlMain && e->type() == QEvent::Resize) {
    if (page_) page_->setGeometry(PnlMain->rect());
  } else if (watched == title_) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      // dragOrigin_ is the press point measured from the window's frame corner; each move puts the
      // corner back at that offset from the cursor.
      if (me->button() == Qt::LeftButton) dragOrigin_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
    } else if (e->type() == QEvent::MouseMove) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->buttons() & Qt::LeftButton) move(me->globalPosition().toPoint() - dragOrigin_);
    } else if (e->type() == QEvent::MouseButtonDblClick) {
      // A double click switches between filling the work area and the restore size, the same as
      // the maximise button.
      fmaxClick();
    }
  } else if (watched == Image4) {
    if (e->type() == QEvent::MouseButtonPress) {
      // Positions are relative to Image4, which moves with the bottom-right corner while the
      // window grows, so each move adds only what the cursor gained since the grip last moved.
      gripOrigin_ = static_cast<QMouseEvent*>(e)->position().toPoint();
      // A window already below the minimum (a small screen's restore) is not pushed
      // beyond the screen; it only cannot be made smaller still.
      gripMinimum_ = QSize(std::min(kMinimumW, width()), std::min(kMinimumH, height()));
    } else if (e->type() == QEvent::MouseMove) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->buttons() & Qt::LeftButton) GripResize(me->position().toPoint() - gripOrigin_);
    }
  }
  // Events are never consumed here, so the title buttons, the grip label and the page still
  // receive them.
  return QWidget::eventFilter(watched, e);
}

void TF_main::GripResize(const QPoint& delta) {
  // Each side is held at or above gripMinimum_; for example, width 1500 with a delta of -200 gives
  // 1300, which is raised to 1366.
  resize(std::max(width() + delta.x(), gripMinimum_.width()), std::max(height() + delta.y(), gripMinimum_.height()));
}

void TF_main::ShowPanelsFor(const QString& caption) {
  // The default state is set first, so any caption other than the two bill lists shows the default
  // tool buttons.
  pnl_rightku->hide();
  pnl_rightdef->show();
  if (caption == QStringLiteral("入库单查询")) {
    btn_cklists->setText(QStringLiteral("入库明细对账查询>"));
    btn_rklists->setText(QStringLiteral("入库统计汇总查询>"));
    pnl_rightku->show();
    pnl_rightdef->hide();
  } else if (caption == QStringLiteral("出库单查询")) {
    btn_cklists->setText(QStringLiteral("出库明细对账查询>"));
    btn_rklists->setText(QStringLiteral("出库统计汇总查询>"));
    pnl_rightku->show();
    pnl_rightdef->hide();
  }
  lab_title->setText(caption);
}

void TF_main::OpenPage(const QString& className, const QString& caption, const std::function<QWidget*()>& create) {
  // The same class and caption only show and focus the hosted page. The class alone is not enough,
  // because TF_company serves two captions.
  if (page_ && pageClass_ == className && pageCaption_ == caption) {
    if (page_->isHidden()) page_->show();
    if (page_->focusPolicy() != Qt::NoFocus) page_->setFocus();
    return;
  }
  // The new page is built while the current one is still hosted, so a page that
  // cannot be built leaves the window showing what it showed.
  QWidget* p = nullptr;
  try {
    // A create that is empty, or one that returns null, leaves the current page in place without a
    // message.
    p = create ? create() : nullptr;
  } catch (const std::exception& e) {
    prompt().Message(QStringLiteral("打开页面失败：") + DbErrorText(e), QStringLiteral("提示"),
                     Prompt::Icon::Error);
    return;
  } catch (...) {
    prompt().Message(QStringLiteral("打开页面失败：未知错误"), QStringLiteral("提示"), Prompt::Icon::Error);
    return;
  }
  if (!p) return;
  if (page_) {
    // The page may be running the handler that asked for this switch: take it out
    // now, delete it only once control is back in the event loop.
    QWidget* old = page_;
    old->hide();
    // Unparented at once, so it leaves PnlMain's children before the new page goes in.
    old->setParent(nullptr);
    old->deleteLater();
    page_ = nullptr;
  }
  ShowPanelsFor(caption);
  p->setParent(PnlMain);
  // A page built as a top-level window becomes a plain child widget of PnlMain.
  p->setWindowFlags(Qt::Widget);
  p->setGeometry(PnlMain->rect());
  p->show();
  page_ = p;
  pageClass_ = className;
  pageCaption_ = caption;
  MarkBarItem();
}

void TF_main::MarkBarItem() {
  for (const BarItem& item : barItems_) {
    // An item is lit only when both its class and its caption match, which tells the customer and
    // supplier items apart even though both open TF_company.
    const bool shown = page_ && !item.pageClass.isEmpty() && item.pageClass == pageClass_ &&
                       item.caption == pageCaption_;
    item.button->setChecked(shown);
  }
}

namespace {
// The module code a page works in, as the main window's buttons set it before they
// open the page; pages not listed keep the current one.
QString PageModule(const QString& className, const QString& caption) {
  static const struct {
    const char* className;
    const char* caption;  // nullptr: any caption
    const char* module;
  } kModules[] = {{"TF_company", "客户资料管理", "ck"}, {"TF_company", "供应商资料管理", "rk"},
                  {"Tf_cklistf", nullptr, "ck"},        {"Tf_rklistf", nullptr, "rk"},
                  {"Tf_cklists", nullptr, "ck"},        {"Tf_rklists", nullptr, "rk"},
                  {"Tf_cktongji", nullptr, "ck"},       {"Tf_rktongji", nullptr, "rk"},
                  {"Tf_jzbmain", nullptr, "jzb"}};
  // The first match wins, and a null caption matches any caption.
  for (const auto& m : kModules)
    if (className == QLatin1String(m.className) && (!m.caption || caption == QString::fromUtf8(m.caption)))
      return QString::fromLatin1(m.module);
  return {};
}
}  // namespace

void TF_main::OpenPage(const QString& className, const QString& caption) {
  const QString module = PageModule(className, caption);
  // The module changes only for listed pages. Opening Tf_kucun, for example, leaves xmodule as it
  // was, so the panel buttons keep the last in or out choice.
  if (!module.isEmpty()) xmodule = module;
  const auto& pages = mainHooks().pages;
  auto it = pages.find(className);
  if (it == pages.end() || !it->second) {
    // A name the table does not know is a fault of the program; saying so beats a
    // button that silently does nothing.
    prompt().Message(QStringLiteral("打开页面失败：没有页面 ") + className, QStringLiteral("提示"), Prompt::Icon::Error);
    return;
  }
  const MainHooks::PageFactory factory = it->second;
  // factory is copied out of the table and the lambda only borrows it, which holds because
  // OpenPage calls the lambda before it returns.
  OpenPage(className, caption, [this, &factory] { return factory ? factory(ctx_) : nullptr; });
}

void TF_main::Lab_shoujiClick() { OpenPage(QStringLiteral("TF_company"), QStringLiteral("客户资料管理")); }
void TF_main::JvXPBar6Items3Click() { OpenPage(QStringLiteral("TF_company"), QStringLiteral("供应商资料管理")); }
void TF_main::JvXPBar6Items4Click() { OpenPage(QStringLiteral("TF_spbase"), QStringLiteral("商品资料管理")); }
void TF_main::bar_leftItems3Click() {
  if (mainHooks().showBackup) mainHooks().showBackup(ctx_);
}
void TF_main::Lab_upClick() {
  // The count grows with every click and is passed to the upgrade hook each time.
  ++upgradeClicks_;
  if (mainHooks().showUpgrade) mainHooks().showUpgrade(upgradeClicks_);
}
void TF_main::btn_rklistfClick() { OpenPage(QStringLiteral("Tf_rklistf"), QStringLiteral("入库单查询")); }
void TF_main::btn_cklistfClick() { OpenPage(QStringLiteral("Tf_cklistf"), QStringLiteral("出库单查询")); }
void TF_main::btn_kucunClick() { OpenPage(QStringLiteral("Tf_kucun"), QStringLiteral("库存统计")); }
void TF_main::btn_kucun1Click() { OpenPage(QStringLiteral("Tf_jzbmain"), QStringLiteral("记账本")); }
void TF_main::btn_indexClick() { OpenPage(QStringLiteral("TF_welcom"), QStringLiteral("我的主页")); }
void TF_main::btn_jsqClick() {
  // Modal and destroyed when exec returns; whatever it computes is not used.
  TCalculatorDialog dlg(this);
  dlg.exec();
}
void TF_main::btn_pwdClick() {
  if (mainHooks().showPasswordChange) mainHooks().showPasswordChange(ctx_);
}
void TF_main::btn_cklistsClick() {
  // xmodule was set when the bill list opened, so these buttons open the companions of the in list
  // or the out list; any value other than "rk" means out.
  if (xmodule == QStringLiteral("rk")) {
    OpenPage(QStringLiteral("Tf_rklists"), QStringLiteral("入库明细查询"));
  } else {
    OpenPage(QStringLiteral("Tf_cklists"), QStringLiteral("出库明细查询"));
  }
}
void TF_main::btn_rklistsClick() {
  if (xmodule == QStringLiteral("rk")) {
    OpenPage(QStringLiteral("Tf_rktongji"), QStringLiteral("入库统计汇总对账"));
  } else {
    OpenPage(QStringLiteral("Tf_cktongji"), QStringLiteral("出库统计汇总对账"));
  }
}
void TF_main::btn_jzbClick() {
  // The caption is built from the account-set name in settings.zhangtao.
  OpenPage(QStringLiteral("Tf_jzb"), ctx_.settings.zhangtao + QStringLiteral("-查询"));
}
void TF_main::btn_jzbtjClick() {
  OpenPage(QStringLiteral("Tf_jzbtongji"), ctx_.settings.zhangtao + QStringLiteral("-统计"));
}
void TF_main::btn_ckrkaddClick() {
  // Any module other than "rk" becomes "ck" before the hook receives it.
  if (xmodule != QStringLiteral("rk")) xmodule = QStringLiteral("ck");
  if (mainHooks().showBillEditor) mainHooks().showBillEditor(ctx_, xmodule);
}

void TF_main::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // FormShow runs on the first show only, so a restore from minimised does not reopen the home
  // page.
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void TF_main::FormShow() {
  if (!ctx_.settings.title.isEmpty()) {
    setWindowTitle(ctx_.settings.title);
    title_caption->setText(ctx_.settings.title);
  }
  OpenPage(QStringLiteral("TF_welcom"), QStringLiteral("我的主页"));
  CentreOnScreen();
  // Hidden only when the INI records the user's choice not to see it again; without an INI the
  // panel always shows.
  pnl_daxiao->setVisible(
      !(ctx_.ini && ctx_.ini->ReadBool(QStringLiteral("myset"), QStringLiteral("h_isdaxiao"), false)));
  if (pnl_daxiao->isVisible()) pnl_daxiao->raise();
  lab_time->setText(ClockText());
}

void TF_main::Timer1Timer() { lab_time->setText(ClockText()); }

QRect TF_main::ScreenArea() const {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // With no screen at all, the design size is used as the area.
  return s ? s->availableGeometry() : QRect(0, 0, kDesignW, kDesignH);
}

void TF_main::CentreOnScreen() {
  // At a large scale factor the scaled window can outgrow the screen.
  PlaceInside(this, ScreenArea());
}

void TF_main::RestoreStep(bool scaleByBei) {
  const QRect a = ScreenArea();
  // Acts only on a window exactly as wide as the work area, as fmaxClick leaves it; any other size
  // is left as it is.
  if (width() != a.width()) return;
  int w, h;
  // Screens narrower than the design width restore to the full width and 50 pixels less than the
  // full height; for example, a 1366 by 728 area gives 1366 by 678. Wider screens use def_width
  // and def_height, scaled by bei only on the maximise button's restore.
  if (a.width() < kDesignW) {
    w = a.width();
    h = a.height() - 50;
  } else {
    w = def_width;
    h = def_height;
    if (scaleByBei) {
      w = S(w);
      h = S(h);
    }
  }
  resize(w, h);
  CentreOnScreen();
}

void TF_main::fminiClick() { showMinimized(); }

void TF_main::fmaxClick() {
  const QRect a = ScreenArea();
  if (width() == a.width()) {
    RestoreStep(true);
  } else {
    setGeometry(a);  // the work area already leaves the taskbar out
  }
}

void TF_main::btn_maxClick() {
  RestoreStep(false);
  pnl_daxiao->show();
  pnl_daxiao->raise();
}

void TF_main::Rescale(double newBei) {
  ctx_.settings.bei = newBei;
  // Scaling works from every widget's design geometry, so one pass at the new factor
  // is exact; the hosted page is left out and rebuilt below.
  ScaleForm(this, ContextScale(ctx_), nullptr);
  Relayout();
  // Saved right away, so the next start uses the new factor.
  if (ctx_.ini) ctx_.ini->WriteFloat(QStringLiteral("myset"), QStringLiteral("bei"), ctx_.settings.bei);
  CentreOnScreen();
  // Whatever page was hosted is replaced by the welcome page, which is built at the new scale.
  RebuildWelcome();
  pnl_daxiao->show();
  pnl_daxiao->raise();
}

void TF_main::RebuildWelcome() {
  const QString welcome = QStringLiteral("TF_welcom"), caption = QStringLiteral("欢迎页");
  // A page keeps the scale and text size it was built with, so the welcome page is
  // built anew even when it is already hosted under this caption.
  if (pageClass_ == welcome && pageCaption_ == caption) pageCaption_.clear();
  OpenPage(welcome, caption);
}

void TF_main::pop_daClick() {
  // Refuses to grow once the width times bei would pass the work area less 50. For example, on a
  // 1920-wide area a 1440 window at bei 1.0 gives 1440, under 1870, so bei becomes 1.1; at bei 1.3
  // it gives 1872 and the step is refused.
  if (width() * ctx_.settings.bei > ScreenArea().width() - 50) return;
  Rescale(ctx_.settings.bei + 0.1);
}

void TF_main::pop_xiaoClick() {
  // Shrinking stops once bei is below 0.6, so the last allowed step starts near 0.6 and ends near
  // 0.5.
  if (ctx_.settings.bei < 0.6) {
    prompt().Message(QStringLiteral("不能再小了，再小就看不见了"));
    return;
  }
  Rescale(ctx_.settings.bei - 0.1);
}

void TF_main::SpeedButton2Click() {
  // Restores first so the rescale works from the restore size. The panel is then kept up even when
  // the step was refused, because only Rescale shows it.
  RestoreStep(false);
  pop_xiaoClick();
  pnl_daxiao->show();
}

void TF_main::SpeedButton3Click() {
  RestoreStep(false);
  pop_daClick();
  pnl_daxiao->show();
}

void TF_main::SpeedButton4Click() { StepTextSize(-1); }

void TF_main::SpeedButton5Click() { StepTextSize(1); }

void TF_main::StepTextSize(int delta) {
  RestoreStep(false);
  // The widgets change by delta here; settings.fontsize is kept in step and saved, and the welcome
  // page is rebuilt at the new size.
  ChangeFontSize(this, delta, ctx_.settings.font);
  ctx_.settings.fontsize += delta;
  if (ctx_.ini) ctx_.ini->WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), ctx_.settings.fontsize);
  RebuildWelcome();
}

void TF_main::svg_close1Click() {
  pnl_daxiao->hide();
  // The checkbox is saved on each close of the panel, so closing it again with the box unchecked
  // brings the panel back on the next start.
  if (ctx_.ini) ctx_.ini->WriteBool(QStringLiteral("myset"), QStringLiteral("h_isdaxiao"), ck_daxiao->isChecked());
}

void TF_main::fcloseClick() {
  // During an upgrade the exit backup is skipped.
  if (!ctx_.settings.upgrading) {
    bool ok = true;
    try {
      ok = mainHooks().autoBackupOnExit ? mainHooks().autoBackupOnExit(ctx_) : true;
    } catch (const std::exception& e) {
      prompt().Failure(DbErrorText(e));
      // An exception from the backup hook keeps the window open, the same as a refusal.
      ok = false;
    }
    if (!ok) return;
  }
  mainform = nullptr;
  // mayClose_ lets the close below pass through closeEvent.
  mayClose_ = true;
  close();
}

void TF_main::closeEvent(QCloseEvent* e) {
  if (mayClose_) {
    e->accept();
    return;
  }
  // A close asked for by the window manager takes the close button's path.
  e->ignore();
  // Deferred to the event loop, so the backup runs outside the close event; if it refuses, the
  // window stays open.
  QTimer::singleShot(0, this, &TF_main::fcloseClick);
}
