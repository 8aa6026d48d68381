#pragma once
#include <QFrame>
#include <QObject>
#include <QString>
#include <memory>

// A panel that carries data slots for the form that places it and can clip itself to
// a rounded rectangle.
class TmyObjectPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TmyObjectPanel(QWidget* parent = nullptr);
  ~TmyObjectPanel() override;

  // Any object the form attaches; the panel owns it and frees it with itself. Attaching
  // another object frees the one attached before.
  QObject* ExtObj() const { return extObj_.get(); }
  void SetExtObj(QObject* obj);
  // Hands the attached object back to the caller without freeing it.
  QObject* TakeExtObj() { return extObj_.release(); }

  QString ExtStr;
  QString ExtStr2;
  int ExtInt = 0;
  double ExtDou = 0;

  bool IsRound() const { return isRound_; }
  void SetIsRound(bool v);
  // Corner diameter in pixels.
  int Round() const { return round_; }
  void SetRound(int v);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateMask();
  std::unique_ptr<QObject> extObj_;
  bool isRound_ = false;
  int round_ = 10;
};
