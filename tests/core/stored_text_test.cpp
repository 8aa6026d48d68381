// Texts come back from the database byte for byte, a leading U+FEFF included: read as a
// column, through a list's grid (what exports write) and through a product's editor.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/grid/grid_model.h"
#include "core/products/product_logic.h"
#include "core/test_support.h"

namespace {

// The cases are a mark before a name, a mark alone, two marks, a mark at the end and a text with
// none. Together they show that no position of U+FEFF is dropped or trimmed.
TEST(StoredText, ALeadingByteOrderMarkIsPartOfTheText) {
  auto db = testsupport::MemoryDb();
  const QString bom = QString(QChar(0xFEFF));
  const QStringList texts = {bom + QStringLiteral("甲商品"), bom, bom + bom + QStringLiteral("x"),
                             QStringLiteral("a") + bom, QStringLiteral("plain")};
  db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
  for (const QString& t : texts) {
    SQLite::Statement ins(db->raw(), "INSERT INTO t (v) VALUES (?)");
    ins.bind(1, t.toStdString());
    ins.exec();
  }
  // hex(v) of the first row must equal the upper-case hex of EF BB BF followed by the name's UTF-8
  // bytes, so the mark is stored on insert and not only kept on reading.
  SQLite::Statement bytes(db->raw(), "SELECT hex(v) FROM t ORDER BY id");
  ASSERT_TRUE(bytes.executeStep());
  EXPECT_EQ(bytes.getColumn(0).getString(), QByteArray("\xEF\xBB\xBF甲商品").toHex().toUpper().toStdString());

  // ColumnText must hand back every one of the five texts unchanged, in insertion order.
  SQLite::Statement q(db->raw(), "SELECT v FROM t ORDER BY id");
  QStringList read;
  while (q.executeStep()) read << ColumnText(q.getColumn(0));
  EXPECT_EQ(read, texts);

  // The grid loads the same rows through its own path; the exports write their text from this
  // path.
  GridModel grid;
  SQLite::Statement all(db->raw(), "SELECT v FROM t ORDER BY id");
  grid.LoadFromStatement(all);
  ASSERT_EQ(grid.RowCount(), texts.size());
  for (int r = 0; r < grid.RowCount(); ++r) EXPECT_EQ(grid.Text(r, QStringLiteral("v")), texts[r]) << r;

  // The first text is saved as s_spname and loaded back by the last inserted row id, and it must
  // still begin with the mark.
  const products::SaveResult saved = products::SaveProduct(*db, 0, 0, {{QStringLiteral("s_spname"), texts[0]}});
  ASSERT_TRUE(saved.ok) << saved.message.toStdString();
  const auto product = products::LoadProduct(*db, db->raw().getLastInsertRowid());
  ASSERT_TRUE(product);
  EXPECT_EQ(product->at(QStringLiteral("s_spname")), texts[0]);
}

}  // namespace
