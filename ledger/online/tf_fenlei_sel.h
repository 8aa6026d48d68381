#pragma once
#include <QStringList>

#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// The online book's category picker ("分类选择"). Its requests are prepared and
// dropped, so the list stays empty unless the caller fills it.
class TF_fenlei_sel : public FormBase {
  Q_OBJECT
 public:
  TF_fenlei_sel(QWidget* parent, const WindowContext& ctx, const QString& titleText, const QString& ftype);

  void SetNames(const QStringList& ids, const QStringList& names);
  QString Result() const { return result_; }
  // The last request this window prepared (nothing is sent).
  const QStringList& LastRequest() const { return lastRequest_; }

  void KeywordChanged(const QString& text);
  void SelectClick();
  void AddClick();
  void EditClick();
  void DeleteClick();
  void SaveClick();

  QLineEdit* keywordEdit() const { return edt_key_; }
  QTableWidget* list() const { return list_; }
  QFrame* editBox() const { return editBox_; }
  QLineEdit* nameEdit() const { return edt_name_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void OpenEditBox(const QString& caption, const QString& id, const QString& name);

  WindowContext ctx_;
  QString ftype_;
  QString titleText_;
  QString result_;
  QStringList lastRequest_;
  QLineEdit* edt_key_ = nullptr;
  QTableWidget* list_ = nullptr;
  QMenu* menu_ = nullptr;
  QFrame* editBox_ = nullptr;
  QLabel* editTitle_ = nullptr;
  QLineEdit* edt_id_ = nullptr;
  QLineEdit* edt_name_ = nullptr;
};
