#pragma once
#include <QString>

#include "bills/numbers/order_number.h"

class Db;

// What the rule editor's edits hold, as typed.
struct OrderRuleFields {
  QString moduleCode;
  QString moduleName;
  QString prefix;
  QString dateFormat;
  QString sequenceLength;
  int sequenceType = 0;  // item index of the reset choice; -1 when none is chosen
  bool enabled = true;
};

// The edit a failed check puts the focus on.
enum class RuleField { None, ModuleName, Prefix, DateFormat, SequenceLength, SequenceType };

struct RuleCheck {
  bool ok = true;
  QString message;
  RuleField field = RuleField::None;
};

// A test number built from the edits; nothing is read or written.
struct RuleSample {
  QString number;
  QString prefix;
  QString datePart;
  QString sequencePart;
  // The lines the editor shows, joined by CR LF.
  QString MessageText() const;
};

// Logic of the rule editor for one module: load or defaults, the checks, the save
// (which never touches the running sequence) and the test sample.
class OrderRuleEditor {
 public:
  OrderRuleEditor(Db& db, const QString& moduleCode, OrderClock clock = {});

  const QString& moduleCode() const { return moduleCode_; }
  // Id of the loaded row; -1 while the module has no row.
  int ruleId() const { return ruleId_; }

  // Fills fields from the module's row, or with the defaults for a new rule.
  // Throws on a database error (fields then hold the defaults).
  void LoadRuleFields(OrderRuleFields& fields);

  // The checks in order; the first failure is returned.
  static RuleCheck ValidateOrderRule(const OrderRuleFields& fields);

  // Inserts the rule (sequence 0, no last date) or updates its texts and settings;
  // throws on a database error. Call only after ValidateOrderRule passed.
  void SaveOrderRule(const OrderRuleFields& fields);

  // The sample number of the edits, from one clock reading. Call after the checks.
  RuleSample TestSample(const OrderRuleFields& fields) const;
  static RuleSample BuildSample(const OrderRuleFields& fields, const QDateTime& now);

  // Display name given to a new rule of a known module, so the hidden name edit
  // does not block saving it.
  static QString DefaultModuleName(const QString& moduleCode);

 private:
  Db& db_;
  QString moduleCode_;
  OrderClock clock_;
  int ruleId_ = -1;
};
