#pragma once
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QToolButton;
class QVBoxLayout;

// Dynamic property every form carries (set by FormBase). The scaler never descends
// into a child widget that has it, so a page hosted in the main window is scaled
// once, by its own creation, and not again with the window around it.
inline constexpr const char* kFormMarker = "tarvexForm";

// Marker on a caption label of a title panel: its font is a little larger than the
// form's (fsz + 3) and follows the scaler like a gradient header's label.
inline constexpr const char* kTitleLabelMarker = "tarvexTitleLabel";

// Asked before a record the user has typed is dropped (caption "确认", 是/否).
inline const QString kDropEditsQuestion = QStringLiteral("确定要取消编辑吗？所有修改将丢失。");
inline const QString kDropEditsCaption = QStringLiteral("确认");

// Base of the program's borderless windows: a frameless dialog with its own title
// panel (caption, minimise, close) that drags the window. Controls go on body(),
// placed at their design pixel geometry (or in a layout on body()); ScaleForm then
// scales the whole window.
//
// The same class serves as a page hosted in the main window: embedIn() turns it into
// a plain child widget without frame or title panel that fills its host.
//
// Closing through the close button, Escape or the window manager all run reject(),
// which asks canClose() first, so a window can refuse to close. accept() and
// done() are not asked: they are the window's own decisions.
//
// A window in which the user types a record hands TrackEdits() the record as it
// stands; reject() then asks kDropEditsQuestion before typed changes go, and stays
// open, every value as typed, on 否. A window with no change closes at once.
class FormBase : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDefaultTitleHeight = 46;

  explicit FormBase(QWidget* parent = nullptr);
  ~FormBase() override;

  // Caption in the title panel and the window caption.
  void setTitle(const QString& text);
  QString title() const;

  // Design height of the title panel (scaled by ScaleForm like everything else).
  void setTitleHeight(int designHeight);
  void setMinimiseVisible(bool visible);

  QWidget* titlePanel() const { return title_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QToolButton* minimiseButton() const { return fmini_; }
  QToolButton* closeButton() const { return fclose_; }
  // Client area below the title panel.
  QWidget* body() const { return body_; }

  // Whether the tracked record differs from the one marked unchanged (never true for
  // a window that tracks nothing; always true before the first mark).
  bool HasUnsavedEdits() const;

  // Hosts the form as a page inside host: plain child widget, no frame, no title
  // panel, filling the host (added to the host's layout when it has one, otherwise
  // kept at the host's size). Call before showing.
  void embedIn(QWidget* host);
  bool isEmbedded() const { return embedded_; }

 public slots:
  void fminiClick();
  void fcloseClick();
  void reject() override;

 signals:
  // The user asked to close and canClose() agreed (emitted before the dialog ends).
  void closing();

 protected:
  // Asked before the window closes through the close button, Escape or the window
  // manager; return false to stay open. Runs inside a slot: do not let it throw.
  virtual bool canClose() { return true; }

  // state: every value of the record the user can change, in a fixed order.
  void TrackEdits(std::function<QStringList()> state);
  // The record as it stands now is the unchanged one (once shown, and after a save
  // that leaves the window open).
  void MarkUnchanged();

  bool eventFilter(QObject* watched, QEvent* event) override;

  // Enter in a window where the user fills in fields rather than answers a question:
  // from a field inside fields it moves on as Tab does; on a button that has the focus
  // it presses that button; elsewhere it does nothing, so no button is pressed unseen.
  // True when e was Enter, which is then taken.
  bool EnterMovesOn(QKeyEvent* e, const QWidget* fields);

 private:
  QVBoxLayout* root_ = nullptr;
  QWidget* title_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QToolButton* fmini_ = nullptr;
  QToolButton* fclose_ = nullptr;
  QWidget* body_ = nullptr;
  QPointer<QWidget> host_;
  bool embedded_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
  std::function<QStringList()> editState_;
  std::optional<QStringList> unchanged_;
};
