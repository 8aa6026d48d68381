// The spreadsheet writers, read back by independent readers: .xlsx through QuaZip and
// its XML, .xls (our own BIFF8 + compound file writer) through FreeXL.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/export/biff8_format.h"
#include "core/export/biff8_writer.h"
#include "core/export/spreadsheet_writer.h"
#include "core/import/sheet_reader.h"
#include "export/readers.h"

namespace {

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PutFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Texts a spreadsheet program would turn into numbers, dates, formulas or trim, next
// to Chinese, symbols outside the BMP, XML specials and control characters.
const QStringList kHeaders = {QStringLiteral("编号"), QStringLiteral("名称"), QString(), QStringLiteral("备注")};
const std::vector<QStringList> kRows = {
    {QStringLiteral("00123"), QStringLiteral("螺丝 M3×8"), QStringLiteral("x"), QString()},
    {QStringLiteral("1e5"), QStringLiteral("=SUM(A1:A2)"), QString(), QStringLiteral("2024-01-02")},
    {QStringLiteral("  前后空格  "), QStringLiteral("a&b<c>\"d'"), QStringLiteral("0.10"), QStringLiteral("行一\n行二\t制表")},
    {QString(), QString(), QString(), QString()},
    {QStringLiteral("😀表情"), QStringLiteral("控制\x01字符"), QStringLiteral("-0"), QStringLiteral("TRUE")},
    {QStringLiteral("Ünïcödé Latin-1 é"), QStringLiteral("00123"), QStringLiteral("12%"), QStringLiteral("3/4")},
};

class RoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  QTemporaryDir dir;
  QString path(const QString& base = QStringLiteral("out")) const {
    return dir.filePath(base + QString::fromLatin1(GetParam()));
  }
};

TEST_P(RoundTrip, EveryCellComesBackAsTheSameText) {
  const QString file = path();
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("出库单/统计"), kHeaders, kRows, &error)) << error.toStdString();
  const auto sheet = readback::Read(file);
  ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
  EXPECT_EQ(sheet.name, QStringLiteral("出库单_统计"));
  EXPECT_EQ(sheet.nonText, 0);
  EXPECT_TRUE(readback::SameCells(sheet.cells, readback::Expected(kHeaders, kRows)));
  EXPECT_EQ(sheet.columns, 4);
  // Written under a private temporary name, the file still gets the permissions any
  // file made here gets.
  PutFile(path(QStringLiteral("plain")), "x");
  EXPECT_EQ(QFileInfo(file).permissions(), QFileInfo(path(QStringLiteral("plain"))).permissions());
}

TEST_P(RoundTrip, NoRowsWritesTheHeaderRowAlone) {
  const QString file = path();
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("空表"), kHeaders, {}, &error)) << error.toStdString();
  const auto sheet = readback::Read(file);
  ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
  EXPECT_EQ(sheet.rows, 1);
  EXPECT_TRUE(readback::SameCells(sheet.cells, readback::Expected(kHeaders, {})));
}

TEST_P(RoundTrip, RefusedDataOrPathLeavesTheOldFileAsItWas) {
  const QString file = path();
  PutFile(file, "old content");
  QString error;
  const QString tooLong(32768, QChar(u'长'));
  EXPECT_FALSE(WriteSpreadsheet(file, QStringLiteral("s"), {QStringLiteral("a"), QStringLiteral("b")},
                                {{QStringLiteral("x"), tooLong}}, &error));
  EXPECT_EQ(error, QStringLiteral("第2行第2列的文字超过32767个字符，电子表格无法保存"));
  EXPECT_EQ(FileBytes(file), QByteArray("old content"));

  // The longest text a cell can hold still goes through. (FreeXL 1.0.6 misreads a
  // string that runs over more than two BIFF records, so the .xls side of this is
  // checked on the record level in Biff8.StringsRunningOverManyRecords.)
  const QString longest(32767, QChar(u'长'));
  ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("s"), {longest}, {}, &error)) << error.toStdString();
  if (QString::fromLatin1(GetParam()) == QLatin1String(".xlsx")) {
    const auto sheet = readback::Read(file);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_TRUE(readback::SameCells(sheet.cells, {{{0, 0}, longest}}));
  }

  error.clear();
  const QString missing = dir.filePath(QStringLiteral("no/such/folder/x") + QString::fromLatin1(GetParam()));
  EXPECT_FALSE(WriteSpreadsheet(missing, QStringLiteral("s"), kHeaders, kRows, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(missing));
  // No temporary file is left behind either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

// Texts a format cannot hold as they are, or that look like the format's own escapes:
// each must come back exactly, through our reader and (for .xlsx) an independent one.
TEST_P(RoundTrip, TextsTheFormatMustSpellComeBackExactly) {
  const QString nul(QChar(u'\0'));
  const QStringList texts = {
      QStringLiteral("lit_x0041_"),
      QStringLiteral("_x005F_"),
      QStringLiteral("_x005f_x0041_"),
      QStringLiteral("___x0041___"),
      QStringLiteral("_x00zz_ _x0041 x0041_"),
      nul,
      QStringLiteral("a") + nul + QStringLiteral("b") + nul,
      QStringLiteral("\x01\x02\x08\x0b\x0c\r\x0e\x1f\x7f|\r\n|\t"),
      QStringLiteral("\uFFFE\uFFFF"),
      QStringLiteral("\uFEFF前"),
      QStringLiteral("😀_x0041_😀"),
      QString(32767, QChar(u'长')),
      QString(32700, QChar(u'a')) + QStringLiteral("_x0041_") + nul,
  };
  std::vector<QStringList> rows;
  for (const auto& t : texts) rows.push_back({t, QStringLiteral("x")});
  const QString file = path();
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("s"), {QStringLiteral("_x0042_"), nul}, rows, &error))
      << error.toStdString();

  SheetData ours;
  ASSERT_TRUE(ReadFirstSheet(file, ours, &error)) << error.toStdString();
  ASSERT_EQ(ours.rows.size(), texts.size() + 1);
  EXPECT_EQ(ours.rows[0][0], QStringLiteral("_x0042_"));
  EXPECT_EQ(ours.rows[0][1], nul);
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString& got = ours.rows[size_t(i) + 1][0];
    EXPECT_TRUE(got == texts[i]) << i << ": " << got.left(40).toStdString() << " (" << got.size() << " chars)";
  }
  if (QString::fromLatin1(GetParam()) == QLatin1String(".xlsx")) {
    const auto sheet = readback::Read(file);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_TRUE(readback::SameCells(sheet.cells, readback::Expected({QStringLiteral("_x0042_"), nul}, rows)));
  }
}

// Escaped, a full-length text outgrows what an .xlsx cell takes: refused with the
// cell named and no file, never cut; .xls holds any UTF-16 unit and takes it.
TEST_P(RoundTrip, AFullLengthTextThatMustBeEscaped) {
  const QString text = QString(32766, QChar(u'长')) + QChar(u'\0');
  const QString file = path();
  QString error;
  const bool xlsx = QString::fromLatin1(GetParam()) == QLatin1String(".xlsx");
  ASSERT_EQ(WriteSpreadsheet(file, QStringLiteral("s"), {QStringLiteral("h")}, {{QStringLiteral("a")}, {text}}, &error),
            !xlsx)
      << error.toStdString();
  if (xlsx) {
    EXPECT_EQ(error, QStringLiteral("第3行第1列的文字含有 .xlsx 文件须转写的字符，转写后超过32767个字符，请改存为 .xls 文件"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    return;
  }
  SheetData ours;
  ASSERT_TRUE(ReadFirstSheet(file, ours, &error)) << error.toStdString();
  ASSERT_EQ(ours.rows.size(), 3u);
  EXPECT_TRUE(ours.rows[2][0] == text);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(".xlsx", ".xls", ".XLS"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(SheetName, IllegalNamesAreMadeLegal) {
  struct Case {
    QString in, out;
  } cases[] = {
      {QStringLiteral("商品列表"), QStringLiteral("商品列表")},
      {QStringLiteral("a:b\\c/d?e*f[g]h"), QStringLiteral("a_b_c_d_e_f_g_h")},
      {QStringLiteral("''引号'"), QStringLiteral("引号")},
      {QStringLiteral("中'间"), QStringLiteral("中'间")},
      {QString(), QStringLiteral("Sheet1")},
      {QStringLiteral("'''"), QStringLiteral("Sheet1")},
      {QStringLiteral("History"), QStringLiteral("History1")},
      {QStringLiteral("history"), QStringLiteral("history1")},
      {QStringLiteral("Historys"), QStringLiteral("Historys")},
      {QStringLiteral("tab\there"), QStringLiteral("tab_here")},
      {QString(40, QChar(u'表')), QString(31, QChar(u'表'))},
      // Cutting at 31 must not end on an apostrophe or split a surrogate pair.
      {QString(30, QChar(u'a')) + QStringLiteral("'bc"), QString(30, QChar(u'a'))},
      {QString(30, QChar(u'a')) + QStringLiteral("😀"), QString(30, QChar(u'a'))},
  };
  for (const auto& c : cases) EXPECT_EQ(LegalSheetName(c.in), c.out) << c.in.toStdString();
}

// Record lengths of a workbook stream, by type.
std::multimap<uint16_t, int> Records(const QByteArray& s) {
  std::multimap<uint16_t, int> out;
  for (qsizetype at = 0; at + 4 <= s.size();) {
    const uint16_t type = uint8_t(s[at]) | uint8_t(s[at + 1]) << 8;
    const int len = uint8_t(s[at + 2]) | uint8_t(s[at + 3]) << 8;
    if (type == 0 && len == 0) break;  // padding
    out.emplace(type, len);
    at += 4 + len;
  }
  return out;
}

TEST(Biff8, SharedStringsBeyondOneRecordGoOnInContinueRecords) {
  // Strings of every length around the record boundary, one- and two-byte ones mixed,
  // so string headers and characters land on both sides of record breaks.
  QStringList headers = {QStringLiteral("文本"), QStringLiteral("text")};
  std::vector<QStringList> rows;
  for (int i = 0; i < 1500; ++i) {
    const QString latin = QString(i % 97 + 1, QChar(u'a' + i % 26)) + QString::number(i);
    const QString chinese = QString(i % 53 + 1, QChar(u'货')) + QString::number(i);
    rows.push_back({chinese, latin});
  }
  // Long ones that need a CONTINUE record of their own (FreeXL reads up to two).
  rows.push_back({QString(4000, QChar(u'长')), QString(8000, QChar(u'z'))});
  rows.push_back({QStringLiteral("é") + QString(8000, QChar(u'e')), QStringLiteral("末")});

  const QByteArray stream = biff8::BuildWorkbookStream(QStringLiteral("大表"), headers, rows);
  const auto records = Records(stream);
  EXPECT_GE(records.count(0x003C), 10u);  // CONTINUE
  for (const auto& [type, len] : records) EXPECT_LE(len, biff8::kMaxRecordData) << type;

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("big.xls"));
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("大表"), headers, rows, &error)) << error.toStdString();
  const auto sheet = readback::ReadXls(file);
  ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
  EXPECT_EQ(sheet.nonText, 0);
  EXPECT_TRUE(readback::SameCells(sheet.cells, readback::Expected(headers, rows)));
}

// The strings of the SST and its CONTINUE records, read back by the format's rules:
// a string's header (length, flags) then characters, which may go on in the next
// CONTINUE record after a fresh flags byte.
std::vector<QString> DecodeSst(const QByteArray& stream) {
  std::vector<QByteArray> parts;  // SST body, then each CONTINUE body
  for (qsizetype at = 0; at + 4 <= stream.size();) {
    const uint16_t type = uint8_t(stream[at]) | uint8_t(stream[at + 1]) << 8;
    const int len = uint8_t(stream[at + 2]) | uint8_t(stream[at + 3]) << 8;
    if (type == 0x00FC || (type == 0x003C && !parts.empty())) parts.push_back(stream.mid(at + 4, len));
    else if (!parts.empty()) break;
    at += 4 + len;
  }
  std::vector<QString> out;
  if (parts.empty()) return out;
  size_t part = 0;
  qsizetype pos = 8;
  auto byte = [&]() -> int {
    if (pos >= parts[part].size()) return -1;
    return uint8_t(parts[part][pos++]);
  };
  const QByteArray& head = parts[0];
  const uint32_t unique = uint8_t(head[4]) | uint8_t(head[5]) << 8 | uint8_t(head[6]) << 16 | uint32_t(uint8_t(head[7])) << 24;
  for (uint32_t i = 0; i < unique; ++i) {
    if (pos >= parts[part].size()) {
      ++part;
      pos = 0;
    }
    const int lo = byte(), hi = byte(), flags = byte();
    if (lo < 0 || hi < 0 || flags < 0) return {};  // a header split across records
    int n = lo | hi << 8;
    bool wide = flags & 1;
    QString s;
    while (n > 0) {
      if (pos >= parts[part].size()) {
        if (++part >= parts.size()) return {};
        pos = 0;
        wide = byte() & 1;
        continue;
      }
      if (wide) {
        if (pos + 2 > parts[part].size()) return {};  // a character split across records
        s += QChar(char16_t(byte() | byte() << 8));
      } else {
        s += QChar(char16_t(byte()));
      }
      --n;
    }
    out.push_back(s);
  }
  return out;
}

TEST(Biff8, StringsRunningOverManyRecords) {
  const QStringList headers = {QString(32767, QChar(u'长')), QString(32767, QChar(u'z')),
                               QStringLiteral("é") + QString(20000, QChar(u'混')), QStringLiteral("短")};
  const QByteArray stream = biff8::BuildWorkbookStream(QStringLiteral("s"), headers, {});
  const auto strings = DecodeSst(stream);
  ASSERT_EQ(strings.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(strings[size_t(i)] == headers[i]) << i << ": " << strings[size_t(i)].size();
  EXPECT_GE(Records(stream).count(0x003C), 15u);
}

TEST(Biff8, FullSheetNeedsExtraFatSectorsAndStillReads) {
  // 65536 rows of eight cells: the file outgrows the 109 FAT sectors the header can list.
  QStringList headers;
  for (int c = 0; c < 8; ++c) headers << QStringLiteral("列%1").arg(c);
  std::vector<QStringList> rows(biff8::kMaxRows - 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 8; ++c) rows[r] << QString::number((r * 8 + c) % 5000);

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("full.xls"));
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("满"), headers, rows, &error)) << error.toStdString();
  EXPECT_GT(QFileInfo(file).size(), 109 * 128 * 512);
  const auto sheet = readback::ReadXls(file);
  ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
  EXPECT_EQ(sheet.rows, biff8::kMaxRows);
  EXPECT_EQ(sheet.nonText, 0);
  EXPECT_EQ(sheet.cells.size(), size_t(biff8::kMaxRows) * 8);
  EXPECT_EQ(sheet.cells.at({biff8::kMaxRows - 1, 7}), rows.back()[7]);
  EXPECT_EQ(sheet.cells.at({0, 3}), QStringLiteral("列3"));

  // One row more, or one column more than .xls holds: refused, old file kept.
  const QByteArray before = FileBytes(file);
  rows.push_back(rows.back());
  EXPECT_FALSE(WriteSpreadsheet(file, QStringLiteral("满"), headers, rows, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("65536"))) << error.toStdString();
  QStringList wide;
  for (int c = 0; c <= biff8::kMaxColumns; ++c) wide << QStringLiteral("c");
  EXPECT_FALSE(WriteSpreadsheet(file, QStringLiteral("宽"), wide, {}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("256"))) << error.toStdString();
  EXPECT_TRUE(FileBytes(file) == before);
  // .xlsx takes the wide sheet.
  EXPECT_TRUE(WriteSpreadsheet(dir.filePath(QStringLiteral("wide.xlsx")), QStringLiteral("宽"), wide, {}, &error));
}

TEST(Biff8, CompoundFileLayout) {
  // A small stream is padded to the mini-stream cutoff and sits in ordinary sectors.
  const QByteArray cfb = biff8::BuildCompoundFile(QByteArray(100, 'x'));
  ASSERT_EQ(cfb.size(), 512 * (1 + 8 + 1 + 1));  // header, 8 stream sectors, directory, FAT
  EXPECT_TRUE(cfb.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  const auto u32 = [&](qsizetype at) {
    return uint32_t(uint8_t(cfb[at])) | uint32_t(uint8_t(cfb[at + 1])) << 8 | uint32_t(uint8_t(cfb[at + 2])) << 16 |
           uint32_t(uint8_t(cfb[at + 3])) << 24;
  };
  EXPECT_EQ(u32(0x2C), 1u);                 // FAT sectors
  EXPECT_EQ(u32(0x30), 8u);                 // directory sector
  EXPECT_EQ(u32(0x4C), 9u);                 // first FAT sector
  const qsizetype dir = 512 * (1 + 8);
  EXPECT_EQ(cfb.mid(dir + 128, 16), QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
  EXPECT_EQ(u32(dir + 128 + 120), 4096u);  // stream size after padding
  const qsizetype fat = 512 * (1 + 9);
  EXPECT_EQ(u32(fat + 7 * 4), 0xFFFFFFFEu);  // stream chain ends
  EXPECT_EQ(u32(fat + 8 * 4), 0xFFFFFFFEu);  // directory
  EXPECT_EQ(u32(fat + 9 * 4), 0xFFFFFFFDu);  // the FAT itself
  EXPECT_EQ(u32(fat + 10 * 4), 0xFFFFFFFFu);
}

}  // namespace
