// The rule editor's logic: defaults, the checks in order, saving and the test sample.
#include <gtest/gtest.h>

#include "bills/numbers/order_rule_editor.h"
#include "numbers_support.h"

using namespace numtest;

namespace {

// Each test gets a fresh database with no rule rows, so a module has a rule only once the test
// inserts or saves one, and RuleCount sees only those rows.
struct RuleEditor : ::testing::Test {
  std::unique_ptr<Db> db = RulelessDb();
  // The expected numbers below show this clock giving 2026-12-13, which is the date part of every
  // generated number.
  TestClock clock;
};

// Gives a set of fields that passes every check, so each case in RuleChecks can break one or two
// fields on top of it and expect only its own failure.
OrderRuleFields Valid() {
  OrderRuleFields f;
  f.moduleCode = QStringLiteral("ck");
  f.moduleName = U("出库单");
  f.prefix = QStringLiteral("CK");
  f.dateFormat = QStringLiteral("yyyyMMdd");
  f.sequenceLength = QStringLiteral("3");
  f.sequenceType = 0;
  return f;
}

TEST_F(RuleEditor, DefaultsForAModuleWithoutARule) {
  OrderRuleEditor ed(*db, QStringLiteral("ck"), clock.fn());
  OrderRuleFields f;
  // The stale prefix shows that loading a module without a rule overwrites every field with its
  // default instead of keeping what the caller passed in.
  f.prefix = QStringLiteral("stale");
  ed.LoadRuleFields(f);
  // A rule id of -1 means no stored rule was found, so a later save inserts a row instead of
  // updating one.
  EXPECT_EQ(ed.ruleId(), -1);
  EXPECT_EQ(f.moduleCode, QStringLiteral("ck"));
  EXPECT_EQ(f.moduleName, U("出库单"));
  EXPECT_EQ(f.prefix, QString());
  EXPECT_EQ(f.dateFormat, QStringLiteral("yyyyMMdd"));
  EXPECT_EQ(f.sequenceLength, QStringLiteral("3"));
  EXPECT_EQ(f.sequenceType, 0);
  EXPECT_TRUE(f.enabled);
  EXPECT_EQ(OrderRuleEditor::DefaultModuleName(QStringLiteral("rk")), U("入库单"));
  EXPECT_EQ(OrderRuleEditor::DefaultModuleName(QStringLiteral("jzb")), U("记账本"));
  // An unknown module code has no default name and gets an empty string.
  EXPECT_EQ(OrderRuleEditor::DefaultModuleName(QStringLiteral("xx")), QString());
}

TEST_F(RuleEditor, LoadsTheStoredRule) {
  // The ninth argument is 0 here, and the loaded fields show that as a disabled rule; the stored
  // length 5 comes back as the text "5".
  InsertRule(*db, "rk", "RK", "yyMM", 5, 2, 57, "2026-12-01", 0, "入库");
  OrderRuleEditor ed(*db, QStringLiteral("rk"), clock.fn());
  OrderRuleFields f;
  ed.LoadRuleFields(f);
  EXPECT_GT(ed.ruleId(), 0);
  EXPECT_EQ(f.moduleName, U("入库"));
  EXPECT_EQ(f.prefix, QStringLiteral("RK"));
  EXPECT_EQ(f.dateFormat, QStringLiteral("yyMM"));
  EXPECT_EQ(f.sequenceLength, QStringLiteral("5"));
  EXPECT_EQ(f.sequenceType, 2);
  EXPECT_FALSE(f.enabled);
}

// Checks run in a fixed order (name, prefix, date format, empty length, numeric length, positive
// length, sequence type), and only the first failure is reported with the field to focus. For
// example, "blank prefix" also clears the date format but still reports the prefix. "99999999999"
// is over the int range, so it counts as not a number.
TEST(RuleChecks, FirstFailureInOrder) {
  struct Case {
    const char* name;
    void (*change)(OrderRuleFields&);
    const char* message;
    RuleField field;
  } cases[] = {
      {"all empty", [](OrderRuleFields& f) { f = OrderRuleFields{}; f.sequenceType = -1; }, "请输入模块名称",
       RuleField::ModuleName},
      {"blank name", [](OrderRuleFields& f) { f.moduleName = QStringLiteral("  "); }, "请输入模块名称",
       RuleField::ModuleName},
      {"blank prefix", [](OrderRuleFields& f) { f.prefix = QStringLiteral(" "); f.dateFormat.clear(); },
       "请输入前缀", RuleField::Prefix},
      {"no date pattern", [](OrderRuleFields& f) { f.dateFormat = QStringLiteral("\t"); }, "请输入日期格式",
       RuleField::DateFormat},
      {"no length", [](OrderRuleFields& f) { f.sequenceLength.clear(); }, "请输入序号长度",
       RuleField::SequenceLength},
      {"letters in length", [](OrderRuleFields& f) { f.sequenceLength = QStringLiteral("3a"); },
       "序号长度必须为数字", RuleField::SequenceLength},
      {"decimal length", [](OrderRuleFields& f) { f.sequenceLength = QStringLiteral("2.5"); },
       "序号长度必须为数字", RuleField::SequenceLength},
      {"length beyond an integer", [](OrderRuleFields& f) { f.sequenceLength = QStringLiteral("99999999999"); },
       "序号长度必须为数字", RuleField::SequenceLength},
      {"zero length", [](OrderRuleFields& f) { f.sequenceLength = QStringLiteral("0"); }, "序号长度必须大于0",
       RuleField::SequenceLength},
      {"negative length", [](OrderRuleFields& f) { f.sequenceLength = QStringLiteral("-2"); f.sequenceType = -1; },
       "序号长度必须大于0", RuleField::SequenceLength},
      {"no reset kind", [](OrderRuleFields& f) { f.sequenceType = -1; }, "请选择序号类型",
       RuleField::SequenceType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the valid baseline, so a change made by one case never leaks
    // into the next.
    OrderRuleFields f = Valid();
    c.change(f);
    const RuleCheck r = OrderRuleEditor::ValidateOrderRule(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, U(c.message));
    EXPECT_EQ(r.field, c.field);
  }
  OrderRuleFields f = Valid();
  // Spaces around the length are accepted, so the value is trimmed before the numeric check.
  f.sequenceLength = QStringLiteral(" 4 ");
  EXPECT_TRUE(OrderRuleEditor::ValidateOrderRule(f).ok);
}

TEST_F(RuleEditor, TestSampleWritesNothing) {
  InsertRule(*db, "ck", "CK", "yyyyMMdd", 3, 0, 57, "2026-12-13");
  const std::string before = Snapshot(*db);
  OrderRuleEditor ed(*db, QStringLiteral("ck"), clock.fn());
  OrderRuleFields f;
  ed.LoadRuleFields(f);
  // The surrounding spaces are trimmed: the sample and its message both show "CK".
  f.prefix = QStringLiteral(" CK ");
  f.sequenceLength = QStringLiteral("4");
  // The sample uses the edited length 4 and starts its sequence at 1 (0001). It does not use the
  // stored 57.
  const RuleSample s = ed.TestSample(f);
  EXPECT_EQ(s.number, QStringLiteral("CK202612130001"));
  EXPECT_EQ(s.MessageText(), U("生成的测试单号: CK202612130001\r\n前缀: CK\r\n日期: 20261213\r\n序号: 0001"));
  // The whole database is compared before and after, so any write by TestSample would fail here.
  EXPECT_EQ(Snapshot(*db), before);
  // The next real number still follows the stored sequence.
  EXPECT_EQ(OrderNumberEngine(*db, clock.fn()).GetOrderNumber(QStringLiteral("ck")),
            QStringLiteral("CK20261213058"));
}

// The stored rule has sequence 57 and last date 2026-12-13; the save changes only the editable
// fields.
TEST_F(RuleEditor, SavingKeepsTheRunningSequence) {
  InsertRule(*db, "ck", "CK", "yyyyMMdd", 3, 0, 57, "2026-12-13", 1, "出库单");
  OrderRuleEditor ed(*db, QStringLiteral("ck"), clock.fn());
  OrderRuleFields f;
  ed.LoadRuleFields(f);
  f.prefix = QStringLiteral(" XS ");
  f.sequenceType = 1;
  ed.SaveOrderRule(f);
  const RuleRow row = ReadRule(*db, "ck");
  // The running sequence and its last date are kept, so the next number goes on from 57 instead of
  // starting again.
  EXPECT_EQ(row.seq, 57);
  EXPECT_EQ(row.lastDate.value_or(""), "2026-12-13");
  // Prefix " XS " is saved trimmed, and the sequence goes on from 57 to 58, padded to the stored
  // length 3: XS + 20261213 + 058.
  EXPECT_EQ(OrderNumberEngine(*db, clock.fn()).GetOrderNumber(QStringLiteral("ck")),
            QStringLiteral("XS20261213058"));
  EXPECT_EQ(RuleCount(*db), 1);
}

TEST_F(RuleEditor, SavingANewRuleInsertsOnceWithSequenceZero) {
  OrderRuleEditor ed(*db, QStringLiteral("jzb"), clock.fn());
  OrderRuleFields f;
  ed.LoadRuleFields(f);
  f.prefix = QStringLiteral("JZ");
  f.sequenceLength = QStringLiteral("4");
  f.sequenceType = 3;
  // There is no stored rule for "jzb", so this save inserts a row with sequence 0 and no last
  // date.
  ed.SaveOrderRule(f);
  const RuleRow row = ReadRule(*db, "jzb");
  EXPECT_EQ(row.seq, 0);
  EXPECT_FALSE(row.lastDate.has_value());
  // The module name comes from the default for "jzb". The rule is enabled by default, and the
  // chosen sequence type 3 is stored as given.
  EXPECT_EQ(db->raw().execAndGet("SELECT module_name || '|' || is_enabled || '|' || sequence_type "
                                 "FROM order_number_rules").getString(),
            "记账本|1|3");
  // A second save from the same dialog changes that row instead of adding one.
  f.prefix = QStringLiteral("J2");
  // After the insert, the editor keeps the new row's id, so this save updates the same row instead
  // of adding a second one.
  ed.SaveOrderRule(f);
  EXPECT_EQ(RuleCount(*db), 1);
  // The row was saved with sequence 0, so the first real number is 0001 at length 4, with the
  // default yyyyMMdd date and the new prefix J2.
  EXPECT_EQ(OrderNumberEngine(*db, clock.fn()).GetOrderNumber(QStringLiteral("jzb")), QStringLiteral("J2202612130001"));
}

}  // namespace
