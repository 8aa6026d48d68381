#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class Db;

// One numbering rule (a row of `order_number_rules`) in memory. An all-zero record
// (id 0, empty texts) means the module has no rule.
struct TOrderNumberRuleInfo {
  int id = 0;
  QString moduleCode;
  QString moduleName;
  QString prefix;
  QString dateFormat;
  int sequenceLength = 0;
  int sequenceType = 0;         // 0 daily, 1 monthly, 2 yearly, 3 never reset
  int64_t currentSequence = 0;  // the sequence last handed out
  QString lastGenerateDate;     // "yyyy-mm-dd"
  bool enabled = false;         // stored, never consulted when numbering
};

// Outcome of one generation; a failure always has an empty number.
struct TOrderNumberResult {
  bool success = false;
  QString number;
  QString error;
};

// The clock the numbers are taken from (local date and time).
using OrderClock = std::function<QDateTime()>;

// Reset kinds in the order of the rule editor's choice list (index = sequence_type).
inline constexpr int kSequenceTypeCount = 4;
inline constexpr int kNeverReset = 3;
QString SequenceTypeCaption(int type);

// A sequence part longer than this is not padded further: a mistyped length must
// not make one number allocate megabytes.
inline constexpr int kMaxSequenceLength = 64;

// True when the rule's period has passed since its last generation (today is the
// caller's one reading of the clock). An unreadable last date is due; "never reset"
// is never due; an empty last date is not due.
bool SequenceNeedsReset(const TOrderNumberRuleInfo& rule, const QDate& today);

// current sequence + 1; throws std::overflow_error at the 64-bit limit.
int64_t NextOrderSequence(const TOrderNumberRuleInfo& rule);

// Decimal digits of value, left-filled with "0" up to length (never cut; a minus sign
// stays in front of the zeros; length <= 0 adds nothing).
QString FormatSequenceNumber(int64_t value, int length);

// The date part of a number: when formatted with the program's date pattern language.
QString FormatOrderDate(const QString& pattern, const QDateTime& when);

// The numbering engine over one connection. Each statement commits on its own.
class OrderNumberEngine {
 public:
  explicit OrderNumberEngine(Db& db, OrderClock clock = {});

  // Clears rule and fills it from the module's row; false (all-zero record) when
  // there is no row or reading fails.
  bool LoadOrderRule(const QString& moduleCode, TOrderNumberRuleInfo& rule);

  // Restarts the module's sequence at 0; false on any error.
  bool ResetOrderSequence(const QString& moduleCode);

  // The generation step for a loaded rule: restart when due, build the number from
  // one clock reading and store the sequence handed out with that day. On success
  // rule holds the stored sequence and date.
  void AdvanceOrderSequence(TOrderNumberRuleInfo& rule, TOrderNumberResult& result);

  // Load + advance, reporting why it failed.
  TOrderNumberResult GenerateOrderNumber(const QString& moduleCode);
  // Load + advance; false without a rule or on failure (number then empty).
  bool TryGenerateNumber(const QString& moduleCode, QString& number);
  // The next number, or "" when there is no rule or generation failed. Never throws.
  QString GetOrderNumber(const QString& moduleCode);

 private:
  QDateTime Now() const;
  Db& db_;
  OrderClock clock_;
};

// The same calls on the data module's connection (`f_data->SQLconn`) and the system
// clock, for the bill and entry editors. Without a data module: "" / failure.
QString GetOrderNumber(const QString& moduleCode);
TOrderNumberResult GenerateOrderNumber(const QString& moduleCode);
