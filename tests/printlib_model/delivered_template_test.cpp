// The delivered database's bill templates: the designer must open them on a real page
// with the bill's header fields and a table of its lines, not on an empty 0 x 0 page.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <cstdlib>

#include "model_test_support.h"

namespace {

std::string DeliveredTemplate(const char* column) {
  QFile f(QString::fromLocal8Bit(std::getenv("TARVEX_SCHEMA")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray sql = f.readAll();
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open(":memory:", &db) == SQLITE_OK && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const std::string q = std::string("SELECT ") + column + " FROM jy_sys WHERE s_id = 1";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return text;
}

TEST(DeliveredTemplates, OpenOnAPageWithTheHeaderAndTheLines) {
  const struct {
    const char* column;
    const char* partner;
  } sides[] = {{"s_mobck", "客户名称"}, {"s_mobrk", "供应商"}};
  for (const auto& side : sides) {
    SCOPED_TRACE(side.column);
    const std::string text = DeliveredTemplate(side.column);
    ASSERT_FALSE(text.empty());
    TprintScene s(QStringLiteral("F"), 0, 0);
    LoadSceneText(s, text, QStringLiteral("F"), QString());
    EXPECT_EQ(s.Width, 210);
    EXPECT_EQ(s.Height, 297);
    EXPECT_EQ(s.LbRowCount, 1);
    EXPECT_EQ(s.LbColCount, 1);
    EXPECT_EQ(s.Orientation, TPrinterOrientation::poPortrait);
    ASSERT_EQ(s.ToolList.Count(), 8);  // title, three captions with their values, the lines
    QStringList fields;
    const TptGrid* table = nullptr;
    for (int i = 0; i < s.ToolList.Count(); ++i) {
      if (auto* t = dynamic_cast<const TptCustomText*>(s.ToolList.Items(i)); t && !t->Field.isEmpty())
        fields << t->Field;
      if (auto* g = dynamic_cast<const TptGrid*>(s.ToolList.Items(i))) table = g;
    }
    EXPECT_EQ(fields, (QStringList{QStringLiteral("单号"), QString::fromUtf8(side.partner), QStringLiteral("日期")}));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Grid, QStringLiteral("子表"));
    ASSERT_EQ(table->ColCount(), 5);
    EXPECT_EQ(table->Columns(0).Field, QStringLiteral("序号"));
    EXPECT_EQ(table->Columns(4).Field, QStringLiteral("金额"));
    // The amount in capitals sums the amount column, under a solid frame.
    EXPECT_TRUE(table->ShowDaxie);
    EXPECT_EQ(table->DaxieText, QStringLiteral("金额"));
    EXPECT_EQ(table->Pen().Style, TPenStyle::psSolid);
  }
}

}  // namespace
