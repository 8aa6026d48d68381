#pragma once
// "页面设置": the page part of a page model — paper, margins, orientation, the label
// sheet (label size, gaps, labels across and down) — and the default printer, which
// is also remembered in "vkr_set.ini" for the print paths.
#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TprintScene;

class TFrmPageSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPageSetup(QWidget* parent = nullptr);

  // The scene edited (not owned); it changes only on OK.
  void SetInit(TprintScene& AScene, bool IsMain, bool IsDefaultway);
  // Position in the paper list of the first paper of exactly w × h mm; 0 (the user's
  // own size) when none.
  int FindPaper(double w, double h) const;

  int ReturnState = 0;
  bool DefaultWay = false;

  QTabWidget* Pages = nullptr;
  QComboBox* CmbPrintName = nullptr;
  QComboBox* CmbPaper = nullptr;
  QLineEdit* EdtPaperWidth = nullptr;
  QLineEdit* EdtPaperHeight = nullptr;
  QLineEdit* EdtLeftMargin = nullptr;
  QLineEdit* EdtRightMargin = nullptr;
  QLineEdit* EdtTopMargin = nullptr;
  QLineEdit* EdtBottomMargin = nullptr;
  QRadioButton* RadPortrait = nullptr;   // "竖向"
  QRadioButton* RadLandscape = nullptr;  // "横向"
  QCheckBox* ChkZero = nullptr;          // "零打印"
  QCheckBox* ChkDefaultWay = nullptr;
  QLineEdit* EdtWidth = nullptr;
  QLineEdit* EdtHeight = nullptr;
  QLineEdit* Edth = nullptr;  // gap across
  QLineEdit* Edtz = nullptr;  // gap down
  QLineEdit* EdtColCount = nullptr;
  QLineEdit* EdtRowCount = nullptr;
  QCheckBox* chkAuto = nullptr;

  // Runs when the window is shown (tests call it directly).
  void FormShow();

 public slots:
  void CmbPaperChange();
  void EdtPaperWidthChange();
  void EdtPaperHeightChange();
  void BtnOkClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool HandleKey(int key);
  // Says why OK stops, on the page of the field at fault, with the field focused.
  void Refuse(QLineEdit* AEdit, const QString& AMessage);
  // The length typed into AEdit (field caption AName), or nothing after refusing it.
  std::optional<double> Length(QLineEdit* AEdit, const char* AName);

  TprintScene* TempScene = nullptr;
  bool isMain_ = false;
};
