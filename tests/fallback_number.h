#pragma once
// A new bill or entry whose number rule cannot hand out a number: the database refuses
// the rule's update, as a full disk would; the window starts with the fallback "D" +
// date and time, and one warning names that number and the refusal.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "prompt/prompt.h"

namespace testtools {

inline constexpr const char* kRefuseNumberRules =
    "CREATE TRIGGER no_numbers BEFORE UPDATE ON order_number_rules "
    "BEGIN SELECT RAISE(ABORT, 'refused'); END";

inline void ExpectFallbackNumberTold(const QString& number, const ScriptedPrompt& prompt) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^D\\d{14}$")).match(number).hasMatch()) << number.toStdString();
  ASSERT_EQ(prompt.Messages().size(), 1);
  const QString said = prompt.Messages()[0];
  EXPECT_TRUE(said.startsWith(QStringLiteral("未能按单号规则生成新单号，本单暂用单号 ") + number)) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("refused"))) << said.toStdString();
  EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Warning);
}

}  // namespace testtools
