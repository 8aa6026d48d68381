// The spreadsheet reader against files written at test time: our own writer's .xlsx
// and .xls, and hand-made .xlsx packages with numbers, dates, booleans, rich and
// inline strings, gaps, broken and hostile content.
#include <gtest/gtest.h>
#include <quazip/quacrc32.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/export/spreadsheet_writer.h"
#include "core/import/excel_format.h"
#include "core/import/sheet_reader.h"
#include "import/xlsx_fixture.h"
#include "qt_text.h"

using namespace xlsxfixture;


namespace {

// Test inputs go into a temporary folder that QTemporaryDir removes when the fixture is destroyed.
class SheetFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // A failed open is recorded as a test failure, but the path is still returned so the read that
  // follows reports on it.
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

// Reads the first sheet with the given limits, fails the test with the reader's message if the
// read fails, and returns whatever rows came out.
SheetData ReadOk(const QString& path, const SheetLimits& limits = SheetLimits()) {
  SheetData out;
  QString error;
  EXPECT_TRUE(ReadFirstSheet(path, out, &error, limits)) << error.toStdString();
  return out;
}

// The rows a written table should read back as: padded to the last used column, up
// to the last used row.
std::vector<QStringList> Padded(std::vector<QStringList> rows) {
  // Both start at -1, so a table without any non-empty cell resizes to no rows at all.
  int lastRow = -1, lastCol = -1;
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].isEmpty()) {
        lastRow = int(r);
        lastCol = std::max(lastCol, c);
      }
  // Rows after the last non-empty one are dropped: in TextCellsReadBackAsWritten the header plus
  // five rows end with a blank one, so five rows are expected.
  rows.resize(size_t(lastRow + 1));
  // Each row is cut or padded to lastCol + 1 texts; there the fourth column is empty everywhere,
  // so lastCol is 2 and every expected row is three wide.
  for (auto& row : rows) {
    row = row.mid(0, lastCol + 1);
    while (row.size() < lastCol + 1) row << QString();
  }
  return rows;
}

// ---- our own writer's files ----

class OwnWriter : public SheetFiles, public ::testing::WithParamInterface<const char*> {};

// Texts a reader could turn into something else (leading zeros, a formula-like text, outer spaces,
// XML specials, a line break) must come back unchanged from both formats.
TEST_P(OwnWriter, TextCellsReadBackAsWritten) {
  const QStringList headers = {QStringLiteral("商品名称"), QString(), QStringLiteral("s_txt3"), QString()};
  const std::vector<QStringList> rows = {
      {QStringLiteral("螺丝 M3×8"), QStringLiteral("00123"), QStringLiteral("=SUM(A1:A2)"), QString()},
      {QString(), QString(), QString(), QString()},
      {QStringLiteral("  前后空格  "), QString(), QStringLiteral("a&b<c>\"d'"), QString()},
      {QStringLiteral("12.50"), QStringLiteral("行一\n行二"), QString(), QString()},
      {QString(), QString(), QString(), QString()},
  };
  // The parameter is the extension, and the extension picks the format the writer uses.
  const QString path = dir.filePath(QStringLiteral("out.") + GetParam());
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(path, QStringLiteral("商品"), headers, rows, &error)) << error.toStdString();

  std::vector<QStringList> all = {headers};
  all.insert(all.end(), rows.begin(), rows.end());
  EXPECT_EQ(ReadOk(path).rows, Padded(all));
}

// Runs each OwnWriter test once for .xlsx and once for .xls.
INSTANTIATE_TEST_SUITE_P(Formats, OwnWriter, ::testing::Values("xlsx", "xls"));

// An .xlsx renamed to .xls still reads as xlsx, so the reader must decide the format from the
// bytes.
TEST_F(SheetFiles, FormatFollowsContentNotExtension) {
  const QString x = dir.filePath(QStringLiteral("real.xlsx"));
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(x, QStringLiteral("S"), {QStringLiteral("名称")}, {{QStringLiteral("甲")}}, &error));
  const QString misnamed = dir.filePath(QStringLiteral("misnamed.xls"));
  ASSERT_TRUE(QFile::rename(x, misnamed));
  EXPECT_EQ(ReadOk(misnamed).rows, (std::vector<QStringList>{{QStringLiteral("名称")}, {QStringLiteral("甲")}}));
}

// ---- hand-made .xlsx: every kind of cell ----

// Cell formats by index: 0 general, 1 built-in date 14, 2 Chinese custom date,
// 3 time, 4 two decimals, 5 built-in date-time 22, 6 Chinese built-in date 31,
// 7 long date with escapes and locale, 8 elapsed hours, 9 undefined id 999.
QByteArray KindStyles() {
  // Style index i uses the i-th id of the list; format 166 is full of letters inside brackets and
  // escapes yet must count as a number, which style 4 checks.
  return StylesXml(
      "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"h:mm:ss AM/PM\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"#,##0.00_);[Red]\\(#,##0.00\\)\"/>"
      "<numFmt numFmtId=\"167\" formatCode=\"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy\"/>"
      "<numFmt numFmtId=\"168\" formatCode=\"[h]:mm\"/>",
      {0, 14, 164, 165, 166, 22, 31, 167, 168, 999});
}

struct CellCase {
  const char* what;
  QByteArray cell;  // the <c> element, without its position
  const char* expected;
};

TEST_F(SheetFiles, CellKindsReadAsText) {
  // Each case becomes one row: the cell under test in column A and an inline "end" in column B.
  // Worked numbers: serial 45306 is 2024-01-15, 0.75 of a day is 18:00:00, and 0.30000000000000004
  // shown to 15 significant digits is 0.3.
  const std::vector<CellCase> cases = {
      {"number 12.50", "<c><v>12.50</v></c>", "12.5"},
      {"two-decimal format keeps the value", "<c s=\"4\"><v>12.50</v></c>", "12.5"},
      {"integer", "<c t=\"n\"><v>1000</v></c>", "1000"},
      {"no exponent", "<c><v>1E+20</v></c>", "100000000000000000000"},
      {"small number", "<c><v>1.5E-7</v></c>", "0.00000015"},
      {"15 significant digits", "<c><v>0.30000000000000004</v></c>", "0.3"},
      {"negative zero", "<c><v>-0</v></c>", "0"},
      {"built-in date", "<c s=\"1\"><v>45306</v></c>", "2024-01-15"},
      {"Chinese custom date drops the time", "<c s=\"2\"><v>45306.75</v></c>", "2024-01-15"},
      {"date-time format", "<c s=\"5\"><v>45306.5</v></c>", "2024-01-15"},
      {"Chinese built-in date", "<c s=\"6\"><v>45306</v></c>", "2024-01-15"},
      {"long date with escapes", "<c s=\"7\"><v>45306</v></c>", "2024-01-15"},
      {"time of day", "<c s=\"3\"><v>0.75</v></c>", "18:00:00"},
      {"elapsed hours read as time", "<c s=\"8\"><v>0.5</v></c>", "12:00:00"},
      {"unknown format id is a number", "<c s=\"9\"><v>45306</v></c>", "45306"},
      {"style index past the table", "<c s=\"77\"><v>45306</v></c>", "45306"},
      {"date before the calendar stays a number", "<c s=\"1\"><v>-3</v></c>", "-3"},
      {"boolean true", "<c t=\"b\"><v>1</v></c>", "TRUE"},
      {"boolean false", "<c t=\"b\"><v>0</v></c>", "FALSE"},
      {"formula text result", "<c t=\"str\"><f>A1&amp;\"x\"</f><v>abx</v></c>", "abx"},
      {"error value", "<c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", "#DIV/0!"},
      {"ISO date cell", "<c t=\"d\"><v>2024-03-01T00:00:00</v></c>", "2024-03-01"},
      {"inline string with runs",
       "<c t=\"inlineStr\"><is><r><t>红</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 色 </t></r></is></c>",
       "红 色 "},
      {"shared rich string without its ruby text", "<c t=\"s\"><v>0</v></c>", "东京 都"},
      {"shared string with an escaped character", "<c t=\"s\"><v>1</v></c>", "a\rb_x"},
      {"plain shared string", "<c t=\"s\" s=\"1\"><v>2</v></c>", "45306"},
      {"empty value", "<c s=\"1\"/>", ""},
  };
  QByteArray data;
  for (size_t i = 0; i < cases.size(); ++i) {
    QByteArray cell = cases[i].cell;
    // Inserting at offset 2 puts the position right after "<c", before any other attribute or the
    // "/>" of an empty cell; case i lands in row i + 1.
    cell.insert(2, " r=\"A" + QByteArray::number(qulonglong(i + 1)) + "\"");
    data += "<row r=\"" + QByteArray::number(qulonglong(i + 1)) + "\">" + cell +
            "<c r=\"B" + QByteArray::number(qulonglong(i + 1)) + "\" t=\"inlineStr\"><is><t>end</t></is></c></row>";
  }
  Book book;
  book.sheet = SheetXml(data);
  book.styles = KindStyles();
  // Three strings: a rich one whose phonetic run must not show, one with a _x000D_ escape followed
  // by a "_x" that is no escape, and digits that stay text even under the date style of their
  // cell.
  book.sharedStrings = SharedStringsXml(
      "<si><r><t>东京</t></r><r><rPr><sz val=\"11\"/></rPr><t xml:space=\"preserve\"> 都</t></r>"
      "<rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t>a_x000D_b_x</t></si>"
      "<si><t>45306</t></si>");
  const SheetData sheet = ReadOk(Put(QStringLiteral("kinds.xlsx"), BookZip(book)));
  ASSERT_EQ(sheet.rows.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(sheet.rows[i].size(), 2) << cases[i].what;
    EXPECT_EQ(sheet.rows[i][0], QString::fromUtf8(cases[i].expected)) << cases[i].what;
  }
}

TEST_F(SheetFiles, Date1904System) {
  Book book;
  book.date1904 = true;
  book.styles = KindStyles();
  // In the 1904 system serial 0 is the first day, and 43844 is 1462 below the 45306 that names the
  // same day in the 1900 system.
  book.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>43844</v></c></row>");
  EXPECT_EQ(ReadOk(Put(QStringLiteral("d1904.xlsx"), BookZip(book))).rows,
            (std::vector<QStringList>{{QStringLiteral("1904-01-01"), QStringLiteral("2024-01-15")}}));
}

TEST_F(SheetFiles, GapsGiveEmptyTextsAndRowsArePadded) {
  Book book;
  // Row 2 is missing, C1 skips B1, the cells of row 3 and the row after it carry no
  // position (they follow the one before), and a trailing blank cell widens nothing.
  book.sheet = SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"C1\"><v>3</v></c></row>"
      "<row r=\"3\"><c r=\"B3\"><v>1</v></c><c><v>2</v></c></row>"
      "<row><c t=\"inlineStr\"><is><t>d</t></is></c><c r=\"F4\" s=\"0\"/></row>");
  // Row 1 is three wide from C1; row 2 is missing and reads empty; the unpositioned cell after B3
  // goes to C3; the row without a number follows as row 4 with its cell in A4, and the blank F4
  // does not widen it.
  const std::vector<QStringList> expected = {
      {"a", "", "3"},
      {"", "", ""},
      {"", "1", "2"},
      {"d", "", ""},
  };
  EXPECT_EQ(ReadOk(Put(QStringLiteral("gaps.xlsx"), BookZip(book))).rows, expected);
}

TEST_F(SheetFiles, EmptyWorksheetGivesNoRows) {
  // A default Book's package reads without error and yields no rows.
  EXPECT_TRUE(ReadOk(Put(QStringLiteral("empty.xlsx"), BookZip(Book()))).rows.empty());
}

TEST_F(SheetFiles, FirstWorksheetIsFoundThroughTheRelationships) {
  const QByteArray ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The first tab is a chart sheet; the first worksheet is the second tab, stored
  // under another name, with an absolute target in other letter case; the workbook
  // itself is not where writers usually put it.
  const Entries entries = {
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"r1\" Type=\"" + ns + "/officeDocument\" Target=\"/book/main.xml\"/></Relationships>"},
      {"book/main.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:x=\"" + ns + "\"><sheets>"
       "<sheet name=\"Chart\" sheetId=\"3\" x:id=\"c\"/><sheet name=\"Data\" sheetId=\"1\" x:id=\"w2\"/>"
       "<sheet name=\"Other\" sheetId=\"2\" x:id=\"w1\"/></sheets></workbook>"},
      {"book/_rels/main.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"w1\" Type=\"" + ns + "/worksheet\" Target=\"sheets/one.xml\"/>"
       "<Relationship Id=\"c\" Type=\"" + ns + "/chartsheet\" Target=\"sheets/chart.xml\"/>"
       "<Relationship Id=\"w2\" Type=\"" + ns + "/worksheet\" Target=\"/BOOK/Sheets/../sheets/TWO.XML\"/>"
       "</Relationships>"},
      {"book/sheets/chart.xml", SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
      {"book/sheets/one.xml", SheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")},
      {"book/sheets/two.xml", SheetXml("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>")},
  };
  // "3" comes from two.xml; "2" would mean the first worksheet relationship was taken, "1" the
  // chart sheet.
  EXPECT_EQ(ReadOk(Put(QStringLiteral("order.xlsx"), Zip(entries))).rows, (std::vector<QStringList>{{"3"}}));
}

// ---- files that cannot be read ----

QByteArray ValidBook() {
  // One shared string of 400 x's, referenced by A1, so the shared strings entry holds compressed
  // bytes to damage.
  Book book;
  book.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
  book.sharedStrings = SharedStringsXml(QByteArray("<si><t>") + QByteArray(400, 'x') + "</t></si>");
  return BookZip(book);
}

QByteArray WithSheet(const QByteArray& sheetXml) {
  Book book;
  book.sheet = sheetXml;
  return BookZip(book);
}

QByteArray OverlongDirectoryName() {
  QByteArray bytes = QByteArray::fromHex(
      "d0cf11e0a1b11ae1000001010000000100000000000000003e000300feff0900060000000000000000000000");
  // Zero-filling to 1024 bytes makes the offsets set on the next line exist.
  bytes.resize(1024, '\0');
  bytes[0x240] = bytes[0x241] = '\xff';  // the first directory entry's name length
  return bytes;
}

struct BadCase {
  const char* what;
  QByteArray bytes;
  const char* message;  // part of the error text
};

TEST_F(SheetFiles, UnreadableFilesGiveAnErrorNotACrash) {
  const QByteArray valid = ValidBook();
  QByteArray flipped = valid;
  {
    // Inside the compressed shared strings (after the local header, its name and its
    // extra field): inflate fails or the CRC does not match.
    const qsizetype header = flipped.indexOf("xl/sharedStrings.xml") - 30;
    // ZIP stores its 16-bit fields little-endian.
    auto u16 = [&](qsizetype at) { return int(uchar(flipped[at])) | int(uchar(flipped[at + 1])) << 8; };
    // Offsets 26 and 28 of the local header hold the lengths of the name and the extra field, so
    // the data starts after both.
    const qsizetype data = header + 30 + u16(header + 26) + u16(header + 28);
    // XOR with the nonzero 0x5A changes every byte from the third to the tenth of the compressed
    // data.
    for (qsizetype i = data + 2; i < data + 10; ++i) flipped[i] = char(flipped[i] ^ 0x5A);
  }

  Book noSheets;
  Entries noSheetEntries = BookEntries(noSheets);
  // The second entry's content becomes a workbook that lists no sheets.
  noSheetEntries[1].second = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";

  // Each entity is ten of the one before (a 10 characters, b 100, c 1000, d 10000, e 100000), so
  // four &e; would expand to 400000 characters.
  const QByteArray bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;&e;&e;&e;</t></is></c></row>"
      "</sheetData></worksheet>";

  // XFE is one column past XFD, column 16384, and 1048577 one row past 1048576. XFD1048576 lies
  // within both limits, but padding to it would make 16384 × 1048576 cells, so the cell limit
  // refuses it. The encoding case keeps the sheet text after its first line and puts a declaration
  // naming an unknown encoding in front.
  const std::vector<BadCase> cases = {
      {"text file named .xlsx", "名称,数量\n螺丝,3\n", "不是Excel文件"},
      {"empty file", "", "不是Excel文件"},
      {"truncated zip", valid.left(valid.size() / 2), "已损坏"},
      {"damaged compressed data", flipped, "已损坏"},
      {"zip without a workbook", Zip({{"readme.txt", "hello"}}), kNoWorksheetMessage},
      {"workbook without sheets", Zip(noSheetEntries), kNoWorksheetMessage},
      {"malformed sheet XML", WithSheet("<worksheet><sheetData><row><c><v>1</v></row>"), "已损坏"},
      {"truncated sheet XML", WithSheet(SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").chopped(20)),
       "已损坏"},
      {"shared string that does not exist", WithSheet(SheetXml("<row><c t=\"s\"><v>0</v></c></row>")), "共享字符串"},
      {"column beyond XFD", WithSheet(SheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")), "16384 列"},
      {"column reference of many letters",
       WithSheet(SheetXml("<row r=\"1\"><c r=\"ZZZZZZZZZZZZZZZZ1\"><v>1</v></c></row>")), "16384 列"},
      {"row beyond the last", WithSheet(SheetXml("<row r=\"1048577\"><c><v>1</v></c></row>")), "1048576 行"},
      {"cell row beyond the last", WithSheet(SheetXml("<row><c r=\"A99999999999999999999\"><v>1</v></c></row>")),
       "1048576 行"},
      {"cell reference that is no reference", WithSheet(SheetXml("<row><c r=\"1A\"><v>1</v></c></row>")), "无效"},
      {"last cell of the largest sheet", WithSheet(SheetXml("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")),
       "个单元格"},
      {"entity expansion", WithSheet(bomb), "实体"},
      {"entity never declared", WithSheet(SheetXml("<row><c t=\"inlineStr\"><is><t>&x;</t></is></c></row>")),
       "不是格式正确的XML"},
      {"encoding the parser does not know",
       WithSheet("<?xml version=\"1.0\" encoding=\"no-such-code\"?>" + SheetXml({}).mid(SheetXml({}).indexOf('\n') + 1)), "已损坏"},
      {"compound file that is no workbook",
       QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(1024, '\x07'), "已损坏"},
      // FreeXL takes the name length of a directory entry on trust and reads 64 KB
      // from a 64-byte buffer: contained in the parsing process, reported as damage.
      {"compound file with an overlong directory name", OverlongDirectoryName(), "已损坏"},
  };
  // The text reaches the user as is: Chinese, whatever the parser or a library said.
  const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} +[A-Za-z]{2,}"));
  for (const BadCase& c : cases) {
    SheetData out;
    // A stale row shows whether a failed read empties the rows.
    out.rows.push_back({"stale"});
    QString error;
    const QString path = Put(QStringLiteral("bad.xlsx"), c.bytes);
    EXPECT_FALSE(ReadFirstSheet(path, out, &error)) << c.what;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
    // Two words of two or more Latin letters separated by spaces mark untranslated text; a single
    // name such as sheet1.xml does not match.
    EXPECT_FALSE(error.contains(english)) << c.what << ": " << error.toStdString();
    EXPECT_TRUE(out.rows.empty()) << c.what;
  }
}

TEST_F(SheetFiles, MissingFileIsNamed) {
  SheetData out;
  QString error;
  const QString path = dir.filePath(QStringLiteral("无此文件.xlsx"));
  EXPECT_FALSE(ReadFirstSheet(path, out, &error));
  // The message is a fixed prefix followed by the path exactly as passed.
  EXPECT_EQ(error, QStringLiteral("文件不存在：") + path);
  EXPECT_FALSE(ReadFirstSheet(dir.path(), out, &error));  // a folder is no file either
  // Without an error pointer the reader must still fail, with nowhere to write the message.
  EXPECT_FALSE(ReadFirstSheet(path, out));                 // no error text wanted
}

// ---- limits ----

struct LimitCase {
  const char* what;
  SheetLimits limits;
  const char* message;  // empty: the file is within the limits
};

TEST_F(SheetFiles, LimitsRefuseWhatExceedsThem) {
  Book book;
  // 3 rows x 3 columns after padding, two shared strings of 5 and 6 characters, and
  // 30 KB of blanks in the sheet entry.
  book.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + QByteArray(30000, ' ') +
                        "<row r=\"3\"><c r=\"C3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>12.5</v></c></row>");
  book.sharedStrings = SharedStringsXml("<si><t>abcde</t></si><si><t>fghijk</t></si>");
  const QString path = Put(QStringLiteral("limits.xlsx"), BookZip(book));

  auto with = [](auto set) {
    // Starts from the default limits and changes just what the case sets, so each failing case
    // exceeds a single limit.
    SheetLimits l;
    set(l);
    return l;
  };
  const std::vector<LimitCase> cases = {
      {"all at their exact need",
       with([](SheetLimits& l) {
         l.maxEntryBytes = 31000;
         l.maxRows = 3;
         l.maxColumns = 3;
         l.maxCells = 9;
         l.maxSharedStrings = 2;
         l.maxTextChars = 15;  // 11 shared + "12.5"
       }),
       ""},
      {"entry larger than allowed", with([](SheetLimits& l) { l.maxEntryBytes = 20000; }), "sheet1.xml"},
      {"one row too many", with([](SheetLimits& l) { l.maxRows = 2; }), "2 行"},
      {"one column too many", with([](SheetLimits& l) { l.maxColumns = 2; }), "2 列"},
      {"padded grid too large", with([](SheetLimits& l) { l.maxCells = 8; }), "8 个单元格"},
      {"too many shared strings", with([](SheetLimits& l) { l.maxSharedStrings = 1; }), "共享字符串超过 1 个"},
      {"too much text", with([](SheetLimits& l) { l.maxTextChars = 14; }), "14 个字符"},
  };
  for (const LimitCase& c : cases) {
    SheetData out;
    QString error;
    const bool ok = ReadFirstSheet(path, out, &error, c.limits);
    if (!*c.message) {
      EXPECT_TRUE(ok) << c.what << ": " << error.toStdString();
      EXPECT_EQ(out.rows, (std::vector<QStringList>{{"abcde", "", ""}, {"", "", ""}, {"", "12.5", "fghijk"}}));
    } else {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
    }
  }
}

// An entry whose directory claims fewer bytes than it holds is cut at the claim: the
// truncated XML and the failed CRC are reported, nothing beyond the claim is read.
TEST_F(SheetFiles, EntryHoldingMoreThanItDeclares) {
  // 100000 blanks make the real entry far longer than the 60 bytes its header will claim.
  const QByteArray sheet = SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + QByteArray(100000, ' '));
  // qCompress puts a 4-byte length and a 2-byte zlib header in front and a 4-byte Adler-32
  // checksum behind, so cutting 6 and 10 bytes leaves the deflate stream.
  QByteArray deflated = qCompress(sheet, 9);
  deflated = deflated.mid(6, deflated.size() - 10);  // raw deflate: no size, header or checksum
  // The CRC of the whole sheet, which cannot match the first 60 bytes the reader stops at.
  const quint32 crc = QuaCrc32().calculate(sheet);

  QByteArray bytes;
  {
    QBuffer buf(&bytes);
    QuaZip zip(&buf);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : BookEntries(Book())) {
      QuaZipFile f(&zip);
      if (name.endsWith(QLatin1String("sheet1.xml"))) {
        QuaZipNewInfo info(name);
        info.uncompressedSize = 60;  // a lie
        // Raw mode writes the deflated bytes as they are, with the given CRC and the false size.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, 9, true));
        f.write(deflated);
      } else {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        f.write(data);
      }
      f.close();
    }
    zip.close();
  }
  SheetData out;
  QString error;
  EXPECT_FALSE(ReadFirstSheet(Put(QStringLiteral("lying.xlsx"), bytes), out, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("已损坏"))) << error.toStdString();
}

TEST(SheetReaderDevice, ReadsFromMemory) {
  Book book;
  book.sheet = SheetXml("<row r=\"2\"><c r=\"B2\"><v>7</v></c></row>");
  QByteArray bytes = BookZip(book);
  QBuffer buf(&bytes);
  ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
  SheetData out;
  QString error;
  // The xlsx reader takes any open QIODevice; B2 alone reads as two rows of two with empty
  // padding.
  ASSERT_TRUE(ReadFirstSheetXlsx(&buf, out, &error, SheetLimits())) << error.toStdString();
  EXPECT_EQ(out.rows, (std::vector<QStringList>{{"", ""}, {"", "7"}}));
}

// ---- number formats and serial dates ----

TEST(ExcelFormat, FormatCodeKinds) {
  using excelfmt::NumberKind;
  // Letters count only outside quotes, backslash escapes, the character after "_" and brackets
  // other than elapsed times like [h] and [mm]; an unclosed quote or bracket swallows the rest, so
  // those codes are numbers.
  const std::vector<std::pair<const char*, NumberKind>> cases = {
      {"General", NumberKind::Number},
      {"0.00", NumberKind::Number},
      {"0.00E+00", NumberKind::Number},
      {"#,##0 \"day\";[Red]-#,##0", NumberKind::Number},
      {"@", NumberKind::Number},
      {"yyyy-mm-dd;@", NumberKind::Date},
      {"d-mmm", NumberKind::Date},
      {"mmm", NumberKind::Date},
      {"yyyy\"年\"m\"月\"", NumberKind::Date},
      {"[$-804]aaaa yyyy/m/d", NumberKind::Date},
      {"m/d/yy h:mm", NumberKind::Date},
      {"h:mm", NumberKind::Time},
      {"mm:ss", NumberKind::Time},
      {"h:mm AM/PM", NumberKind::Time},
      {"[h]:mm", NumberKind::Time},
      {"[mm]", NumberKind::Time},
      {"\"ymd\"0", NumberKind::Number},
      {"\\d0", NumberKind::Number},
      {"0_m", NumberKind::Number},
      {"[Color10]0", NumberKind::Number},
      {"\"unclosed", NumberKind::Number},
      {"[unclosed d", NumberKind::Number},
  };
  for (const auto& [code, kind] : cases)
    EXPECT_EQ(excelfmt::ClassifyFormatCode(QString::fromUtf8(code)), kind) << code;
}

TEST(ExcelFormat, SerialDates) {
  // 1 is 1900-01-01 and 61 is 1900-03-01 because 60 is a day that never was; 2958465 is 9999-12-31
  // and one more is out of range; below 1 in the 1900 system is no date; in 1904, 2957003 is
  // 2958465 less 1462. 45306.999999 is 86399.91 seconds into the day, which rounds to 86400 and so
  // to the next day.
  const std::vector<std::tuple<double, bool, const char*>> cases = {
      {1, false, "1900-01-01"},
      {59, false, "1900-02-28"},
      {60, false, "1900-02-29"},  // the day Excel invents
      {61, false, "1900-03-01"},
      {45306.999999, false, "2024-01-16"},  // rounds to the next day's first second
      {2958465.5, false, "9999-12-31"},
      {2958466, false, ""},
      {0.5, false, ""},
      {-1, false, ""},
      {std::nan(""), false, ""},
      {0, true, "1904-01-01"},
      {2957003, true, "9999-12-31"},
      {2957004, true, ""},
      {-1, true, ""},
  };
  for (const auto& [serial, d1904, expected] : cases)
    EXPECT_EQ(excelfmt::SerialToDate(serial, d1904), QString::fromLatin1(expected)) << serial << " " << d1904;
  EXPECT_EQ(excelfmt::SerialToTime(45306.5), QStringLiteral("12:00:00"));
  // 86399.9999 seconds round to a full day, and time of day keeps no day, so it wraps to midnight.
  EXPECT_EQ(excelfmt::SerialToTime(0.999999999), QStringLiteral("00:00:00"));
  // 3661 seconds are 1 hour, 1 minute and 1 second.
  EXPECT_EQ(excelfmt::SerialToTime(1.0 / 86400 * 3661), QStringLiteral("01:01:01"));
  EXPECT_EQ(excelfmt::SerialToTime(-0.5), QString());
}

TEST(ExcelFormat, OoxmlEscapes) {
  // _x000D_ and _x000a_ decode to a carriage return and a line feed, with hex digits of either
  // case.
  EXPECT_EQ(excelfmt::DecodeOoxmlEscapes(QStringLiteral("a_x000D__x000a_b")), QStringLiteral("a\r\nb"));
  // _x005F_ is the escaped underscore itself, so the x0041_ after it stays literal text instead of
  // decoding.
  EXPECT_EQ(excelfmt::DecodeOoxmlEscapes(QStringLiteral("_x005F_x0041_")), QStringLiteral("_x0041_"));
  // Only _x, four hex digits and _ decode: "+12a" is not hex, "12" has two digits and the final
  // "_x" is cut short.
  EXPECT_EQ(excelfmt::DecodeOoxmlEscapes(QStringLiteral("_x+12a_ _x12_ _x")), QStringLiteral("_x+12a_ _x12_ _x"));
}

}  // namespace
