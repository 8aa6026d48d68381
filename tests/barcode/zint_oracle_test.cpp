// Our encoders against libzint, for every symbology that libzint encodes the same way.
// Two-width symbologies are compared by width class (zint draws wide elements 2 or 3
// modules wide), the module-defined ones module for module.
#include <gtest/gtest.h>
#include <zint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printlib/barcode/barcode_encode.h"

namespace {

using T = TFlatColeType;

struct BarRun {
  bool bar;
  int width;  // modules (module-defined) or width class (two-width)
  bool operator==(const BarRun&) const = default;
};

std::string Show(const std::vector<BarRun>& runs) {
  std::string s;
  for (const BarRun& r : runs) {
    s += r.bar ? 'B' : 's';
    s += char('0' + r.width);
  }
  return s;
}

bool ZintModule(const zint_symbol* sym, int row, int col) {
  return (sym->encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

struct ZintDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

std::unique_ptr<zint_symbol, ZintDeleter> ZintEncode(int symbology, const std::string& text,
                                                     int option2 = 0) {
  std::unique_ptr<zint_symbol, ZintDeleter> sym(ZBarcode_Create());
  sym->symbology = symbology;
  sym->option_2 = option2;
  const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                 int(text.size()));
  EXPECT_LT(rc, ZINT_ERROR) << "zint refused " << text << ": " << sym->errtxt;
  return sym;
}

// Runs of the last row (the one every bar reaches), widths in modules.
std::vector<BarRun> ZintRuns(const zint_symbol* sym) {
  std::vector<BarRun> runs;
  const int row = sym->rows - 1;
  for (int col = 0; col < sym->width; ++col) {
    const bool bar = ZintModule(sym, row, col);
    if (!runs.empty() && runs.back().bar == bar)
      ++runs.back().width;
    else
      runs.push_back({bar, 1});
  }
  // A trailing space is quiet zone (zint keeps Codabar's last gap), not symbol.
  if (!runs.empty() && !runs.back().bar) runs.pop_back();
  return runs;
}

// Zint widths as our width classes: the distinct widths in ascending order.
std::vector<BarRun> AsClasses(std::vector<BarRun> runs) {
  std::map<int, int> cls;
  for (const BarRun& r : runs) cls[r.width] = 0;
  int k = 0;
  for (auto& [w, c] : cls) c = ++k;
  for (BarRun& r : runs) r.width = cls[r.width];
  return runs;
}

std::vector<BarRun> OurRuns(T t, const QString& text, bool checksum) {
  TBarPattern p;
  QString error;
  EXPECT_TRUE(flatbarcode::BuildPattern(t, flatbarcode::FilterText(t, text), checksum, &p, &error))
      << error.toStdString();
  std::vector<BarRun> runs;
  for (const TBarElement& e : p) {
    EXPECT_NE(e.kind, TBarKind::ShortBar);
    const bool bar = e.kind == TBarKind::Bar;
    EXPECT_TRUE(runs.empty() || runs.back().bar != bar) << "two elements of one colour in a row";
    runs.push_back({bar, e.cls});
  }
  return runs;
}

struct Case {
  T type;
  const char* ours;
  bool checksum;
  int zintSymbology;
  const char* zintText;
  int zintOption2;
  bool twoWidth;
};

class ZintOracle : public ::testing::TestWithParam<Case> {};

TEST_P(ZintOracle, SameBarsAndSpaces) {
  const Case& c = GetParam();
  auto sym = ZintEncode(c.zintSymbology, c.zintText, c.zintOption2);
  std::vector<BarRun> theirs = ZintRuns(sym.get());
  if (c.twoWidth) theirs = AsClasses(theirs);
  const std::vector<BarRun> ours = OurRuns(c.type, QString::fromUtf8(c.ours), c.checksum);
  EXPECT_EQ(Show(ours), Show(theirs)) << flatbarcode::CodeTypeName(c.type).toStdString() << " "
                                      << c.ours;
}

// The Code 39 check character, the Full ASCII shifts, the Code 93 check pair, the
// Code 128 and GS1-128 check values, the MSI digit and the EAN/UPC parities are all
// in the bars, so equal runs pin them too.
const Case kCases[] = {
    {T::Code25IL, "1234567890", false, BARCODE_C25INTER, "1234567890", 0, true},
    {T::Code25IL, "12345", false, BARCODE_C25INTER, "12345", 0, true},  // both add a leading "0"
    {T::Code25IL, "7", false, BARCODE_C25INTER, "7", 0, true},
    {T::Code25IT, "0123456789", false, BARCODE_C25IND, "0123456789", 0, true},
    {T::Code25Mx, "0123456789", false, BARCODE_C25STANDARD, "0123456789", 0, true},
    {T::Code39, "abc-1", false, BARCODE_CODE39, "ABC-1", 0, true},
    {T::Code39, "abc-1", true, BARCODE_CODE39, "ABC-1", 1, true},
    {T::Code39, "HELLO WORLD $/+%.", true, BARCODE_CODE39, "HELLO WORLD $/+%.", 1, true},
    {T::Code39Ext, "Tarvex 1.0 {ok}!", false, BARCODE_EXCODE39, "Tarvex 1.0 {ok}!", 0, true},
    {T::Code39Ext, "a*b@c`~", true, BARCODE_EXCODE39, "a*b@c`~", 1, true},
    {T::Code128A, "\tTARVEX_128", false, BARCODE_CODE128, "\tTARVEX_128", 0, false},
    {T::Code128B, "Hello, world ~", false, BARCODE_CODE128B, "Hello, world ~", 0, false},
    {T::Code128C, "012345", false, BARCODE_CODE128, "012345", 0, false},
    {T::Code128C, "98765432109876", false, BARCODE_CODE128, "98765432109876", 0, false},
    {T::EAN128C, "0112345678901231", false, BARCODE_GS1_128, "[01]12345678901231", 0, false},
    {T::Code93, "code 93", false, BARCODE_CODE93, "CODE 93", 0, false},
    {T::Code93, "TEST93-$/+%.", false, BARCODE_CODE93, "TEST93-$/+%.", 0, false},
    {T::Code93Ext, "Tarvex: a+b=c!", false, BARCODE_CODE93, "Tarvex: a+b=c!", 0, false},
    {T::CodeMSI, "1234567", false, BARCODE_MSI_PLESSEY, "1234567", 1, true},
    {T::CodeMSI, "80523", false, BARCODE_MSI_PLESSEY, "80523", 1, true},
    {T::Codabar, "1234-$:/.+", false, BARCODE_CODABAR, "A1234-$:/.+B", 0, true},
    {T::Codabar, "c40156d", false, BARCODE_CODABAR, "C40156D", 0, true},  // its own start and stop
    {T::EAN13, "400638133393", false, BARCODE_EANX, "400638133393", 0, false},
    {T::EAN13, "012345670000", false, BARCODE_EANX, "012345670000", 0, false},
    {T::EAN13, "9780201379624", false, BARCODE_EANX, "978020137962", 0, false},
    {T::EAN8, "9638507", false, BARCODE_EANX, "9638507", 0, false},
    {T::UPC_A, "03600029145", false, BARCODE_UPCA, "03600029145", 0, false},
    {T::UPC_EODD, "123456", false, BARCODE_UPCE, "0123456", 0, false},
    {T::UPC_EODD, "654321", false, BARCODE_UPCE, "0654321", 0, false},
    {T::UPC_EVEN, "123456", false, BARCODE_UPCE, "1123456", 0, false},
    {T::UPC_EVEN, "1234562", false, BARCODE_UPCE, "1123456", 0, false},  // with its check digit
    {T::UPC_S2, "34", false, BARCODE_EANX, "34", 0, false},
    {T::UPC_S2, "07", false, BARCODE_EANX, "07", 0, false},
    {T::UPC_S5, "52495", false, BARCODE_EANX, "52495", 0, false},
    {T::UPC_S5, "90000", false, BARCODE_EANX, "90000", 0, false},
};
INSTANTIATE_TEST_SUITE_P(Symbologies, ZintOracle, ::testing::ValuesIn(kCases));

// POSTNET is a height-modulated code: compare the sequence of tall and short bars.
TEST(ZintOraclePostNet, TallAndShortBars) {
  const std::string digits = "555551237";
  auto sym = ZintEncode(BARCODE_POSTNET, digits);
  std::string theirs;
  for (int col = 0; col < sym->width; ++col) {
    if (!ZintModule(sym.get(), sym->rows - 1, col)) continue;
    theirs += ZintModule(sym.get(), 0, col) ? 'T' : 's';
  }
  // zint adds the check digit; ours takes the digits as they are, so hand it over.
  int sum = 0;
  for (char d : digits) sum += d - '0';
  const std::string withCheck = digits + char('0' + (10 - sum % 10) % 10);
  TBarPattern p;
  QString error;
  ASSERT_TRUE(flatbarcode::BuildPattern(T::PostNet, QString::fromStdString(withCheck), false, &p, &error));
  std::string ours;
  for (const TBarElement& e : p)
    if (e.kind != TBarKind::Space) ours += e.kind == TBarKind::Bar ? 'T' : 's';
  EXPECT_EQ(ours, theirs);
}

}  // namespace
