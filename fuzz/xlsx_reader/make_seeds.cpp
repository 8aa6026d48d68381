// Writes the seed corpora of the two spreadsheet fuzz targets: small hand-made
// .xlsx packages with their parts stored uncompressed (so mutations reach the XML),
// and our own writer's .xlsx and .xls files.
//   import_fuzz_seeds <xlsx corpus folder> <xls corpus folder>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "core/export/spreadsheet_writer.h"
#include "import/xlsx_fixture.h"

using namespace xlsxfixture;

namespace {

// Reports success only when the file opened and every byte was written; a short write counts as a
// failure.
bool Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// Every seed is tried even after an earlier one failed, because ok only gathers the results with
// &=. The exit code is 2 for a wrong argument count, 1 if any seed failed and 0 otherwise. The two
// folders are not created here, so if a folder is missing, every write into it fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <xlsx corpus folder> <xls corpus folder>\n", argv[0]);
    return 2;
  }
  const QDir xlsx(QString::fromLocal8Bit(argv[1]));
  const QDir xls(QString::fromLocal8Bit(argv[2]));
  bool ok = true;

  Book kinds;
  kinds.styles = StylesXml(
      "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm:ss AM/PM\"/>",
      {0, 14, 164, 165, 22});
  // Three shared strings, indices 0 to 2, which the three t="s" cells of row 1 name by their
  // values: a plain one, one made of runs with a phonetic part, and one with an _x000D_ escape.
  kinds.sharedStrings = SharedStringsXml(
      "<si><t>名称</t></si><si><r><t>东京</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 都</t></r>"
      "<rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh></si><si><t>a_x000D_b</t></si>");
  // Row 3 is skipped. After A4 the cells of row 4 carry no reference, so their columns follow from
  // their order. Row 4 also holds one cell of each other kind the reader meets: boolean, error,
  // formula string, inline string, date and a number in exponent form.
  kinds.sheet = SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>12.50</v></c><c r=\"B2\" s=\"1\"><v>45306</v></c><c r=\"C2\" s=\"2\"><v>60</v></c>"
      "<c r=\"D2\" s=\"3\"><v>0.75</v></c><c r=\"E2\" s=\"4\"><v>45306.5</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"str\"><f>A1</f><v>x</v></c>"
      "<c t=\"inlineStr\"><is><t>内联</t></is></c><c t=\"d\"><v>2024-03-01T00:00:00</v></c><c><v>1E+20</v></c></row>");
  // The 0 asks for stored parts; deflated.xlsx below leaves this argument at its default.
  ok &= Put(xlsx.filePath(QStringLiteral("kinds.xlsx")), BookZip(kinds, 0));
  // The same parts as plain XML, which the fuzz entry packs itself.
  ok &= Put(xlsx.filePath(QStringLiteral("kinds_parts.xml")),
            kinds.sheet + '\0' + kinds.sharedStrings + '\0' + kinds.styles);

  // A 1904-based book whose rows and cells leave gaps: C1 first, then a row and a cell with no
  // reference, then F2.
  Book gaps;
  gaps.date1904 = true;
  gaps.styles = StylesXml({}, {0, 15});
  gaps.sheet = SheetXml(
      "<row r=\"1\"><c r=\"C1\" s=\"1\"><v>1</v></c></row><row><c><v>2</v></c><c r=\"F2\"><v>3</v></c></row>");
  ok &= Put(xlsx.filePath(QStringLiteral("gaps_1904.xlsx")), BookZip(gaps, 0));
  // The empty shared-strings slot keeps the NUL separators in place, so the styles stay third and
  // the workbook part (entry 1 of the book) comes fourth, as the fuzz entry expects.
  ok &= Put(xlsx.filePath(QStringLiteral("gaps_1904_parts.xml")),
            gaps.sheet + '\0' + QByteArray() + '\0' + gaps.styles + '\0' + BookEntries(gaps)[1].second);
  ok &= Put(xlsx.filePath(QStringLiteral("empty_sheet.xlsx")), BookZip(Book(), 0));
  ok &= Put(xlsx.filePath(QStringLiteral("deflated.xlsx")), BookZip(kinds));
  // This does not start with "PK", so the xlsx fuzz entry packs it as sheet XML.
  ok &= Put(xlsx.filePath(QStringLiteral("not_a_zip.xlsx")), "名称,数量\n");

  const QStringList headers = {QStringLiteral("商品名称"), QStringLiteral("数量"), QString(), QStringLiteral("备注")};
  const std::vector<QStringList> rows = {
      {QStringLiteral("螺丝"), QStringLiteral("12.50"), QString(), QStringLiteral("a&b")},
      {QString(), QString(), QStringLiteral("x"), QString()},
  };
  // One error text serves all three writes, so the message printed at the end is whatever they
  // left in it.
  QString error;
  ok &= WriteSpreadsheet(xlsx.filePath(QStringLiteral("own_writer.xlsx")), QStringLiteral("S"), headers, rows, &error);
  ok &= WriteSpreadsheet(xls.filePath(QStringLiteral("own_writer.xls")), QStringLiteral("S"), headers, rows, &error);
  ok &= WriteSpreadsheet(xls.filePath(QStringLiteral("one_cell.xls")), QStringLiteral("S"), {QStringLiteral("甲")}, {},
                         &error);
  // Eight header bytes and 56 zeros, 64 bytes in all.
  ok &= Put(xls.filePath(QStringLiteral("not_a_workbook.xls")), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(56, 0));
  // A directory entry whose name claims 64 KB; FreeXL over-reads on it.
  QByteArray overlong = QByteArray::fromHex(
      "d0cf11e0a1b11ae1000001010000000100000000000000003e000300feff0900060000000000000000000000");
  // The header is padded with zeros to 1024 bytes before the two bytes below are set.
  overlong.resize(1024, '\0');
  overlong[0x240] = overlong[0x241] = '\xff';
  ok &= Put(xls.filePath(QStringLiteral("overlong_directory_name.xls")), overlong);
  if (!ok) std::fprintf(stderr, "writing the seeds failed %s\n", qPrintable(error));
  return ok ? 0 : 1;
}
