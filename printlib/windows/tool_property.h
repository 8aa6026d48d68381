#pragma once
// The item property editor: look and border, position and size in millimetres,
// rotation, a text's data source, table settings and columns, barcode settings and
// pictures of the items the designer has selected. It fills its controls from the
// first item and writes them into every item on "应用(&A)" or "确定(&O)".
#include <QDialog>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "printlib/model/print_scene.h"
#include "printlib/model/tools.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QWidget;

// Shows the editor modally for one item. The pixels per millimetre are those of the
// designer's screen, the item's geometry is in; the surface is the one the item is
// placed on, in millimetres (TprintScene::SurfaceMm). True when an apply wrote into
// the item ("确定(&O)", or "应用(&A)" before the window was cancelled): the caller
// repaints and counts the layout as changed.
bool ShowToolProperty(QWidget* parent, TCustomTool& AItem, double APixelPerMmX, double APixelPerMmY,
                      const QSizeF& ASurfaceMm);
// The same for the page's selected items at the page's screen resolution; without a
// selection it says "请至少选择1个项目!" and shows nothing.
bool ShowToolProperty(QWidget* parent, TprintScene& AScene);

class TFrmToolProperty : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmToolProperty(QWidget* parent = nullptr);
  ~TFrmToolProperty() override;

  // Keeps the items (not owned), the resolutions and the surface they are placed on
  // (millimetres; empty: none known, positions are held to a template's lengths), shows
  // the tabs of the first item's kind and fills the controls from it.
  void SetInit(const std::vector<TCustomTool*>& AItems, double APixelPerMmX, double APixelPerMmY,
               const QSizeF& ASurfaceMm);

  // The last apply ran to the end.
  bool SaveCompleted() const { return saveCompleted_; }
  // Some apply wrote into the items since the window was opened.
  bool Applied() const { return applied_; }

  // The font and picture-file dialogs; tests replace them. Nothing (no font, an empty
  // path) means the user cancelled.
  using FontChooser = std::function<std::optional<TToolFont>(QWidget* parent, const TToolFont& current)>;
  using FileChooser = std::function<QString(QWidget* parent)>;
  static void SetFontChooser(FontChooser f);
  static void SetPictureFileChooser(FileChooser f);

  // The width a chosen picture is brought down to.
  static constexpr int kMaxPictureWidth = 500;
  // A picture as "选择图片" takes it: at most kMaxPictureWidth wide, the aspect kept.
  static QImage FitPicture(const QImage& AImage);

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGui();
  QWidget* BuildTabGui();
  QWidget* BuildTabPosition();
  QWidget* BuildTabData();
  QWidget* BuildTabGrid();
  QWidget* BuildTabColumn();
  QWidget* BuildTabBarcode();
  QWidget* BuildTabShape();
  QWidget* BuildTabPicture();

  void FillFromItem(const TCustomTool& AItem);
  void FillGui(const TCustomTool& AItem);
  void FillPosition(const TCustomTool& AItem);
  QStringList PositionTexts() const;
  void FillData(const TptCustomText& AItem);
  void FillGrid(const TptGrid& AItem);
  void FillBarcode(const TptBarCode& AItem);
  void FillPicture(const TptImage& AItem);

  // The checks of an apply; false after showing the first message.
  bool CheckInput();
  // The position and size fields that an apply would write: numbers, the position on
  // the surface, no negative size.
  bool CheckPosition();
  void ApplyTo(TCustomTool& AItem);
  void ApplyGui(TCustomTool& AItem);
  void ApplyPosition(TCustomTool& AItem);
  void ApplyData(TptCustomText& AItem);
  void ApplyGrid(TptGrid& AItem);
  void ApplyBarcode(TptBarCode& AItem);
  void ApplyPicture(TptImage& AItem);

  // Handlers.
  void BtnOkClick();
  void BtnApplyClick();
  void BtnFontClick();
  void BtnBillHeadFontClick();
  void BtnPicFileClick();
  void CmbTextDataSourceChange();
  void TableChanged(QComboBox* ATable, QComboBox* AFields);
  void CmbPicSourceChange();
  void ChkWordWrapClick();
  void TabGridShow();
  void SpinEdit1Change();
  void BtnupClick();
  void BtndownClick();
  void MoveColumnRow(int ADelta);
  // CkDaxie and CmbDaXie while no column is ticked for a sum.
  void NoDaxieColumn(QObject* watched, QEvent* event);

  void ShowPictureEdit(bool AShow);
  void ShowFontSample();
  void ShowHeadFont();
  void ShowPicture();
  void FillTableList(QComboBox* ACombo);
  bool TabShown(QWidget* ATab) const;
  // Runs a handler; an error is shown in a message box and the window stays open.
  template <typename F>
  void Guarded(F&& f);
  // Connects a signal to a handler that runs guarded.
  template <typename Sender, typename Signal, typename F>
  void On(Sender* ASender, Signal ASignal, F AHandler);

  std::vector<TCustomTool*> items_;
  double pixelPerMmX_ = 96.0 / 25.4;
  double pixelPerMmY_ = 96.0 / 25.4;
  QSizeF surfaceMm_;
  QStringList filledPosition_;  // the box as shown when the item was read
  bool saveCompleted_ = false;
  bool applied_ = false;
  TToolFont font_;
  TToolFont headFont_;
  TToolPicture picture_;

  QTabWidget* PageMain = nullptr;
  QWidget *TabGui = nullptr, *TabPosition = nullptr, *TabData = nullptr, *TabGrid = nullptr,
          *TabColumn = nullptr, *TabBarcode = nullptr, *TabShape = nullptr, *TabPicture = nullptr;
  QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnApply = nullptr;

  // 外观
  QLineEdit* EdtFont = nullptr;
  QPushButton* BtnFont = nullptr;
  QLabel* PnlFont = nullptr;
  QComboBox *CmbAlignment = nullptr, *CmbBorderStyle = nullptr, *CmbBorderOther = nullptr;
  QComboBox *ClbBorderColor = nullptr, *ClbBackColor = nullptr;
  QSpinBox* EdtBorderWidth = nullptr;
  QCheckBox *ChkShowBorder = nullptr, *ChkTransparent = nullptr, *ChkWordWrap = nullptr,
            *ChkVisible = nullptr, *chkAutoSpace = nullptr;
  // 位置
  QLineEdit *EdtLeft = nullptr, *EdtTop = nullptr, *EdtWidth = nullptr, *EdtHeight = nullptr;
  QComboBox* CmbAngle = nullptr;
  // 数据
  QComboBox* CmbTextDataSource = nullptr;
  QStackedWidget* DataPanels = nullptr;
  QPlainTextEdit* EdtTextCaption = nullptr;
  QComboBox *CmbTextTable = nullptr, *CmbTextField = nullptr, *CmbTextDisplayMode = nullptr;
  QComboBox *CmbSumTable = nullptr, *CmbSumField = nullptr, *CmbTextSumType = nullptr;
  QLineEdit* EdtPageRows = nullptr;
  QComboBox* CmbConditionTable = nullptr;
  QPlainTextEdit *MmoTextCondition = nullptr, *meField = nullptr;
  QComboBox* CmbTextFormat = nullptr;
  // 表格
  QComboBox* CmbGridTable = nullptr;
  QSpinBox *EdtGridRowCount = nullptr, *EdtGridColCount = nullptr, *EdtGridSumCol = nullptr;
  QCheckBox *ChkGridShowHead = nullptr, *ChkGridFullNull = nullptr, *ChkGridShowTotal = nullptr,
            *CkDaxie = nullptr, *ChkGridShowSum = nullptr;
  QLineEdit *EdtGridHeadFont = nullptr, *EdtGridHeadHeight = nullptr, *EdtGridTotalText = nullptr,
            *EdtGridSumText = nullptr, *EdtGridHeadRow = nullptr;
  QPushButton* BtnBillHeadFont = nullptr;
  QComboBox* CmbDaXie = nullptr;
  // 列属性
  QPushButton *Btnup = nullptr, *Btndown = nullptr;
  QTableWidget* AdvGrid = nullptr;
  // 条码
  QComboBox *CmbBarType = nullptr, *CmbBarModul = nullptr, *LineColor = nullptr;
  QCheckBox *ChkBarShowText = nullptr, *ChkBarCheck = nullptr;
  // 形状
  QComboBox* CmbShapeType = nullptr;
  // 图片
  QComboBox *CmbPicSource = nullptr, *CmbPicShowType = nullptr;
  QWidget *PnlPicFile = nullptr, *PnlPicData = nullptr;
  QPushButton* BtnPicFile = nullptr;
  QLabel* Image = nullptr;
  QLineEdit* EdtPicFile = nullptr;
  QComboBox *CmbPicDataTable = nullptr, *CmbPicField = nullptr;
  QLineEdit *EdtPicTable = nullptr, *EdtPicPicField = nullptr, *EdtPicKeyField = nullptr,
            *EdtPicCondition = nullptr;
};
