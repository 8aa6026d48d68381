#pragma once
#include <QString>
#include <QWidget>
#include <vector>

#include "core/data/tf_data.h"
#include "core/ui/window_context.h"

class QDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class TmyObjectPanel;

// The dialog that asks for the name of a new account set (edit "edt_name"): its label,
// edit and buttons all in the one text size, textHeight pixels high in family (the
// application's font when empty).
QDialog* BuildNewSetNameDialog(QWidget* parent, int textHeight, const QString& family = QString());

// The account-book page: one panel per account set, from which a set is opened for
// entries, its list or statistics, copied or deleted; a header button creates a set.
// It keeps nothing between openings: every showing reads the sets afresh into the
// cache it was given (the program's `zhangtao_list`).
class Tf_jzbmain : public QWidget {
  Q_OBJECT
 public:
  // The panel's size, fonts and places at the default text height; another text size
  // or window scale, smaller or larger, scales them all by the configured text height
  // over it.
  static constexpr int kPanelWidth = 280;
  static constexpr int kPanelHeight = 304;
  static constexpr int kDesignTextHeight = 28;

  Tf_jzbmain(QWidget* parent, const WindowContext& ctx, std::vector<TZhangtaoConfig>& cache);

  void LoadAccountSets();
  TmyObjectPanel* CreateAccountSetPanel(const QString& name, int left, int top);
  void ArrangeAccountSetPanels();

  void btn_zhangtaoClick();
  void MenuItem2Click();  // copy the set of menu_zhangtao
  void MenuItem1Click();  // delete the set of menu_zhangtao
  void AccountSetPanelClick(QToolButton* sender);

  // The panels in order (children of the scroll box's content).
  std::vector<TmyObjectPanel*> Panels() const;
  QWidget* Box() const { return boxContent_; }
  QMenu* PopJzb() const { return pop_jzb; }
  QString MenuZhangtao() const { return menu_zhangtao; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int Columns() const;
  int S(int designPixels) const;
  int PanelWidth() const { return S(kPanelWidth); }
  int PanelHeight() const { return S(kPanelHeight); }
  QString AskNewSetName();

  WindowContext ctx_;
  std::vector<TZhangtaoConfig>& cache_;
  QLabel* Label1 = nullptr;
  QToolButton* btn_zhangtao = nullptr;
  QScrollArea* box_main = nullptr;
  QWidget* boxContent_ = nullptr;
  QMenu* pop_jzb = nullptr;
  QString menu_zhangtao;
  int textHeight_ = 1;  // the one text size, in pixels
  double grow_ = 1.0;  // how much larger (or smaller) than designed the page is drawn
};
