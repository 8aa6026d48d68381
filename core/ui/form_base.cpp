/*
 * Builds a frameless dialog as a vertical layout: a gradient title panel (caption label, minimise
 * and close buttons) above a body widget that takes the rest. Event filters on the panel and its
 * label drag the window, and embedIn reparents the form into a host, hides the panel, and keeps it
 * at the host's size through the same filter when the host has no layout. Every user close goes
 * through reject(), which checks the embedded flag, then canClose(), then compares the tracked
 * edit state with the snapshot taken by MarkUnchanged().
 */
#include "core/ui/form_base.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "common/screen_fit.h"
#include "prompt/prompt.h"

namespace {

// The gradient header of a borderless window.
class TitlePanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The gradient runs left to right across the full width, so it stretches with the panel.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0.0, QColor(0x1E, 0x6F, 0xD9));
    g.setColorAt(1.0, QColor(0x64, 0x95, 0xED));
    p.fillRect(rect(), g);
  }
};

QToolButton* MakeTitleButton(QWidget* parent, const QString& name, const QString& glyph,
                             const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  // With no focus policy a click on a title button leaves the keyboard focus on the window's
  // field.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  // Square at the default title height; setTitleHeight resizes them to whatever height it is
  // given.
  b->setFixedSize(FormBase::kDefaultTitleHeight, FormBase::kDefaultTitleHeight);
  QPalette pal = b->palette();
  pal.setColor(QPalette::ButtonText, Qt::white);
  b->setPalette(pal);
  return b;
}

}  // namespace

FormBase::FormBase(QWidget* parent) : QDialog(parent) {
  setProperty(kFormMarker, true);
  // Without a system frame there is no system title bar, hence the own title panel and the drag
  // handling in eventFilter.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);

  title_ = new TitlePanel(this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setFixedHeight(kDefaultTitleHeight);
  auto* tl = new QHBoxLayout(title_);
  tl->setContentsMargins(12, 0, 0, 0);
  tl->setSpacing(0);
  titleLabel_ = new QLabel(title_);
  titleLabel_->setObjectName(QStringLiteral("l_title"));
  titleLabel_->setProperty(kTitleLabelMarker, true);
  QPalette lp = titleLabel_->palette();
  lp.setColor(QPalette::WindowText, Qt::white);
  titleLabel_->setPalette(lp);
  tl->addWidget(titleLabel_, 1);
  fmini_ = MakeTitleButton(title_, QStringLiteral("fmini"), QStringLiteral("—"), QStringLiteral("最小化"));
  fclose_ = MakeTitleButton(title_, QStringLiteral("fclose"), QStringLiteral("✕"), QStringLiteral("关闭"));
  tl->addWidget(fmini_);
  tl->addWidget(fclose_);
  root_->addWidget(title_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("body"));
  root_->addWidget(body_, 1);

  // A window larger than the screen shrinks to it, its body scrolling where its
  // controls cannot; one that fits stays where it was placed.
  screenfit::FitWhenShown(*this, body_, screenfit::Place::Keep);

  // Both are watched so a press on the caption text drags the window just as a press on the empty
  // panel does.
  title_->installEventFilter(this);
  titleLabel_->installEventFilter(this);
  connect(fmini_, &QToolButton::clicked, this, &FormBase::fminiClick);
  connect(fclose_, &QToolButton::clicked, this, &FormBase::fcloseClick);
}

FormBase::~FormBase() {
  // host_ is a QPointer, so a host that is already destroyed reads as null and is not touched.
  if (host_) host_->removeEventFilter(this);
}

void FormBase::setTitle(const QString& text) {
  titleLabel_->setText(text);
  setWindowTitle(text);
}

QString FormBase::title() const { return titleLabel_->text(); }

void FormBase::setTitleHeight(int designHeight) {
  title_->setFixedHeight(designHeight);
  fmini_->setFixedSize(designHeight, designHeight);
  fclose_->setFixedSize(designHeight, designHeight);
}

void FormBase::setMinimiseVisible(bool visible) { fmini_->setVisible(visible); }

void FormBase::embedIn(QWidget* host) {
  if (!host) return;
  // Re-embedding into another host first drops the filter from the previous one.
  if (host_) host_->removeEventFilter(this);
  embedded_ = true;
  host_ = host;
  // Passing Qt::Widget replaces the dialog and frameless flags, making the form a plain child;
  // setParent also hides it, so it must be shown again by its caller.
  setParent(host, Qt::Widget);
  title_->hide();
  setModal(false);
  if (host->layout()) {
    host->layout()->addWidget(this);
  } else {
    // With no layout the form is sized by hand: now to the host's rect, and again on every host
    // resize through eventFilter.
    setGeometry(host->rect());
    host->installEventFilter(this);
  }
}

void FormBase::fminiClick() {
  // An embedded page has no window of its own to minimise.
  if (embedded_) return;
  showMinimized();
}

void FormBase::fcloseClick() { reject(); }

void FormBase::reject() {
  // A hosted page is closed by its host, never by itself.
  if (embedded_) return;
  if (!canClose()) return;
  // canClose() is asked before the question, and answering 否 returns here with the window open and
  // every typed value kept.
  if (HasUnsavedEdits() && !prompt().Question(kDropEditsQuestion, kDropEditsCaption)) return;
  emit closing();
  QDialog::reject();
}

void FormBase::TrackEdits(std::function<QStringList()> state) {
  editState_ = std::move(state);
  // A new state function drops the old snapshot, so HasUnsavedEdits reports true until
  // MarkUnchanged is called.
  unchanged_.reset();
}

void FormBase::MarkUnchanged() {
  if (editState_) unchanged_ = editState_();
}

bool FormBase::HasUnsavedEdits() const {
  if (!editState_) return false;
  // With snapshot {"A","1"} and current state {"A","2"} the lists differ and the result is true.
  return !unchanged_ || editState_() != *unchanged_;
}

bool FormBase::EnterMovesOn(QKeyEvent* e, const QWidget* fields) {
  const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                     (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!enter) return false;
  QWidget* at = focusWidget();
  if (auto* b = qobject_cast<QPushButton*>(at)) {
    if (b->isEnabled()) b->click();
  } else if (at && fields && fields->isAncestorOf(at)) {
    focusNextChild();
  }
  // Enter is taken even when neither branch ran, so it goes no further and cannot press a default
  // button.
  e->accept();
  return true;
}

bool FormBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize && embedded_) {
    setGeometry(host_->rect());
    // Returning false lets the host handle its own resize as usual.
    return false;
  }
  if (watched != title_ && watched != titleLabel_) return QDialog::eventFilter(watched, event);
  // The title panel of an embedded page is hidden, so there is nothing to drag.
  if (embedded_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton) break;
      // Let the window manager move the window where it can (snapping, other
      // screens); otherwise follow the mouse ourselves.
      if (windowHandle() && windowHandle()->startSystemMove()) return true;
      dragging_ = true;
      // Offset from the frame's corner to the cursor: pressing at (500,300) with the frame at
      // (400,250) gives (100,50), and moving to (600,320) puts the frame at (500,270).
      dragOffset_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove:
      if (dragging_) {
        auto* me = static_cast<QMouseEvent*>(event);
        move(me->globalPosition().toPoint() - dragOffset_);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (dragging_) {
        dragging_ = false;
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}
