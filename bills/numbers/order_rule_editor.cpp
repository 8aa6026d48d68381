/*
 * Backs the rule editor dialog. LoadRuleFields fills the form from the module's first rule row, or
 * from defaults, and remembers the row id. ValidateOrderRule checks the typed texts in form order,
 * and SaveOrderRule then inserts or updates by the remembered id. TestSample builds a preview
 * number without touching the database. The remembered id is the shared state: -1 makes the next
 * save insert, and after an insert it holds the new row's id so later saves update. Saving writes
 * neither current_sequence nor last_generate_date.
 */
#include "bills/numbers/order_rule_editor.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data/db.h"

QString RuleSample::MessageText() const {
  return QStringLiteral("生成的测试单号: ") + number + QStringLiteral("\r\n前缀: ") + prefix +
         QStringLiteral("\r\n日期: ") + datePart + QStringLiteral("\r\n序号: ") + sequencePart;
}

OrderRuleEditor::OrderRuleEditor(Db& db, const QString& moduleCode, OrderClock clock)
    : db_(db), moduleCode_(moduleCode), clock_(std::move(clock)) {}

// Any other code gets an empty name, which ValidateOrderRule rejects.
QString OrderRuleEditor::DefaultModuleName(const QString& moduleCode) {
  if (moduleCode == QLatin1String("ck")) return QStringLiteral("出库单");
  if (moduleCode == QLatin1String("rk")) return QStringLiteral("入库单");
  if (moduleCode == QLatin1String("jzb")) return QStringLiteral("记账本");
  return {};
}

void OrderRuleEditor::LoadRuleFields(OrderRuleFields& f) {
  // Reset before the query so that if the query throws, ruleId_ stays -1 and f keeps the defaults.
  ruleId_ = -1;
  f = OrderRuleFields{};
  f.moduleCode = moduleCode_;
  f.moduleName = DefaultModuleName(moduleCode_);
  f.dateFormat = QStringLiteral("yyyyMMdd");
  f.sequenceLength = QStringLiteral("3");
  f.sequenceType = 0;
  f.enabled = true;

  SQLite::Statement q(db_.raw(),
                      "SELECT id, module_code, module_name, prefix, date_format, sequence_length, "
                      "sequence_type, is_enabled FROM order_number_rules WHERE module_code = :code "
                      "ORDER BY id LIMIT 1");
  q.bind(":code", moduleCode_.toStdString());
  // Without a row the defaults stay and ruleId_ stays -1, so the next save inserts.
  if (!q.executeStep()) return;
  OrderRuleFields r;
  r.moduleCode = ColumnText(q.getColumn(1));
  r.moduleName = ColumnText(q.getColumn(2));
  r.prefix = ColumnText(q.getColumn(3));
  r.dateFormat = ColumnText(q.getColumn(4));
  // The stored length is shown as text (3 becomes "3"), with no range check here.
  r.sequenceLength = QString::number(q.getColumn(5).getInt64());
  const int64_t type = q.getColumn(6).getInt64();
  // A stored kind outside the list is numbered as daily; show it as such.
  r.sequenceType = (type < 0 || type >= kSequenceTypeCount) ? 0 : static_cast<int>(type);
  r.enabled = !q.getColumn(7).isNull() && q.getColumn(7).getInt64() == 1;
  f = r;
  ruleId_ = q.getColumn(0).getInt();
}

RuleCheck OrderRuleEditor::ValidateOrderRule(const OrderRuleFields& f) {
  // Each failure carries the field whose edit should receive the focus.
  auto fail = [](const char* msg, RuleField field) { return RuleCheck{false, QString::fromUtf8(msg), field}; };
  if (f.moduleName.trimmed().isEmpty()) return fail("请输入模块名称", RuleField::ModuleName);
  if (f.prefix.trimmed().isEmpty()) return fail("请输入前缀", RuleField::Prefix);
  if (f.dateFormat.trimmed().isEmpty()) return fail("请输入日期格式", RuleField::DateFormat);
  const QString len = f.sequenceLength.trimmed();
  if (len.isEmpty()) return fail("请输入序号长度", RuleField::SequenceLength);
  bool ok = false;
  // Text such as "3a", or digits too large for int, fails the parse; "0" and "-2" parse but fail
  // the next check.
  const int n = len.toInt(&ok);
  if (!ok) return fail("序号长度必须为数字", RuleField::SequenceLength);
  if (n <= 0) return fail("序号长度必须大于0", RuleField::SequenceLength);
  if (f.sequenceType < 0 || f.sequenceType >= kSequenceTypeCount) return fail("请选择序号类型", RuleField::SequenceType);
  return {};
}

void OrderRuleEditor::SaveOrderRule(const OrderRuleFields& f) {
  // The same trimming as the check, so after a passed check toInt succeeds.
  const int length = f.sequenceLength.trimmed().toInt();
  const auto bindFields = [&f, length](SQLite::Statement& q) {
    q.bind(":name", f.moduleName.trimmed().toStdString());
    q.bind(":prefix", f.prefix.trimmed().toStdString());
    q.bind(":fmt", f.dateFormat.trimmed().toStdString());
    q.bind(":len", length);
    q.bind(":type", f.sequenceType);
    q.bind(":enabled", f.enabled ? 1 : 0);
  };
  if (ruleId_ < 0) {
    SQLite::Statement q(db_.raw(),
                        "INSERT INTO order_number_rules (module_code, module_name, prefix, date_format, "
                        "sequence_length, sequence_type, current_sequence, is_enabled) "
                        "VALUES (:code, :name, :prefix, :fmt, :len, :type, 0, :enabled)");
    q.bind(":code", moduleCode_.toStdString());
    bindFields(q);
    q.exec();
    // A second save of the same dialog updates the row it just made.
    ruleId_ = static_cast<int>(db_.raw().getLastInsertRowid());
    return;
  }
  SQLite::Statement q(db_.raw(),
                      "UPDATE order_number_rules SET module_name = :name, prefix = :prefix, date_format = :fmt, "
                      "sequence_length = :len, sequence_type = :type, is_enabled = :enabled WHERE id = :id");
  bindFields(q);
  q.bind(":id", ruleId_);
  // Zero changed rows means the loaded row was deleted after loading.
  if (q.exec() == 0) throw std::runtime_error("单号规则记录不存在");
}

RuleSample OrderRuleEditor::TestSample(const OrderRuleFields& f) const {
  // One clock reading serves the whole sample.
  return BuildSample(f, clock_ ? clock_() : QDateTime::currentDateTime());
}

RuleSample OrderRuleEditor::BuildSample(const OrderRuleFields& f, const QDateTime& now) {
  RuleSample s;
  s.prefix = f.prefix.trimmed();
  s.datePart = FormatOrderDate(f.dateFormat.trimmed(), now);
  // The sample always uses sequence 1, the first number of a fresh rule; e.g. length 4 gives
  // "0001".
  s.sequencePart = FormatSequenceNumber(1, f.sequenceLength.trimmed().toInt());
  s.number = s.prefix + s.datePart + s.sequencePart;
  return s;
}
