#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "prompt/prompt.h"
#include "grid_app.h"

namespace {

std::vector<GridColumn> Cols(std::initializer_list<const char*> fields) {
  std::vector<GridColumn> out;
  for (const char* f : fields) out.push_back({f, f, 80, true, false});
  return out;
}

std::vector<QString> FieldOrder(const ListGrid& g) {
  std::vector<QString> out;
  for (int c : g.ColumnsInOrder()) out.push_back(g.Columns()[size_t(c)].field);
  return out;
}

class GridLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("gridset.ini");
  }
  QTemporaryDir dir;
  QString path;
};

TEST_F(GridLayoutTest, SaveAndRestoreKeepOrderAndWidthsPerField) {
  ListGrid a;
  a.SetColumns(Cols({"f_id", "f_date", "f_com", "f_money"}));
  a.SetColumnVisible(0, false);
  a.MoveColumn(3, 1);        // f_id f_money f_date f_com
  a.SetColumnWidth(1, 155);  // f_date
  a.SetColumnWidth(0, 44);   // hidden f_id
  ASSERT_TRUE(GridLayout(a, "gridset", false, path));

  ListGrid b;
  b.SetColumns(Cols({"f_id", "f_date", "f_com", "f_money"}));
  b.SetColumnVisible(0, false);
  ASSERT_TRUE(GridLayout(b, "gridset", true, path));
  EXPECT_EQ(FieldOrder(b), (std::vector<QString>{"f_id", "f_money", "f_date", "f_com"}));
  EXPECT_EQ(b.ColumnWidth(1), 155);
  EXPECT_EQ(b.ColumnWidth(0), 44);
  EXPECT_FALSE(b.IsColumnVisible(0));  // visibility is the configuration's, not the layout's
  b.SetColumnVisible(0, true);
  EXPECT_EQ(b.ColumnWidth(0), 44);
}

TEST_F(GridLayoutTest, ASharedSectionRestoresOnlyTheGridsOwnFields) {
  ListGrid bills;
  bills.SetColumns(Cols({"f_id", "f_date", "f_com", "f_money", "f_number"}));
  bills.MoveColumn(4, 0);  // f_number first
  bills.MoveColumn(1, 4);  // f_date last: f_number f_id f_com f_money f_date
  bills.SetColumnWidth(2, 133);
  ASSERT_TRUE(GridLayout(bills, "gridset", false, path));

  // The stock page shares the section: f_com and f_date are known there, the rest not.
  ListGrid stock;
  stock.SetColumns(Cols({"s_spname", "f_date", "rksum", "f_com", "kusum"}));
  ASSERT_TRUE(GridLayout(stock, "gridset", true, path));
  // f_com was saved before f_date: they swap places, the other columns stay put.
  EXPECT_EQ(FieldOrder(stock), (std::vector<QString>{"s_spname", "f_com", "rksum", "f_date", "kusum"}));
  EXPECT_EQ(stock.ColumnWidth(3), 133);
  EXPECT_EQ(stock.ColumnWidth(0), 80);
  EXPECT_EQ(stock.ColumnWidth(2), 80);

  // No field in common: nothing changes.
  ListGrid other;
  other.SetColumns(Cols({"x", "y"}));
  EXPECT_FALSE(GridLayout(other, "gridset", true, path));
  EXPECT_EQ(FieldOrder(other), (std::vector<QString>{"x", "y"}));
}

TEST_F(GridLayoutTest, SavingTwiceKeepsOnlyTheSecondAndOtherSectionsStay) {
  IniFile seed(path);
  seed.WriteString("gridset_cklists", "s_spname", "0,90");
  ListGrid g;
  g.SetColumns(Cols({"a", "b", "c"}));
  ASSERT_TRUE(GridLayout(g, "gridset", false, path));
  g.SetColumns(Cols({"b", "d"}));
  g.MoveColumn(1, 0);
  ASSERT_TRUE(GridLayout(g, "gridset", false, path));

  IniFile ini(path);
  EXPECT_EQ(ini.ReadSectionKeys("gridset"), (QStringList{"d", "b"}));
  EXPECT_EQ(ini.ReadString("gridset", "d"), "0,80");
  EXPECT_EQ(ini.ReadString("gridset", "b"), "1,80");
  EXPECT_EQ(ini.ReadString("gridset_cklists", "s_spname"), "0,90");
}

TEST_F(GridLayoutTest, MissingOrBrokenLayoutsChangeNothing) {
  ListGrid g;
  g.SetColumns(Cols({"a", "b", "c"}));
  EXPECT_FALSE(GridLayout(g, "gridset", true, path));  // no file
  EXPECT_FALSE(QFile::exists(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[gridset]\na=x,50\nb=1\nc=2,-5\n[other]\na=2,70\n");
  f.close();
  EXPECT_FALSE(GridLayout(g, "missing", true, path));
  GridLayout(g, "gridset", true, path);
  EXPECT_EQ(FieldOrder(g), (std::vector<QString>{"a", "b", "c"}));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(g.ColumnWidth(c), 80);
  // An absurd width is held to a sane one.
  IniFile(path).WriteString("gridset", "b", "0,2000000000");
  ASSERT_TRUE(GridLayout(g, "gridset", true, path));
  EXPECT_EQ(g.ColumnWidth(1), 10000);
}

// A layout file over the INI limit is neither read nor written, and the run says so
// once, at the first grid that meets it, whether it restores or saves.
TEST_F(GridLayoutTest, AnOversizedFileIsLeftAloneAndSaidOncePerRun) {
  const QByteArray text = "[gridset]\nb=0,150\n[pad]\nx=" + QByteArray(kMaxIniBytes, 'x') + "\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  ScriptedPrompt prompt;
  ListGrid g;
  g.SetColumns(Cols({"a", "b"}));
  EXPECT_FALSE(GridLayout(g, "gridset", true, path));
  EXPECT_EQ(g.ColumnWidth(1), 80);
  const QString said = QString::fromUtf8(kMsgGridLayoutUnread).arg("gridset.ini");
  ASSERT_EQ(prompt.Messages(), QStringList{said});
  EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
  ListGrid other;
  other.SetColumns(Cols({"b"}));
  EXPECT_FALSE(GridLayout(other, "gridset", true, path));
  EXPECT_FALSE(GridLayout(g, "gridset", false, path));
  EXPECT_EQ(prompt.Messages(), QStringList{said});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == text);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gridset.ini"});

  // Another such file, met first by a save, is said once for itself.
  const QString second = dir.filePath("other/gridset.ini");
  ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
  ASSERT_TRUE(QFile::copy(path, second));
  EXPECT_FALSE(GridLayout(g, "gridset", false, second));
  EXPECT_FALSE(GridLayout(g, "gridset", true, second));
  EXPECT_EQ(prompt.Messages(), (QStringList{said, said}));
}

TEST_F(GridLayoutTest, TheDefaultFileIsGridsetIniInTheProgramFolderUnlessATestMovesIt) {
  EXPECT_TRUE(GridLayoutFile().endsWith("/gridset.ini"));
  SetGridLayoutFile(path);
  ListGrid g;
  g.SetColumns(Cols({"a"}));
  ASSERT_TRUE(GridLayout(g, "gridset", false));
  EXPECT_TRUE(QFile::exists(path));
  SetGridLayoutFile({});
  EXPECT_NE(GridLayoutFile(), path);
}

}  // namespace
