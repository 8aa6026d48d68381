#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/ui/window_context.h"

class QLabel;
class QMenu;
class QPushButton;
class QCheckBox;
class QTimer;
class QToolButton;
class QFrame;

// The one main window: own title bar, the left-hand menu and shortcuts, and the page
// host that holds exactly one page at a time. It is the program's navigator: pages
// open other pages through it.
class TF_main : public QWidget, public Navigator {
  Q_OBJECT
 public:
  // The creation handler; registers the window as the program's navigator.
  explicit TF_main(const WindowContext& ctx, QWidget* parent = nullptr);
  ~TF_main() override;

  // The page registered under className in mainHooks(), with the module code the page
  // works in; does nothing when no page is registered under that name.
  void OpenPage(const QString& className, const QString& caption) override;
  // Hosts a page. The same class with the same caption only brings the page to front;
  // otherwise the new page is built and the current one released once the running
  // handler has returned. A page that cannot be built is reported and the current
  // page stays.
  void OpenPage(const QString& className, const QString& caption, const std::function<QWidget*()>& create);
  // What pages are built on: this window's context with this window as navigator.
  const WindowContext& Context() const { return ctx_; }

  QWidget* CurrentPage() const { return page_; }
  QString CurrentPageClass() const { return pageClass_; }
  QString CurrentCaption() const { return pageCaption_; }
  QWidget* PageHost() const { return PnlMain; }

  // Handlers of the buttons and menus; pages reach the pages they open through OpenPage.
  void Lab_shoujiClick();
  void JvXPBar6Items3Click();
  void JvXPBar6Items4Click();
  void bar_leftItems3Click();
  void Lab_upClick();
  void btn_rklistfClick();
  void btn_cklistfClick();
  void btn_kucunClick();
  void btn_kucun1Click();
  void btn_indexClick();
  void btn_jsqClick();
  void btn_pwdClick();
  void btn_cklistsClick();
  void btn_rklistsClick();
  void btn_jzbClick();
  void btn_jzbtjClick();
  void btn_ckrkaddClick();

  void FormShow();
  void fminiClick();
  void fmaxClick();
  void btn_maxClick();
  void pop_daClick();
  void pop_xiaoClick();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void svg_close1Click();
  void Timer1Timer();
  void fcloseClick();

  // Widgets tests look at.
  QLabel* lab_title = nullptr;
  QLabel* lab_time = nullptr;
  QLabel* title_caption = nullptr;
  QWidget* pnl_rightdef = nullptr;
  QWidget* pnl_rightku = nullptr;
  QPushButton* btn_cklists = nullptr;
  QPushButton* btn_rklists = nullptr;
  QPushButton* btn_ckrkadd = nullptr;
  QFrame* pnl_daxiao = nullptr;
  QCheckBox* ck_daxiao = nullptr;
  int UpgradeClicks() const { return upgradeClicks_; }

  static QString ClockText();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildTitleBar();
  void BuildLeft();
  void BuildRight();
  void BuildBottom();
  void BuildSizeHint();
  void Relayout();
  void RestoreStep(bool scaleByBei);
  void Rescale(double newBei);
  void CentreOnScreen();
  // The welcome page built anew at the current scale and text size.
  void RebuildWelcome();
  // The size grip: the window follows the mouse but never below its minimum.
  void GripResize(const QPoint& delta);
  QRect ScreenArea() const;
  int S(int designPixels) const;
  void StepTextSize(int delta);
  void ShowPanelsFor(const QString& caption);
  // Lights the menu item of the page shown, and no other; none when the page shown
  // has no item.
  void MarkBarItem();

  QWidget* title_ = nullptr;
  QWidget* left_main = nullptr;
  QWidget* right_main = nullptr;
  QWidget* PnlMain = nullptr;
  QWidget* panbottom = nullptr;
  QLabel* lab_fsize = nullptr;
  QLabel* Image4 = nullptr;
  QMenu* pop_max = nullptr;
  QTimer* Timer1 = nullptr;
  struct BarItem {
    QPushButton* button;
    QString pageClass;  // empty: the item opens a dialog, never a page
    QString caption;
  };
  std::vector<BarItem> barItems_;

  WindowContext ctx_;
  QPointer<QWidget> page_;
  QString pageClass_;
  QString pageCaption_;
  int upgradeClicks_ = 0;
  QPoint dragOrigin_;
  QPoint gripOrigin_;
  QSize gripMinimum_;
  bool shownOnce_ = false;
  bool mayClose_ = false;
};
