/*
 * Builds bill numbers as prefix, then formatted date, then zero-padded sequence, from a module's
 * row in order_number_rules. GenerateOrderNumber loads the row with LoadOrderRule.
 * AdvanceOrderSequence then reads the clock once, restarts the sequence when the rule's period has
 * passed, formats the number and writes the sequence and day back by row id. A number is returned
 * only after that write changed a row. TryGenerateNumber and GetOrderNumber narrow the result to a
 * string, and the free functions at the end run the same engine on the data module's connection.
 */
#include "bills/numbers/order_number.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QRegularExpression>
#include <limits>
#include <stdexcept>

#include "common/datefmt.h"
#include "core/data/db.h"
#include "core/data/tf_data.h"

namespace {

// Column values arrive as 64-bit; values outside int saturate instead of wrapping, e.g. a stored
// 3000000000 becomes 2147483647.
int ClampToInt(int64_t v) {
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// A stored "yyyy-mm-dd" date; an invalid QDate for anything else.
QDate ParseStoredDate(const QString& s) {
  // Only exactly 4-2-2 digits match; missing leading zeros or extra text give an invalid date, and
  // QDate also rejects matched but impossible parts such as month 13.
  static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  const auto m = re.match(s);
  if (!m.hasMatch()) return {};
  return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

}  // namespace

QString SequenceTypeCaption(int type) {
  switch (type) {
    case 0: return QStringLiteral("按日期每天重置");
    case 1: return QStringLiteral("按月重置");
    case 2: return QStringLiteral("按年重置");
    case 3: return QStringLiteral("永不重置");
    default: return {};
  }
}

bool SequenceNeedsReset(const TOrderNumberRuleInfo& rule, const QDate& today) {
  if (rule.sequenceType == kNeverReset) return false;
  // A rule the editor just saved has no last date, so its first number continues from the stored
  // sequence instead of restarting.
  if (rule.lastGenerateDate.isEmpty()) return false;
  const QDate last = ParseStoredDate(rule.lastGenerateDate);
  // A stored date that cannot be parsed forces a restart rather than continuing an unknown period.
  if (!last.isValid()) return true;
  // A clock set back: the last generation lies ahead of today.
  if (last > today) return true;
  // Example: last and today fall on different days of the same month, so type 0 restarts and types
  // 1 and 2 do not; any kind other than 1 or 2 compares whole days.
  switch (rule.sequenceType) {
    case 1: return last.year() != today.year() || last.month() != today.month();
    case 2: return last.year() != today.year();
    default: return last != today;
  }
}

int64_t NextOrderSequence(const TOrderNumberRuleInfo& rule) {
  // The check comes before the +1 so the signed addition can never overflow.
  if (rule.currentSequence == std::numeric_limits<int64_t>::max())
    throw std::overflow_error("序号已达上限");
  return rule.currentSequence + 1;
}

QString FormatSequenceNumber(int64_t value, int length) {
  const bool negative = value < 0;
  // Digits of the magnitude without overflowing at the 64-bit minimum.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  QString digits = QString::number(magnitude);
  // The width is capped, so a length of 100 pads to only 64 digits.
  const int width = length > kMaxSequenceLength ? kMaxSequenceLength : length;
  // Padding never cuts: 7 with length 3 gives "007", 1234 with length 3 stays "1234", and -5 with
  // length 3 becomes "-005".
  if (width > digits.size()) digits = digits.rightJustified(width, QLatin1Char('0'));
  return negative ? QLatin1Char('-') + digits : digits;
}

QString FormatOrderDate(const QString& pattern, const QDateTime& when) {
  return common::FormatDateTime(pattern, when);
}

OrderNumberEngine::OrderNumberEngine(Db& db, OrderClock clock) : db_(db), clock_(std::move(clock)) {}

// An empty clock falls back to local system time; a supplied clock replaces it for every reading.
QDateTime OrderNumberEngine::Now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

bool OrderNumberEngine::LoadOrderRule(const QString& moduleCode, TOrderNumberRuleInfo& rule) {
  // Cleared first so that every early return leaves the all-zero record.
  rule = TOrderNumberRuleInfo{};
  try {
    // If several rows share a module code, the lowest id wins; ResetOrderSequence below still
    // matches all of them by code.
    SQLite::Statement q(db_.raw(),
                        "SELECT id, module_code, module_name, prefix, date_format, sequence_length, "
                        "sequence_type, current_sequence, last_generate_date, is_enabled "
                        "FROM order_number_rules WHERE module_code = :code ORDER BY id LIMIT 1");
    q.bind(":code", moduleCode.toStdString());
    if (!q.executeStep()) return false;
    TOrderNumberRuleInfo r;
    r.id = ClampToInt(q.getColumn(0).getInt64());
    r.moduleCode = ColumnText(q.getColumn(1));
    r.moduleName = ColumnText(q.getColumn(2));
    r.prefix = ColumnText(q.getColumn(3));
    r.dateFormat = ColumnText(q.getColumn(4));
    r.sequenceLength = ClampToInt(q.getColumn(5).getInt64());
    const int64_t type = q.getColumn(6).getInt64();
    // An out-of-range kind is treated as daily (0), the same way the rule editor shows it.
    r.sequenceType = (type < 0 || type >= kSequenceTypeCount) ? 0 : static_cast<int>(type);
    r.currentSequence = q.getColumn(7).getInt64();
    r.lastGenerateDate = ColumnText(q.getColumn(8));
    // Only a stored 1 counts as enabled; null or any other value reads as disabled.
    r.enabled = !q.getColumn(9).isNull() && q.getColumn(9).getInt64() == 1;
    rule = r;
    return true;
  } catch (const std::exception&) {
    // A rule that cannot be read is a module without a rule: the caller falls back.
    rule = TOrderNumberRuleInfo{};
    return false;
  }
}

bool OrderNumberEngine::ResetOrderSequence(const QString& moduleCode) {
  try {
    // No matching row still counts as success, because the result of exec is not checked.
    SQLite::Statement q(db_.raw(), "UPDATE order_number_rules SET current_sequence = 0 WHERE module_code = :code");
    q.bind(":code", moduleCode.toStdString());
    q.exec();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void OrderNumberEngine::AdvanceOrderSequence(TOrderNumberRuleInfo& rule, TOrderNumberResult& result) {
  result = TOrderNumberResult{};
  try {
    // One reading: the restart test, the date part and the stored day all agree, even
    // when the call runs across midnight.
    const QDateTime now = Now();
    const QDate today = now.date();
    int64_t sequence;
    // A restart does not read the stored sequence: the new sequence is 1 whatever currentSequence
    // held.
    if (SequenceNeedsReset(rule, today)) {
      if (!ResetOrderSequence(rule.moduleCode)) {
        result.error = QStringLiteral("重置序号失败");
        return;
      }
      rule.currentSequence = 0;
      sequence = 1;
    } else {
      sequence = NextOrderSequence(rule);
    }
    const QString datePart = FormatOrderDate(rule.dateFormat, now);
    // Example: prefix "CK", pattern yyyyMMdd and length 3 with sequence 12 give "CK", then the
    // eight date digits, then "012".
    const QString number = rule.prefix + datePart + FormatSequenceNumber(sequence, rule.sequenceLength);
    const QString day = common::FormatDate(today);

    SQLite::Statement q(db_.raw(),
                        "UPDATE order_number_rules SET current_sequence = :seq, last_generate_date = :day "
                        "WHERE id = :id");
    q.bind(":seq", static_cast<int64_t>(sequence));
    q.bind(":day", day.toStdString());
    q.bind(":id", rule.id);
    // A number whose sequence was not stored would be handed out again.
    if (q.exec() == 0) throw std::runtime_error("单号规则记录不存在");

    // The in-memory rule changes only after the write, so a failed call leaves the loaded
    // sequence, or 0 after a restart.
    rule.currentSequence = sequence;
    rule.lastGenerateDate = day;
    result.success = true;
    result.number = number;
  } catch (const std::exception& e) {
    // Rebuilt so that a failure never carries a number that was already formatted.
    result = TOrderNumberResult{};
    result.error = QStringLiteral("生成单号时发生错误: ") + DbErrorText(e);
  }
}

TOrderNumberResult OrderNumberEngine::GenerateOrderNumber(const QString& moduleCode) {
  TOrderNumberResult result;
  TOrderNumberRuleInfo rule;
  // A missing row and a read error both report the same "no rule" message.
  if (!LoadOrderRule(moduleCode, rule)) {
    result.error = QStringLiteral("未找到模块[") + moduleCode + QStringLiteral("]的单号规则");
    return result;
  }
  AdvanceOrderSequence(rule, result);
  return result;
}

bool OrderNumberEngine::TryGenerateNumber(const QString& moduleCode, QString& number) {
  number.clear();
  const TOrderNumberResult r = GenerateOrderNumber(moduleCode);
  if (!r.success) return false;
  number = r.number;
  return true;
}

QString OrderNumberEngine::GetOrderNumber(const QString& moduleCode) {
  try {
    QString number;
    // Any exception that still escapes becomes an empty string.
    return TryGenerateNumber(moduleCode, number) ? number : QString();
  } catch (...) {
    return {};
  }
}

QString GetOrderNumber(const QString& moduleCode) {
  if (!f_data) return {};
  return OrderNumberEngine(f_data->SQLconn).GetOrderNumber(moduleCode);
}

TOrderNumberResult GenerateOrderNumber(const QString& moduleCode) {
  if (!f_data) {
    TOrderNumberResult r;
    // Without a data module the caller gets the same message as for a module without a rule.
    r.error = QStringLiteral("未找到模块[") + moduleCode + QStringLiteral("]的单号规则");
    return r;
  }
  return OrderNumberEngine(f_data->SQLconn).GenerateOrderNumber(moduleCode);
}
