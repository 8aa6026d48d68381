#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/fsuid.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "common/json_guard.h"
#include "gridpanel/layout/layout_file.h"
#include "gridpanel/markup/text32.h"
#include "gridpanel/text/base_files.h"
#include "size_limit.h"

using namespace gridpanel;
using nlohmann::ordered_json;

namespace {

GridModel SampleGrid() {
  GridModel g;
  g.componentName = "KXGridPanelComponent1";
  g.s.RowCount = 2;
  g.s.ColCount = 3;
  g.s.ColWidth = 100;
  g.s.RowHeight = 40;
  g.s.BackImageFile = "背景.png";
  g.NewCellArray();
  g.SetupGeometry(2, 3);
  TCell& a = g.cells.At(0, 1);
  a.str = "名称<#>粗</>";
  a.ColMerge = 2;
  a.TextCellColor = 0x00FFEE;
  a.Gap = 3;
  g.cells.At(1, 3).ComponentName = "Edit1";
  g.cells.At(1, 3).DispType = kDispControl;
  g.ResetCellGeometry();
  return g;
}

std::string LayoutText(const GridModel& g) { return LayoutJson(g).toStdString(); }

std::vector<std::string> Keys(const ordered_json& o) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : o.items()) keys.push_back(k);
  return keys;
}

TEST(LayoutFile, RoundTripIsByteIdenticalInTheKeyOrder) {
  const GridModel g = SampleGrid();
  const std::string first = LayoutText(g);
  GridModel read;
  read.componentName = g.componentName;
  ASSERT_TRUE(ReadLayoutText(first, read));
  EXPECT_EQ(read.s, g.s);
  EXPECT_EQ(read.cells.At(0, 1).str, g.cells.At(0, 1).str);
  EXPECT_EQ(LayoutText(read), first);
  EXPECT_EQ(ordered_json::parse(first).dump(2), first);  // the formatter's own text, though written in parts

  const ordered_json j = ordered_json::parse(first);
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"ConfigName", "Version", "KXGridPanelComponent1"}));
  const ordered_json& grid = j["KXGridPanelComponent1"];
  EXPECT_EQ(Keys(grid), (std::vector<std::string>{
                            "ComponentName", "FRowcount", "FColcount", "FCellLineColor", "FColSizing", "FRowSizing",
                            "FCellLineStyle", "FColWidth", "FRowHeight", "FTableWidth", "FTableHeight", "FGap",
                            "FBorder", "FEditFontFocusColor", "FEditFocusColor", "FBackImageFile", "FShowBackImage",
                            "FRunEdit", "row0", "row1"}));
  EXPECT_EQ(Keys(grid["row0"]), (std::vector<std::string>{"col0", "col1", "col2", "col3"}));
  EXPECT_EQ(Keys(grid["row1"]["col2"][0]),
            (std::vector<std::string>{"x", "y", "Gap", "Width", "Height", "ColMerge", "RowMerge", "DispType", "str",
                                      "Color", "Align", "FontName", "FontSize", "FontStyle", "FontColor",
                                      "ComponentType", "ComponentName", "Visible", "DrawTop", "DrawLeft",
                                      "DrawBottom", "DrawRight", "LineStyle", "TopLineStyle", "LeftLineStyle",
                                      "BottomLineStyle", "RightLineStyle", "TextCellColor"}));
  EXPECT_EQ(first.substr(0, 3), "{\n ");  // two-space indent, no byte-order mark
  EXPECT_NE(first.find("背景.png"), std::string::npos);
}

TEST(LayoutFile, VersionNumbers) {
  EXPECT_EQ(LayoutVersionNumber("1.0.0.2"), 1000002);
  EXPECT_EQ(LayoutVersionNumber("0.9.9.9"), 90909);
  EXPECT_EQ(LayoutVersionNumber("0.9.9.11"), 90911);
  EXPECT_EQ(LayoutVersionNumber("x.1"), 10000);
  EXPECT_EQ(LayoutVersionNumber("1"), 1000000);
  EXPECT_EQ(LayoutVersionNumber(""), 0);
}

// Older files lack the keys later versions added; they are read without them.
TEST(LayoutFile, OlderVersionsReadOnlyTheirKeys) {
  ordered_json j = ordered_json::parse(LayoutText(SampleGrid()));
  ordered_json& g = j["KXGridPanelComponent1"];
  g.erase("FBackImageFile");
  g.erase("FShowBackImage");
  for (auto& [rk, row] : g.items()) {
    if (rk.rfind("row", 0) != 0) continue;
    for (auto& [ck, col] : row.items()) {
      col[0].erase("Gap");
      col[0].erase("TextCellColor");
    }
  }
  j["Version"] = "0.9.9.9";
  GridModel read;
  ASSERT_TRUE(ReadLayoutText(j.dump(), read));
  EXPECT_EQ(read.s.BackImageFile, "");
  EXPECT_EQ(read.cells.At(0, 1).Gap, 0);
  EXPECT_EQ(read.cells.At(0, 1).TextCellColor, 0u);

  // 0.9.9.11 needs "Gap": a file that lacks it is refused and changes nothing.
  j["Version"] = "0.9.9.11";
  const GridModel before = read;
  EXPECT_THROW(ReadLayoutText(j.dump(), read), std::runtime_error);
  EXPECT_EQ(read.s, before.s);
  EXPECT_EQ(read.cells, before.cells);
}

TEST(LayoutFile, RowsCountFromRow0AndExtraColumnsAreIgnored) {
  ordered_json j = ordered_json::parse(LayoutText(SampleGrid()));
  ordered_json& g = j["KXGridPanelComponent1"];
  ordered_json rebuilt = ordered_json::object();
  for (auto& [k, v] : g.items()) {
    if (k == "row0") rebuilt["junk"] = g["row1"];  // before row0: no cells
    rebuilt[k == "row0" ? "ROW0" : k] = v;
  }
  rebuilt["ROW0"]["col4"] = rebuilt["ROW0"]["col3"];
  rebuilt["ROW0"]["col4"][0]["str"] = "extra";
  j["KXGridPanelComponent1"] = rebuilt;
  GridModel read;
  ASSERT_TRUE(ReadLayoutText(j.dump(), read));
  EXPECT_EQ(read.cells.At(0, 1).str, "名称<#>粗</>");
  EXPECT_EQ(read.cells.At(1, 3).ComponentName, "Edit1");
  EXPECT_EQ(read.cells.Cols(), 4);

  // Only a column array's first element is a cell: the others, however many, are
  // neither read nor counted against the cells a grid can hold.
  std::string padded = j.dump();
  std::string many;
  for (int i = 0; i < (kMaxGridCount + 1) * (kMaxGridCount + 1); ++i) many += ",{}";
  const std::string col0 = "\"col0\":[";
  const size_t at = padded.find(col0, padded.find("\"ROW0\""));
  ASSERT_NE(at, std::string::npos);
  padded.insert(padded.find(']', at), many);
  GridModel again;
  ASSERT_TRUE(ReadLayoutText(padded, again));
  EXPECT_EQ(again.cells.At(0, 1).str, "名称<#>粗</>");
}

TEST(LayoutFile, ForeignOrBrokenFilesChangeNothing) {
  const GridModel sample = SampleGrid();
  GridModel read;
  read.componentName = "Other";
  EXPECT_FALSE(ReadLayoutText(LayoutText(sample), read));
  EXPECT_FALSE(ReadLayoutText("[1,2]", read));
  EXPECT_FALSE(ReadLayoutText(R"({"ConfigName":"x","Version":"1.0.0.2"})", read));
  EXPECT_THROW(ReadLayoutText("{\"ConfigName\":", read), std::runtime_error);
  EXPECT_THROW(ReadLayoutText(std::string(100, '[') + std::string(100, ']'), read), std::runtime_error);

  ordered_json j = ordered_json::parse(LayoutText(sample));
  for (const ordered_json& wrong : {ordered_json("yes"), ordered_json::array({true})}) {
    j["KXGridPanelComponent1"]["row1"]["col2"][0]["Visible"] = wrong;
    GridModel same = sample;
    EXPECT_THROW(ReadLayoutText(j.dump(), same), std::runtime_error);
    EXPECT_EQ(same.cells, sample.cells);
  }
}

// A text that is no JSON is told in Chinese with the line and column of the fault.
TEST(LayoutFile, TextThatIsNoJsonSaysWhereInChinese) {
  QTemporaryDir dir;
  const QString path = dir.filePath("KXGridPanelConfig.cfg");
  const std::string text = "{\n  \"ConfigName\": \"中文\"\n  \"Version\": 1\n}";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
  f.close();
  const std::string want = "布局文件不是有效的 JSON，第 3 行第 11 列：此处不应有字符串，应为“,”或“}”";
  GridModel read;
  for (const bool fromFile : {false, true}) {
    try {
      fromFile ? ReadLayoutFromFile(path, read) : ReadLayoutText(text, read);
      ADD_FAILURE() << fromFile;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), want) << fromFile;
    }
  }
}

// The largest grid the counts allow writes a file that reads back to its last cell.
TEST(LayoutFile, LargestGridReadsBackItsLastCell) {
  GridModel g;
  g.s.RowCount = g.s.ColCount = kMaxGridCount;
  g.s.ColWidth = g.s.RowHeight = 2;
  g.NewCellArray();
  g.SetupGeometry(kMaxGridCount, kMaxGridCount);
  g.cells.At(kMaxGridCount - 1, kMaxGridCount).str = "最后一格";
  QTemporaryDir dir;
  const QString path = dir.filePath("KXGridPanelConfig.cfg");
  WriteLayoutFile(g, path);
  EXPECT_LE(QFileInfo(path).size(), kMaxLayoutFileBytes);
  GridModel read;
  ASSERT_TRUE(ReadLayoutFromFile(path, read));
  EXPECT_EQ(read.s.RowCount, kMaxGridCount);
  EXPECT_EQ(read.cells.At(kMaxGridCount - 1, kMaxGridCount).str, "最后一格");
  EXPECT_EQ(read.cells, g.cells);
}

// Texts longer than the cell's byte widths (text 255, font name 20, control name 64)
// are cut as they are read, never inside a character.
TEST(LayoutFile, LongTextsAreCutToTheirWidthsAtRead) {
  const QString han = QString("中").repeated(300);  // 3 bytes each
  const struct {
    const char* key;
    QString text, kept;
  } cases[] = {
      {"str", han, QString("中").repeated(85)},
      {"str", "a" + han, "a" + QString("中").repeated(84)},
      {"str", QString(300, 'x'), QString(255, 'x')},
      {"FontName", "宋体宋体宋体宋体", "宋体宋体宋体"},
      {"ComponentName", QString(1000, 'e'), QString(64, 'e')},
  };
  for (const auto& c : cases) {
    ordered_json j = ordered_json::parse(LayoutText(SampleGrid()));
    j["KXGridPanelComponent1"]["row0"]["col2"][0][c.key] = c.text.toStdString();
    GridModel read;
    ASSERT_TRUE(ReadLayoutText(j.dump(), read));
    const TCell& cell = read.cells.At(0, 2);
    const std::string key = c.key;
    const QString got = key == "str" ? cell.str : key == "FontName" ? cell.FontName : cell.ComponentName;
    EXPECT_EQ(got, c.kept) << key << " " << c.text.size();
  }
}

// Keys by the thousand in one object read in linear time; a repeated row keeps its
// first place and takes its last value, as the ordered parser always gave.
TEST(LayoutFile, ManyKeysAndRepeatedRowsReadAsOneOrderedDocument) {
  std::string text = LayoutText(SampleGrid());
  std::string keys;
  for (int i = 0; i < 100000; ++i) keys += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  text.insert(text.find("\"row0\""), keys);
  ordered_json row0 = ordered_json::parse(LayoutText(SampleGrid()))["KXGridPanelComponent1"]["row0"];
  row0["col1"][0]["str"] = "later";
  text.insert(text.rfind('}', text.rfind('}') - 1), ",\"row0\":" + row0.dump());
  GridModel read;
  ASSERT_TRUE(ReadLayoutText(text, read));
  EXPECT_EQ(read.cells.At(0, 1).str, "later");
  EXPECT_EQ(read.cells.At(1, 3).ComponentName, "Edit1");

  // More cell objects than a grid can hold, by repeating one column key, are refused.
  std::string repeated = R"({"ConfigName":"KXGridPanelComponentConfig","KXGridPanelComponent1":{"row0":{)";
  for (int i = 0; i <= (kMaxGridCount + 1) * (kMaxGridCount + 1); ++i) repeated += R"("c":[{}],)";
  repeated += R"("c":[{}]}}})";
  try {
    ReadLayoutText(repeated, read);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "布局文件中的单元格过多，已拒绝读取");
  }
}

TEST(LayoutFile, CountsAndSizesAreClampedBeforeCellsAreMade) {
  const struct {
    ordered_json rows, cols;
    int wantRows, wantCols;
  } cases[] = {{1000000000, 3, 500, 3}, {-5, 2, 0, 2}, {2.9, 1e300, 2, 500}, {2, 18446744073709551615ull, 2, 500}};
  for (const auto& c : cases) {
    ordered_json j = ordered_json::parse(LayoutText(SampleGrid()));
    j["KXGridPanelComponent1"]["FRowcount"] = c.rows;
    j["KXGridPanelComponent1"]["FColcount"] = c.cols;
    j["KXGridPanelComponent1"]["FColWidth"] = -7;
    GridModel read;
    ASSERT_TRUE(ReadLayoutText(j.dump(), read));
    EXPECT_EQ(read.s.RowCount, c.wantRows);
    EXPECT_EQ(read.s.ColCount, c.wantCols);
    EXPECT_EQ(read.cells.Rows(), c.wantRows + 1);
    EXPECT_EQ(read.s.ColWidth, 0);
  }
}

TEST(LayoutFile, WritingReplacesAtomicallyAndReportsFailure) {
  QTemporaryDir dir;
  const QString path = dir.filePath("KXGridPanelConfig.cfg");
  WriteLayoutFile(SampleGrid(), path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), LayoutJson(SampleGrid()));
  EXPECT_THROW(WriteLayoutFile(SampleGrid(), dir.filePath("missing/folder/x.cfg")), std::runtime_error);
}

bool HasLatinLetters(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
}

// A write that fails says why in Chinese, from the system's error of the call that
// failed, and leaves the earlier file as it was.
TEST(LayoutFile, FailedWritesSayTheCauseInChinese) {
  QTemporaryDir dir;
  const QString path = dir.filePath("KXGridPanelConfig.cfg");
  WriteLayoutFile(SampleGrid(), path);
  const QByteArray before = LayoutJson(SampleGrid());
  GridModel bigger = SampleGrid();
  bigger.cells.At(0, 1).str = "改过";
  auto failure = [&](const QString& target) {
    try {
      WriteLayoutFile(bigger, target);
    } catch (const std::runtime_error& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  };
  const QString missing = failure(dir.filePath("missing/x.cfg"));
  EXPECT_EQ(missing, "保存单元格设置失败：" + dir.filePath("missing/x.cfg") + "：文件夹“" + dir.filePath("missing") +
                         "”不存在");

  // Past the largest file the system lets the process write (the error a full disk
  // gives comes from the same write), in a process that leaves the signal of the
  // limit as it comes: the write says so and the process goes on. The small file's
  // last part is still buffered when it is committed: its failure must not put a cut
  // file in place.
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(100, [&] { return failure(path); });
  EXPECT_TRUE(run.ended) << "ended by signal " << run.signal;
  const QString tooLarge = run.result;
  EXPECT_EQ(tooLarge, "保存单元格设置失败：" + path + "：文件超过了系统允许的大小");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  f.close();

  // Causes the tests cannot bring about, from the error numbers the system gives for
  // them; a failure the error number does not tell is told from the folder.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.cfg"));
  const struct {
    int error;
    QString target, cause;
  } causes[] = {
      {EROFS, path, "文件夹“" + dir.path() + "”所在的磁盘是只读的"},
      {ENOSPC, path, "磁盘空间不足，请清理磁盘后重试"},
      {EDQUOT, path, "磁盘空间不足，请清理磁盘后重试"},
      {EACCES, dir.filePath("new.cfg"), "没有在文件夹“" + dir.path() + "”中写入的权限"},
      {EISDIR, dir.filePath("taken.cfg"), "已有同名的文件夹"},
      {0, dir.filePath("taken.cfg"), "已有同名的文件夹"},
      {0, dir.filePath("gone/x.cfg"), "文件夹“" + dir.filePath("gone") + "”不存在"},
      {EIO, path, "无法写入文件（系统错误 5）"},
  };
  for (const auto& c : causes) {
    SCOPED_TRACE(c.error);
    const QString cause = gridpanel_detail::WriteFailureCause(c.target, c.error);
    EXPECT_EQ(cause, c.cause);
    EXPECT_FALSE(HasLatinLetters(QString(cause).remove(QRegularExpression("“[^”]*”")))) << cause.toStdString();
  }
}

// A folder without the permission to write: file modes do not stop root, so a root
// run writes as an ordinary user for as long as the write lasts.
TEST(LayoutFile, AFolderWithoutPermissionSaysSo) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("locked");
  ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
  QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
  const bool root = ::geteuid() == 0;
  if (root) setfsuid(65534);
  QString message;
  try {
    WriteLayoutFile(SampleGrid(), folder + "/x.cfg");
  } catch (const std::runtime_error& e) {
    message = QString::fromUtf8(e.what());
  }
  if (root) setfsuid(0);
  EXPECT_EQ(message, "保存单元格设置失败：" + folder + "/x.cfg：没有在文件夹“" + folder + "”中写入的权限");
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A grid whose key is that of one of the file's own members ("ConfigName",
// "Version") is written as any other grid, and reads back whole: the file's members
// are texts and a grid is an object. Files so written before read the same way.
TEST(LayoutFile, GridNamedLikeTheFilesOwnMembersReadsItsFile) {
  for (const char* name : {"ConfigName", "Version", "configname", "KXGridPanelComponent1"}) {
    SCOPED_TRACE(name);
    GridModel g = SampleGrid();
    g.componentName = name;
    const std::string text = LayoutText(g);
    EXPECT_NE(text.find("\n  \"" + std::string(name) + "\": {\n"), std::string::npos);  // the format is unchanged
    GridModel read;
    read.componentName = name;
    ASSERT_TRUE(ReadLayoutText(text, read));
    EXPECT_EQ(LayoutText(read), text);  // cells, gaps, fill colours and background: what the version reads
    EXPECT_EQ(read.cells.At(0, 1).Gap, 3);
    GridModel other;
    other.componentName = "Other";
    EXPECT_FALSE(ReadLayoutText(text, other));
  }
  // The file's own texts are never taken for a grid of their name.
  for (const char* name : {"ConfigName", "Version"}) {
    GridModel read;
    read.componentName = name;
    EXPECT_FALSE(ReadLayoutText(LayoutText(SampleGrid()), read)) << name;
  }
}

}  // namespace

namespace {

// Every text at its width in control bytes (each written as \u00XX, six bytes), every
// number at its widest.
TCell WorstCell() {
  const QString control = QString(int(kStrBytes), QChar(0x01));
  TCell c;
  for (int* v : {&c.x, &c.y, &c.Gap, &c.Width, &c.Height, &c.ColMerge, &c.RowMerge, &c.DispType, &c.Align,
                 &c.FontSize, &c.FontStyle, &c.LineStyle, &c.TopLineStyle, &c.LeftLineStyle, &c.BottomLineStyle,
                 &c.RightLineStyle})
    *v = std::numeric_limits<int>::min();
  c.Color = c.FontColor = c.TextCellColor = 0xFFFFFFFF;
  c.str = control;
  c.FontName = control.left(int(kFontNameBytes));
  c.ComponentType = control.left(int(kComponentTypeBytes));
  c.ComponentName = control.left(int(kComponentNameBytes));
  c.DrawTop = c.DrawLeft = c.DrawBottom = c.DrawRight = c.Visible = false;
  return c;
}

GridModel WorstGrid(int rows, int cols, const TCell& cell) {
  GridModel g;
  g.componentName = QString(int(kComponentNameBytes), QChar(0x02));
  g.s.RowCount = rows;
  g.s.ColCount = cols;
  for (int* v : {&g.s.CellLineStyle, &g.s.ColWidth, &g.s.RowHeight, &g.s.TableWidth, &g.s.TableHeight, &g.s.Gap})
    *v = std::numeric_limits<int>::min();
  g.s.CellLineColor = g.s.EditFontFocusColor = g.s.EditFocusColor = 0xFFFFFFFF;
  g.s.BackImageFile = QString(int(kStrBytes), QChar(0x03));
  g.s.ColSizing = g.s.RowSizing = g.s.Border = g.s.ShowBackImage = g.s.RunEdit = false;
  g.NewCellArray();
  for (int r = 0; r < g.cells.Rows(); ++r)
    for (int c = 0; c < g.cells.Cols(); ++c) g.cells.At(r, c) = cell;  // the texts are shared, not copied
  return g;
}

// The writer holds texts to the widths the reader keeps, so what it writes reads back
// as written; and the fullest file it can write, every text escaped at its worst in
// the largest grid, is within the size the reader accepts. (Writing and reading that
// file, some 700 MB, is the benchmark's "save FOLDER worst" and "read FOLDER".)
TEST(LayoutFile, FullestFileTheWriterMakesIsOneTheReaderTakes) {
  TCell longer = WorstCell();
  longer.str = QString(300, QChar(0x01)) + "x";
  longer.FontName = QString(30, QChar('f'));
  longer.ComponentType = QString(300, QChar('t'));
  longer.ComponentName = QString(300, QChar('n'));
  GridModel g = WorstGrid(3, 3, longer);
  g.componentName = QString(300, QChar('g'));
  g.s.BackImageFile = QString(300, QChar('b'));
  GridModel read;
  read.componentName = g.componentName;
  ASSERT_TRUE(ReadLayoutText(LayoutText(g), read));
  const TCell& cell = read.cells.At(2, 3);
  EXPECT_EQ(cell.str, QString(int(kStrBytes), QChar(0x01)));
  EXPECT_EQ(cell.FontName, QString(int(kFontNameBytes), QChar('f')));
  EXPECT_EQ(cell.ComponentType, QString(int(kComponentTypeBytes), QChar('t')));
  EXPECT_EQ(cell.ComponentName, QString(int(kComponentNameBytes), QChar('n')));
  EXPECT_EQ(read.s.BackImageFile, QString(int(kStrBytes), QChar('b')));
  // Read again and written again, the file is the same: nothing more was cut.
  GridModel again;
  again.componentName = g.componentName;
  ASSERT_TRUE(ReadLayoutText(LayoutJson(read).toStdString(), again));
  EXPECT_EQ(LayoutJson(again), LayoutJson(read));

  // The fullest file from its pieces: the file without rows, and each row, which is
  // the first row's size plus the longer digits of its key. The same sum over 12 rows
  // (keys of one and two digits) is checked against the writer first.
  const auto size = [](int rows) { return LayoutJsonSize(WorstGrid(rows, kMaxGridCount, WorstCell())); };
  const auto digits = [](int n) { return qint64(QString::number(n).size()); };
  const auto keyDigits = [&](int rows) {
    qint64 extra = 0;
    for (int r = 0; r < rows; ++r) extra += digits(r) - 1;
    return extra;
  };
  const qint64 noRows = size(0), firstRow = size(1) - noRows;
  const auto fromPieces = [&](int rows) {
    return noRows + (digits(rows) - digits(0)) + rows * firstRow + keyDigits(rows);
  };
  ASSERT_EQ(size(12), fromPieces(12));
  const qint64 fullest = fromPieces(kMaxGridCount);
  EXPECT_LE(fullest, kMaxLayoutFileBytes);
  // The limit is that file's size with little room to spare, so nothing much larger
  // is parsed.
  EXPECT_GE(fullest, kMaxLayoutFileBytes - kMaxLayoutFileBytes / 100) << fullest;
}

}  // namespace

namespace {

// Strings are cut while they are read. Whatever stands after the kept head, the
// reader keeps what it would keep of the whole string, and refuses, at the same line
// and column, what the parser refuses in it.
TEST(LayoutFile, LongStringsAreCutAsTheyAreReadWithTheSameResult) {
  const std::string base = LayoutText(SampleGrid());
  const size_t strAt = base.find("\"str\": \"\"", base.find("\"col2\""));
  const auto withStr = [&](const std::string& raw) {
    std::string t = base;
    t.replace(strAt, 9, "\"str\": \"" + raw + "\"");
    return t;
  };
  const auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::string x(1535, 'x'), pair = "\\ud83d\\ude00";
  const std::string raws[] = {
      times("\\u0001", 300),                          // escapes beyond any width
      "a" + times(pair, 600),                         // four-byte characters as pairs
      x + pair + std::string(5000, 'y'),              // a pair across the cut
      x + "\\ud83d" + std::string(50, 'y'),           // a high half at the cut, then no low half
      std::string(3000, 'x') + "\\ude00",             // a low half alone after the cut
      std::string(3000, 'x') + "\\ud83d",             // a high half, then the string's end
      std::string(3000, 'x') + "\\q",                 // no such escape
      std::string(3000, 'x') + "\\u12g4",             // no hex digit
      std::string(3000, 'x') + "\xff",                // no UTF-8
      std::string(3000, 'x') + "\xe0\x80\x80",        // an overlong sequence
      std::string(3000, 'x') + "\x01",                // a control character unescaped
      std::string(3000, 'x') + "\\\"\\\\\\/\\b\\f\\n\\r\\t" + "中" + pair,  // every escape, fine
  };
  for (const std::string& raw : raws) {
    const std::string text = withStr(raw);
    std::string expectedError;
    QString expectedStr;
    try {
      const ordered_json j = ordered_json::parse(text);
      const std::string whole = j["KXGridPanelComponent1"]["row0"]["col2"][0]["str"].get<std::string>();
      expectedStr = QString::fromStdString(std::string(Utf8Head(whole, kStrBytes)));
    } catch (const nlohmann::json::parse_error& e) {
      try {
        common::ThrowJsonSyntaxError(text, e.byte, e);
      } catch (const common::JsonSyntaxError& s) {
        expectedError = s.Detail();
      }
    }
    GridModel read;
    try {
      ASSERT_TRUE(ReadLayoutText(text, read));
      EXPECT_TRUE(expectedError.empty()) << raw.substr(raw.size() - 20);
      EXPECT_EQ(read.cells.At(0, 2).str, expectedStr) << raw.substr(0, 20);
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(expectedError.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(expectedError), std::string::npos) << e.what() << " / " << expectedError;
    }
  }

  // Long keys that differ only after the cut stay apart: the row after two of them is
  // the third row from "row0".
  GridModel four = SampleGrid();
  four.s.RowCount = 4;
  four.NewCellArray();
  four.SetupGeometry(4, 3);
  four.cells.At(1, 1).str = "第二行";
  ordered_json j = ordered_json::parse(LayoutText(four));
  ordered_json& g = j["KXGridPanelComponent1"];
  ordered_json rows = ordered_json::object();
  for (auto& [k, v] : g.items())
    if (k.rfind("row", 0) == 0) rows[k] = v;
  for (const auto& [k, v] : rows.items()) g.erase(k);
  g["row0"] = rows["row0"];
  g[std::string(3000, 'k') + "1"] = rows["row0"];
  g[std::string(3000, 'k') + "2"] = rows["row0"];
  g["row1"] = rows["row1"];
  GridModel read;
  ASSERT_TRUE(ReadLayoutText(j.dump(), read));
  EXPECT_EQ(read.cells.At(3, 1).str, "第二行");

  // A number of thousands of digits is refused, not held.
  std::string digits = LayoutText(SampleGrid());
  digits.replace(digits.find("\"FGap\": ") + 8, 1, "5" + std::string(5000, '0'));
  EXPECT_THROW(ReadLayoutText(digits, read), std::runtime_error);
}

}  // namespace
