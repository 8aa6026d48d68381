#pragma once
#include <QDialog>
#include <memory>

#include "bills/numbers/order_rule_editor.h"
#include "core/ui/form_base.h"

class Db;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The numbering rule of the current module (`xmodule`): reset kind, prefix, date
// pattern and sequence length, with a test that shows a sample number. Ends with OK
// after a successful save, otherwise with cancel.
class TF_order_edit : public FormBase {
  Q_OBJECT
 public:
  // On the data module's connection, for the module `xmodule` names now.
  explicit TF_order_edit(QWidget* parent = nullptr);
  // On db for moduleCode, numbering samples from clock (tests).
  TF_order_edit(Db& db, const QString& moduleCode, OrderClock clock = {}, QWidget* parent = nullptr);
  ~TF_order_edit() override;

  // The next number of a module from the data module's connection, "" on failure.
  static QString NewOrderNumber(const QString& moduleCode);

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
  void Build();
  std::unique_ptr<OrderRuleEditor> logic_;
};

// Opens the rule editor of the current module modally; true when a rule was saved.
bool ShowOrderEdit(QWidget* parent = nullptr);

// A choice between daily and running numbering that the program does not open; its
// class function is the engine's plain "try" call.
class TF_order_number_selector : public QDialog {
  Q_OBJECT
 public:
  explicit TF_order_number_selector(QWidget* parent = nullptr);

  // Sets number empty; true with the module's next number, false without a rule or
  // when generation failed.
  static bool TryGenerateNumber(const QString& moduleCode, QString& number);

  QRadioButton* rbDaily = nullptr;
  QRadioButton* rbSerial = nullptr;
  bool selected = false;
  QString selectedText;
};
