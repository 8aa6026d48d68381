#include "core/login/tf_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "core/backup/backup_logic.h"
#include "core/login/click_label.h"
#include "core/login/login_ui.h"
#include "core/login/tf_sys_lostx.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "core/settings/tsysmain.h"
#include "core/startup/startup.h"
#include "core/ui/context_scale.h"
#include "core/ui/scaling.h"

namespace {

constexpr int kDesignWidth = 1440;
constexpr int kDesignHeight = 810;
constexpr int kWideScreen = 2800;

// The large picture on the left. The delivered artwork is not part of the sources,
// so it is drawn: the program's blue with its name, at the resolution asked for.
QPixmap LoginPicture(int width, int height) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  QLinearGradient g(0, 0, width, height);
  g.setColorAt(0.0, QColor(0x1E, 0x6F, 0xD9));
  g.setColorAt(1.0, QColor(0x64, 0x95, 0xED));
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(height / 9);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, height / 3, width, height / 6), Qt::AlignCenter, QStringLiteral("Tarvex"));
  f.setPixelSize(height / 24);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(0, height / 2, width, height / 10), Qt::AlignCenter, QStringLiteral("进出库单据管理"));
  return pm;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(r);
  return l;
}

template <class T>
T* Place(T* w, const char* name, const QRect& r) {
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(r);
  return w;
}

}  // namespace

Tf_login::Tf_login(const WindowContext& ctx, QWidget* parent, const QString& keyFile)
    : FormBase(parent), ctx_(ctx), store_(keyFile) {
  setObjectName(QStringLiteral("Tf_login"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setMinimiseVisible(false);
  resize(kDesignWidth, kDesignHeight);

  QWidget* b = body();
  const int pictureWidth = 820, pictureHeight = kDesignHeight - kDefaultTitleHeight;
  img_2560 = Label(b, "img_2560", {}, {0, 0, pictureWidth, pictureHeight});
  img_2560->setScaledContents(true);
  img_2560->setPixmap(LoginPicture(pictureWidth, pictureHeight));
  img_3840 = Label(b, "img_3840", {}, {0, 0, pictureWidth, pictureHeight});
  img_3840->setScaledContents(true);
  img_3840->setPixmap(LoginPicture(pictureWidth * 3 / 2, pictureHeight * 3 / 2));
  img_3840->hide();

  const int x = 900, w = 440;
  lab_welcome = Label(b, "Label1", QStringLiteral("欢迎使用Tarvex"), {x, 90, w, 56});
  QFont big = lab_welcome->font();
  big.setBold(true);
  lab_welcome->setFont(big);
  lab_fsize = Label(b, "lab_fsize", QStringLiteral("我们一直在努力，做简单实用软件！"), {x, 160, 348, 30});
  lab_fsize->setWordWrap(false);
  lab_pwd = Label(b, "Label2", QStringLiteral("管理密码："), {x, 250, 200, 36});

  const QString hint = QStringLiteral("初始默认密码") + QString::fromUtf8(login::kInitialPassword);
  s_pwd = Place(new QLineEdit(b), "s_pwd", {x, 295, w, 50});
  s_pwd->setEchoMode(QLineEdit::Password);
  s_pwd->setMaxLength(20);
  s_pwd->setToolTip(hint);

  ck_ispwd = Place(new QCheckBox(QStringLiteral("记住管理密码"), b), "ck_ispwd", {x, 365, 260, 36});

  btn_save = Place(new QPushButton(QStringLiteral("软件登录"), b), "btn_save", {x, 430, w, 60});
  // Enter is handled by the password edit itself; a default button would log in twice.
  btn_save->setAutoDefault(false);
  btn_save->setDefault(false);
  btn_save->setCursor(Qt::PointingHandCursor);

  lab_wmima = Place(new ClickLabel(QStringLiteral("忘记密码？"), b), "lab_wmima", {x, 515, 180, 36});
  lab_wmima->setToolTip(hint);
  lab_wmima->setCursor(Qt::PointingHandCursor);
  Label5 = Place(new ClickLabel(QStringLiteral("联系软件客服"), b), "Label5", {x + w - 200, 515, 200, 36});
  Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label5->setCursor(Qt::PointingHandCursor);
  for (QLabel* l : {static_cast<QLabel*>(lab_wmima), static_cast<QLabel*>(Label5)}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0x1E, 0x6F, 0xD9));
    l->setPalette(pal);
  }

  // Over the decorative picture beside the password column, so it never covers an
  // edit or a button when it is shown.
  Image_wx = Place(new ClickLabel(b), "Image_wx", {pictureWidth - 240, 290, 220, 220});
  Image_wx->setScaledContents(true);
  Image_wx->setFrameShape(QFrame::Box);
  Image_wx->hide();

  Label3 = Place(new ClickLabel(b), "Label3", {kDesignWidth - 40, pictureHeight - 40, 40, 40});

  lab_restore = Place(new ClickLabel(QStringLiteral("数据库已损坏？从备份文件还原…"), b), "lab_restore", {x, 570, w, 36});
  lab_restore->setCursor(Qt::PointingHandCursor);
  {
    QPalette pal = lab_restore->palette();
    pal.setColor(QPalette::WindowText, QColor(0xC0, 0x39, 0x2B));
    lab_restore->setPalette(pal);
  }
  lab_restore->hide();

  connect(btn_save, &QPushButton::clicked, this, &Tf_login::btn_saveClick);
  connect(s_pwd, &QLineEdit::returnPressed, this, &Tf_login::btn_saveClick);
  connect(lab_wmima, &ClickLabel::clicked, this, &Tf_login::lab_wmimaClick);
  connect(Label3, &ClickLabel::clicked, this, &Tf_login::Label3Click);
  connect(Label5, &ClickLabel::clicked, this, &Tf_login::Label5Click);
  connect(Image_wx, &ClickLabel::clicked, this, &Tf_login::Image_wxClick);
  connect(lab_restore, &ClickLabel::clicked, this, &Tf_login::lab_restoreClick);

  if (ctx_.ini) service_ = std::make_unique<login::LoginService>(ctx_.db, ctx_.settings, *ctx_.ini, store_);
  FormCreate();
}

Tf_login::~Tf_login() = default;

void Tf_login::FormCreate() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const bool wide = screen && screen->geometry().width() > kWideScreen;
  img_3840->setVisible(wide);
  img_2560->setVisible(!wide);
  ctx_.settings.fontsize = FitFontSize(ctx_.settings.fontsize, lab_fsize, 16);
  // The rule measured the label at its design size; shown, the sentence gets the
  // whole column so that it is not cut off.
  lab_fsize->setGeometry(lab_fsize->x(), lab_fsize->y(), 520, 40);
  ScaleForm(this, ctx_);
}

void Tf_login::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void Tf_login::FormShow() {
  if (service_) {
    try {
      const auto r = service_->LoadRemembered();
      if (r.ispwd) {
        s_pwd->setText(r.password);
        ck_ispwd->setChecked(true);
      }
    } catch (...) {
      // a remembered password that cannot be read is simply not filled in
    }
  }
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    PlaceOnScreen(screen->availableGeometry());
  LoadBranding();
  s_pwd->setFocus();
}

void Tf_login::PlaceOnScreen(const QRect& area) {
  // At a large scale factor the window outgrows a common screen. The picture is only
  // decoration: it may give up its width as far as the support picture lying on it,
  // and its height down to the last line of the password column.
  const QSize before = size();
  const int pictureRight = img_2560->geometry().right() + 1;
  const int spareW = std::max(0, Image_wx->x());
  const int spareH = std::max(0, img_2560->height() - (Label5->geometry().bottom() + 1));
  setMinimumSize(std::max(0, before.width() - spareW), std::max(0, before.height() - spareH));
  PlaceInside(this, area);
  const int dx = before.width() - width();
  const int dy = before.height() - height();
  if (dx <= 0 && dy <= 0) return;
  for (QWidget* w : body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == img_2560 || w == img_3840) {
      w->resize(w->width() - dx, w->height() - dy);
      continue;
    }
    // The column right of the picture and the support picture at its right edge move
    // with that edge; the hot spot keeps its corner.
    QPoint p = w->pos();
    if (p.x() >= pictureRight || w == Image_wx) p.rx() -= dx;
    if (w == Label3) p.ry() -= dy;
    w->move(p);
  }
}

void Tf_login::LoadBranding() {
  if (!service_) return;
  try {
    const auto b = service_->LoadBranding();
    setTitle(b.title);
    QPixmap pm;
    if (!b.picture.isEmpty() && pm.loadFromData(b.picture)) Image_wx->setPixmap(pm);
    lab_restore->hide();
  } catch (const std::exception& e) {
    if (!login::ReadFailureIsDamage(e)) {
      prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
      return;
    }
    // Asked once the window stands, so the question has the login window under it.
    const QString why = login::DbErrorCauseText(e);
    QTimer::singleShot(0, this, [this, why] { Guarded([&] { DatabaseUnreadable(why); }); });
  }
}

QString Tf_login::DatabaseFile() const {
  const std::string& path = ctx_.db.Path();
  if (path.empty()) return backup::GetDatabaseFilePath();
  return QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
}

void Tf_login::DatabaseUnreadable(const QString& why) {
  lab_restore->show();
  // The question is asked right after the window is shown, before the window manager
  // may have made it active: a box without this window as its parent would open
  // under it, as the login stays on top.
  activateWindow();
  if (QApplication::activeWindow() != this) QApplication::setActiveWindow(this);
  QString text = QString::fromUtf8(login::kMsgDbUnreadable);
  if (!why.isEmpty()) text += QLatin1Char('\n') + why;
  text += QStringLiteral("\n\n") + QString::fromUtf8(login::kMsgOfferRestore);
  if (prompt().Question(text, QStringLiteral("数据库损坏"))) RestoreBackup();
}

bool Tf_login::RestoreBackup() {
  backup::FileOps files;
  backup::BackupLogic logic(&ctx_.db, ctx_.settings, files, prompt(), {}, DatabaseFile());
  if (!logic.RestoreFromLogin()) return false;
  // The login starts over on the restored file: its own title, picture and password.
  s_pwd->clear();
  lab_restore->hide();
  LoadBranding();
  s_pwd->setFocus();
  return true;
}

void Tf_login::lab_restoreClick() {
  Guarded([this] { RestoreBackup(); });
}

void Tf_login::btn_saveClick() {
  login::Outcome o;
  if (!service_) {
    o = login::Outcome::Refuse(login::kMsgNoSettingsRow);
  } else {
    try {
      o = service_->Attempt(s_pwd->text(), ck_ispwd->isChecked());
    } catch (const std::exception& e) {
      o = login::Outcome::Error(DbErrorText(e));
    }
  }
  if (o.ok) {
    // A damaged settings text is named once, before the main window opens.
    if (!o.message.isEmpty()) prompt().Message(o.message, QStringLiteral("提示"), Prompt::Icon::Warning);
    accept();
    return;
  }
  if (o.unreadable) {
    DatabaseUnreadable(o.message.section(QLatin1Char('\n'), 1));
    return;
  }
  login::ShowOutcome(o);
  if (o.focus == login::Focus::Password) s_pwd->setFocus();
}

void Tf_login::OpenRecovery() {
  // Without a question the recovery window could only refuse: say so, and what helps.
  bool noQuestion = false;
  try {
    noQuestion = login::PasswordRecovery(ctx_.db).LoadSecurityQuestions().isEmpty();
  } catch (const std::exception&) {
    // The recovery window reads them again and shows the error.
  }
  if (noQuestion) {
    prompt().Message(QString::fromUtf8(login::kMsgNoQuestionSet));
    s_pwd->setFocus();
    return;
  }
  TF_sys_lostx dlg(ctx_, this);
  dlg.exec();
  s_pwd->setFocus();
}

void Tf_login::lab_wmimaClick() { OpenRecovery(); }

void Tf_login::Label3Click() { OpenRecovery(); }

void Tf_login::Label5Click() {
  // A file without a support picture has nothing to show: an empty box would only hide
  // what lies under it.
  if (Image_wx->pixmap().isNull()) return;
  Image_wx->setVisible(!Image_wx->isVisible());
  if (Image_wx->isVisible()) Image_wx->raise();
}

void Tf_login::Image_wxClick() { Image_wx->hide(); }

bool ShowLogin(const WindowContext& ctx) {
  try {
    Tf_login dlg(ctx);
    return dlg.exec() == QDialog::Accepted;
  } catch (const std::exception& e) {
    prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
    return false;
  }
}

bool ShowLogin() {
  try {
    return ShowLogin(ProgramContext());
  } catch (const std::exception& e) {
    prompt().Message(DbErrorText(e), QStringLiteral("错误"), Prompt::Icon::Error);
    return false;
  }
}

void RegisterLoginWindow() {
  startupWindows().showLogin = [] { return ShowLogin(); };
}
