// The numbering engine on a delivered database with a clock the tests set.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <limits>

#include "bills/numbers/order_number.h"
#include "core/data/tf_data.h"
#include "numbers_support.h"

using namespace numtest;

namespace {

// Members initialise in declaration order, so db and clock exist before engine is built on them;
// each test starts with no rules.
struct Engine : ::testing::Test {
  std::unique_ptr<Db> db = RulelessDb();
  TestClock clock;
  OrderNumberEngine engine{*db, clock.fn()};
};

// One rule state before a GenerateOrderNumber call, with the number and stored sequence expected
// after it.
struct GenCase {
  const char* name;
  int type;
  int64_t seq;
  std::optional<std::string> last;
  const char* number;   // expected, clock at 2026-12-13
  // current_sequence expected in the row after the call.
  int64_t storedSeq;
};

TEST_F(Engine, RestartRulesPerSequenceType) {
  // Types 0 to 3 restart daily, monthly, yearly or never. Traced: "same day" with 2 on 2026-12-13
  // gives 3, padded to "003". "Same month a year ago" restarts because the year differs.
  // Malformed, impossible or future last dates restart the dated types, while type 3 ignores the
  // date. Stored types 7 and -1 behave as daily.
  const GenCase cases[] = {
      {"fresh rule", 0, 0, std::nullopt, "CK20261213001", 1},
      {"fresh rule, empty date", 0, 0, std::string(), "CK20261213001", 1},
      {"same day", 0, 2, "2026-12-13", "CK20261213003", 3},
      {"next day restarts", 0, 57, "2026-12-12", "CK20261213001", 1},
      {"monthly, same month", 1, 5, "2026-12-01", "CK20261213006", 6},
      {"monthly, month changed", 1, 5, "2026-11-30", "CK20261213001", 1},
      {"monthly, same month a year ago", 1, 5, "2025-12-13", "CK20261213001", 1},
      {"yearly across a month", 2, 9, "2026-01-15", "CK20261213010", 10},
      {"yearly, year changed", 2, 9, "2025-12-31", "CK20261213001", 1},
      {"never reset 999 to 1000", 3, 999, "2020-01-01", "CK202612131000", 1000},
      {"never reset ignores a malformed date", 3, 4, "CK20261212", "CK20261213005", 5},
      {"malformed last date restarts", 0, 4, "20261213", "CK20261213001", 1},
      {"impossible last date restarts", 1, 4, "2026-12-32", "CK20261213001", 1},
      {"stored type 7 acts as daily, next day", 7, 4, "2026-12-12", "CK20261213001", 1},
      {"stored type 7 acts as daily, same day", 7, 4, "2026-12-13", "CK20261213005", 5},
      {"negative type acts as daily", -1, 4, "2026-12-12", "CK20261213001", 1},
      {"last date after today restarts", 1, 8, "2026-12-20", "CK20261213001", 1},
      {"beyond 32 bits", 3, 4294967296LL, "2026-12-13", "CK202612134294967297", 4294967297LL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty table, so the single inserted rule is the one read.
    db->Exec("DELETE FROM order_number_rules");
    InsertRule(*db, "ck", "CK", "yyyyMMdd", 3, c.type, c.seq, c.last);
    // Prefix "CK", date 20261213, then the sequence padded to 3; 999 advances to 1000 without
    // being cut.
    const TOrderNumberResult r = engine.GenerateOrderNumber(QStringLiteral("ck"));
    EXPECT_TRUE(r.success) << r.error.toStdString();
    EXPECT_EQ(r.number, U(c.number));
    // What is stored is exactly the sequence in the number, with the day it was handed out.
    const RuleRow row = ReadRule(*db, "ck");
    EXPECT_EQ(row.seq, c.storedSeq);
    // Every case, type 3 included, stores the clock's day as yyyy-MM-dd.
    EXPECT_EQ(row.lastDate.value_or("<null>"), "2026-12-13");
  }
}

TEST_F(Engine, NoRuleGivesEmptyAndWritesNothing) {
  // Only an rk rule exists, so asking for ck finds none.
  InsertRule(*db, "rk", "RK", "yyyyMMdd", 3, 0, 7, "2026-12-13");
  const std::string before = Snapshot(*db);
  EXPECT_EQ(engine.GetOrderNumber(QStringLiteral("ck")), QString());
  const TOrderNumberResult r = engine.GenerateOrderNumber(QStringLiteral("ck"));
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.number, QString());
  EXPECT_EQ(r.error, U("未找到模块[ck]的单号规则"));
  QString number = QStringLiteral("old");
  // On failure the out parameter is cleared from "old" to empty.
  EXPECT_FALSE(engine.TryGenerateNumber(QStringLiteral("ck"), number));
  EXPECT_EQ(number, QString());
  // Comparing full snapshots shows that no column of any rule row was written.
  EXPECT_EQ(Snapshot(*db), before);
}

TEST_F(Engine, EveryCallConsumesANumberAndReadsTheClockOnce) {
  // The rule is disabled yet still numbers: yyMMdd and length 4 give JZ, 261213, 0001.
  InsertRule(*db, "jzb", "JZ", "yyMMdd", 4, 0, 0, std::nullopt, /*enabled=*/0);
  EXPECT_EQ(engine.GetOrderNumber(QStringLiteral("jzb")), QStringLiteral("JZ2612130001"));
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(engine.GetOrderNumber(QStringLiteral("jzb")), QStringLiteral("JZ2612130002"));
  EXPECT_EQ(clock.reads, 2);
  // The first number of the next day restarts, the date part and stored day agree.
  clock.now = QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0, 1));
  EXPECT_EQ(engine.GetOrderNumber(QStringLiteral("jzb")), QStringLiteral("JZ2612140001"));
  EXPECT_EQ(ReadRule(*db, "jzb").lastDate.value_or(""), "2026-12-14");
}

TEST_F(Engine, LoadOrderRuleReadsTheFirstRowAndClampsTheType) {
  // Two rows share module ck; the first inserted, with type 9, is the one read, and 9 becomes 0.
  InsertRule(*db, "ck", "A", "yyyy", 5, 9, 12, "2026-01-02", 1, "出库");
  InsertRule(*db, "ck", "B", "yyyy", 5, 0, 99, "2026-01-02");
  TOrderNumberRuleInfo rule;
  ASSERT_TRUE(engine.LoadOrderRule(QStringLiteral("ck"), rule));
  EXPECT_EQ(rule.prefix, QStringLiteral("A"));
  EXPECT_EQ(rule.moduleName, U("出库"));
  EXPECT_EQ(rule.sequenceType, 0);
  EXPECT_EQ(rule.currentSequence, 12);
  EXPECT_EQ(rule.sequenceLength, 5);
  EXPECT_TRUE(rule.enabled);

  // On a miss the rule is reset to id 0 and an empty prefix, not left with the previous load's
  // values.
  EXPECT_FALSE(engine.LoadOrderRule(QStringLiteral("rk"), rule));
  EXPECT_EQ(rule.id, 0);
  EXPECT_EQ(rule.prefix, QString());

  // A broken connection reads as no rule, without raising.
  Db closed;
  OrderNumberEngine broken(closed, clock.fn());
  EXPECT_FALSE(broken.LoadOrderRule(QStringLiteral("ck"), rule));
  EXPECT_EQ(broken.GetOrderNumber(QStringLiteral("ck")), QString());
}

TEST_F(Engine, FailedStatementsReportAndKeepTheRule) {
  // Each trigger refuses one kind of sequence write: the restart to 0 or the advance to a positive
  // value. The rule is at 57 from the day before, so a daily restart is due.
  struct Case {
    const char* name;
    const char* trigger;
    const char* error;  // expected error text (prefix)
    bool exact;
  } cases[] = {
      {"restart fails",
       "CREATE TRIGGER t BEFORE UPDATE OF current_sequence ON order_number_rules "
       "WHEN NEW.current_sequence = 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END",
       "重置序号失败", true},
      {"advance fails",
       "CREATE TRIGGER t BEFORE UPDATE OF current_sequence ON order_number_rules "
       "WHEN NEW.current_sequence > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END",
       "生成单号时发生错误: disk full", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM order_number_rules");
    db->Exec("DROP TRIGGER IF EXISTS t");
    InsertRule(*db, "ck", "CK", "yyyyMMdd", 3, 0, 57, "2026-12-12");
    db->Exec(c.trigger);
    const TOrderNumberResult r = engine.GenerateOrderNumber(QStringLiteral("ck"));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.number, QString());
    // The trigger refuses as a constraint would: the engine's words follow the sentence.
    EXPECT_EQ(r.error, U(c.error).replace(QStringLiteral(": disk full"), QStringLiteral(": ") + DbErrorCause(SQLITE_CONSTRAINT) + QStringLiteral("\ndisk full")));
    // While the trigger stands, each call fails again and the stored day stays 2026-12-12.
    EXPECT_EQ(engine.GetOrderNumber(QStringLiteral("ck")), QString());
    EXPECT_EQ(ReadRule(*db, "ck").lastDate.value_or(""), "2026-12-12");
  }
  db->Exec("DROP TRIGGER t");

  // The row vanished between reading and storing: no number is handed out unstored.
  TOrderNumberRuleInfo rule;
  // The rule is loaded and then its row deleted, so the advance updates no row and must fail
  // without a number.
  ASSERT_TRUE(engine.LoadOrderRule(QStringLiteral("ck"), rule));
  db->Exec("DELETE FROM order_number_rules");
  TOrderNumberResult r;
  engine.AdvanceOrderSequence(rule, r);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.number, QString());
  EXPECT_TRUE(r.error.startsWith(U("生成单号时发生错误: "))) << r.error.toStdString();

  // At the 64-bit limit the sequence does not wrap round.
  InsertRule(*db, "ck", "CK", "yyyyMMdd", 3, 3, std::numeric_limits<int64_t>::max(), "2026-12-13");
  r = engine.GenerateOrderNumber(QStringLiteral("ck"));
  EXPECT_FALSE(r.success);
  EXPECT_EQ(ReadRule(*db, "ck").seq, std::numeric_limits<int64_t>::max());
}

// Zeros pad on the left up to the length, and longer values are kept whole. A length of 0 or less
// adds none. The minus sign goes before the zeros, so -5 at length 3 gives "-005".
TEST(SequenceNumber, Padding) {
  struct Case {
    int64_t value;
    int length;
    const char* text;
  } cases[] = {
      {3, 3, "003"},
      {1000, 3, "1000"},
      {1, 0, "1"},
      {7, -2, "7"},
      {-5, 3, "-005"},
      {4294967297LL, 3, "4294967297"},
      {std::numeric_limits<int64_t>::min(), 1, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSequenceNumber(c.value, c.length), QString::fromLatin1(c.text));
  // A mistyped huge length is held to a sane width.
  EXPECT_EQ(FormatSequenceNumber(1, 2000000000).size(), kMaxSequenceLength);
}

TEST(OrderDate, PatternLanguage) {
  // Traced: MM is month, and mm after hh is minutes, as is nn; zzz is milliseconds. '/' prints as
  // '-'. Text in single or double quotes is copied. In YYYY-mm-DD, upper case and mm read as year,
  // month and day. Other characters pass through.
  const QDateTime when(QDate(2026, 12, 13), QTime(9, 5, 7, 42));
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyyMMdd", "20261213"},
      {"yyyy/MM/dd", "2026-12-13"},
      {"yyMMddhhmm", "2612130905"},
      {"hh:mm", "09:05"},
      {"hh:nn:ss.zzz", "09:05:07.042"},
      {"'NO.'yyyy", "NO.2026"},
      {"\"MM\"-MM", "MM-12"},
      {"YYYY-mm-DD", "2026-12-13"},
      {"单yyyy年", "单2026年"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOrderDate(U(c.pattern), when), U(c.text)) << c.pattern;
}

TEST(SequenceReset, Captions) {
  const char* captions[] = {"按日期每天重置", "按月重置", "按年重置", "永不重置"};
  // One caption per sequence type, indexed in type order from 0 to kSequenceTypeCount - 1.
  for (int i = 0; i < kSequenceTypeCount; ++i) EXPECT_EQ(SequenceTypeCaption(i), U(captions[i]));
}

// The editors' plain call runs on the data module's connection.
TEST(GlobalConnection, GetOrderNumberUsesTheDataModule) {
  // Without a data module the plain call returns an empty number.
  EXPECT_EQ(GetOrderNumber(QStringLiteral("ck")), QString());  // no data module yet
  QTemporaryDir dir;
  testsupport::DatabaseFile(dir.filePath(QStringLiteral("mysys.dll")));
  // Opens that file and sets the global f_data; checkOk must be true for the checks below.
  CreateDataModule(dir.filePath(QStringLiteral("mysys.dll")), dir.path());
  ASSERT_TRUE(f_data && f_data->checkOk);
  f_data->SQLconn.Exec("DELETE FROM order_number_rules");  // a file made before rules were delivered
  EXPECT_EQ(GetOrderNumber(QStringLiteral("rk")), QString());
  EXPECT_EQ(GenerateOrderNumber(QStringLiteral("rk")).error, U("未找到模块[rk]的单号规则"));
  InsertRule(f_data->SQLconn, "rk", "RK", "yyyy/MM/dd", 3, 0, 0, std::nullopt);
  const QString n = GetOrderNumber(QStringLiteral("rk"));
  const RuleRow row = ReadRule(f_data->SQLconn, "rk");
  // The first number stores sequence 1 together with the day.
  EXPECT_EQ(row.seq, 1);
  // The pattern writes the date as it is stored, so the number shows the stored day.
  EXPECT_EQ(n, QStringLiteral("RK") + QString::fromStdString(row.lastDate.value_or("")) + QStringLiteral("001"));
  // Destroys the global module so f_data does not stay set for later tests.
  DestroyDataModule();
}

}  // namespace

namespace {

// A fresh database brings an enabled daily rule for each module, so the first bill and
// the first entry are numbered without a visit to the rule editor.
TEST(DeliveredRules, NumberEachModuleFromTheFirstRecord) {
  // MemoryDb keeps the delivered rules, unlike RulelessDb; exactly three are expected.
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  TestClock clock;
  OrderNumberEngine engine(*db, clock.fn());
  struct Case {
    const char* code;
    const char* name;
    const char* first;
  };
  const Case cases[] = {{"ck", "出库单", "CK20261213001"}, {"rk", "入库单", "RK20261213001"}, {"jzb", "记账", "JZ20261213001"}};
  ASSERT_EQ(RuleCount(*db), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TOrderNumberRuleInfo rule;
    ASSERT_TRUE(engine.LoadOrderRule(QString::fromLatin1(c.code), rule));
    EXPECT_EQ(rule.moduleName, U(c.name));
    // The stored format is lower case yyyymmdd, yet the first numbers read 20261213, so mm here is
    // taken as month.
    EXPECT_EQ(rule.dateFormat, QStringLiteral("yyyymmdd"));
    EXPECT_EQ(rule.sequenceLength, 3);
    EXPECT_EQ(rule.sequenceType, 0);
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(engine.GetOrderNumber(QString::fromLatin1(c.code)), QString::fromLatin1(c.first));
  }
  // One day on, jzb restarts at 001 after taking 001 the day before.
  clock.now = clock.now.addDays(1);
  EXPECT_EQ(engine.GetOrderNumber(QStringLiteral("jzb")), QStringLiteral("JZ20261214001")) << "daily";
}

}  // namespace
