#pragma once
#include <QDialog>
#include <memory>

#include "bills/numbers/order_rule_editor.h"
#include "core/ui/form_base.h"

class Db;
struct ScaleSettings;
struct WindowContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The numbering rule of one module: reset kind, prefix, date pattern and sequence
// length, with a test that shows a sample number. Ends with OK after a successful
// save, otherwise with cancel.
class TF_order_edit : public FormBase {
  Q_OBJECT
 public:
  // The rule of moduleCode on the context's database and settings.
  TF_order_edit(const WindowContext& ctx, const QString& moduleCode, QWidget* parent = nullptr,
                OrderClock clock = {});
  // On db for moduleCode with the program's text size, numbering samples from clock.
  TF_order_edit(Db& db, const QString& moduleCode, OrderClock clock = {}, QWidget* parent = nullptr);
  ~TF_order_edit() override;

  // The next number of a module on db, "" on failure.
  static QString NewOrderNumber(Db& db, const QString& moduleCode);

  QComboBox* cmbSequenceType = nullptr;
  QLineEdit* edtPrefix = nullptr;
  QLineEdit* edtDateFormat = nullptr;
  QLineEdit* edtSequenceLength = nullptr;
  QPushButton* btnTest = nullptr;
  QPushButton* btnSave = nullptr;
  QLineEdit* edtModuleCode = nullptr;
  QLineEdit* edtModuleName = nullptr;
  QCheckBox* chkIsEnabled = nullptr;

  QString moduleCode() const;
  int ruleId() const;

  void FillSequenceTypes();
  void LoadRuleFields();
  void ShowOrderRule(const OrderRuleFields& f);
  OrderRuleFields ReadFields() const;
  // Shows the first failing check's message and focuses its edit.
  bool ValidateOrderRule();

 public slots:
  void btnSaveClick();
  void btnTestClick();

 private:
  void Build(const ScaleSettings& scale, QWidget* centreOver);
  std::unique_ptr<OrderRuleEditor> logic_;
};

// Opens the rule editor of moduleCode modally; true when a rule was saved.
bool ShowOrderEdit(const WindowContext& ctx, const QString& moduleCode, QWidget* parent = nullptr);

// A choice between daily and running numbering that the program does not open; its
// class function is the engine's plain "try" call.
class TF_order_number_selector : public QDialog {
  Q_OBJECT
 public:
  explicit TF_order_number_selector(QWidget* parent = nullptr);

  // Sets number empty; true with the module's next number on db, false without a rule
  // or when generation failed.
  static bool TryGenerateNumber(Db& db, const QString& moduleCode, QString& number);

  QRadioButton* rbDaily = nullptr;
  QRadioButton* rbSerial = nullptr;
  bool selected = false;
  QString selectedText;
};
