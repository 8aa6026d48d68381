#pragma once
#include <QStringList>
#include <map>

#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The online book's entry editor. Saving prepares the request and keeps the dialog
// open: with no server behind it, no entry is ever stored.
class Tf_peopleadd : public FormBase {
  Q_OBJECT
 public:
  // editId empty: a new entry of type fs2z ("sr" or "zc").
  Tf_peopleadd(QWidget* parent, const WindowContext& ctx, const QString& fs2z, const QString& editId = {},
               const QString& editJfid = {}, const QString& pictures = {});

  // Fills the fields from a list row (edit).
  void SetField(const QString& name, const QString& text);
  QString FieldText(const QString& name) const;
  void SetAuthor(const QString& fname);

  void SaveClick();
  void PickCategory(const QString& field);
  void PreviewClick(int slot);
  void UploadClick(int slot);

  const QStringList& LastRequest() const { return lastRequest_; }
  QLineEdit* Field(const QString& name) const;
  QLabel* SubjectLabel() const { return subjectLabel_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  WindowContext ctx_;
  QString fs2z_, editId_, editJfid_, pictures_;
  QStringList lastRequest_;
  double shownMoney_ = 0;
  bool shownOnce_ = false;
  std::map<QString, QLineEdit*> fields_;
  QDateEdit* jdate_ = nullptr;
  QLabel* subjectLabel_ = nullptr;
  QLabel* author_ = nullptr;
  QString slotPictures_[4];
};
