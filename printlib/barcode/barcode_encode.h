#pragma once
// Pure barcode logic: which text a symbology accepts, its check characters and the
// bar/space sequence it turns into. Nothing here needs a paint device, so the
// template reader, the property editor and the tests use it without a picture.
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The 23 symbologies. The ordinal is what templates store ("v_barType"), so the
// order is fixed for good.
enum class TFlatColeType : int {
  Code25IL = 0,
  Code25IT,
  Code25Mx,
  Code39,
  Code39Ext,
  Code128A,
  Code128B,
  Code128C,
  Code93,
  Code93Ext,
  CodeMSI,
  PostNet,
  Codabar,
  EAN8,
  EAN13,
  EAN128A,
  EAN128B,
  EAN128C,
  UPC_A,
  UPC_EODD,
  UPC_EVEN,
  UPC_S2,
  UPC_S5,
};
inline constexpr int kFlatColeTypeCount = 23;

enum class TFlatRotation : int { raNone = 0, ra090, ra180, ra270 };

// Display names of the symbologies, one record per ordinal. `num` marks the kinds
// that take digits only; nothing decides anything by it.
struct TBCDataRec {
  const char* Name;
  bool num;
};
extern const std::array<TBCDataRec, kFlatColeTypeCount> TBCData;

// One element of a symbol: a space, a full bar or a short bar (POSTNET), with a
// width class 1..4 that MakeModules turns into pixels.
enum class TBarKind : std::uint8_t { Space, Bar, ShortBar };
struct TBarElement {
  TBarKind kind = TBarKind::Space;
  std::uint8_t cls = 1;
  bool operator==(const TBarElement&) const = default;
};
using TBarPattern = std::vector<TBarElement>;

namespace flatbarcode {

// True for 0..22.
bool IsCodeTypeOrdinal(long long ordinal);
// The identifier name ("Code128A", "UPC_S5") that the property editor's list shows,
// and back; false when the name is none of them.
QString CodeTypeName(TFlatColeType t);
bool CodeTypeFromName(const QString& name, TFlatColeType* out);

// Module width as stored in a template: 1..9 (what the property editor offers).
// Anything else is brought to the nearer bound before it reaches an item.
inline constexpr int kTemplateModulMin = 1;
inline constexpr int kTemplateModulMax = 9;
int ClampTemplateModul(long long stored);

// EAN-8, EAN-13, UPC-A and both UPC-E kinds (the add-ons are not among them).
bool IsEanUpc(TFlatColeType t);

// What a barcode makes of the user's value. A value is drawn only when every one of
// its characters goes into the bars: a character the symbology cannot encode, an
// EAN/UPC number of the wrong length or with a wrong check digit is refused with a
// message that names the symbology and the value, and nothing is drawn for it.
struct TBarcodeText {
  QString Encoded;  // the characters BuildPattern takes
  QString Shown;    // the line under the bars: what a reader reads from them
  QString Refusal;  // not empty: why no bars are drawn
};
// An empty value gives an empty result: no bars, no line, no refusal.
TBarcodeText PrepareText(TFlatColeType t, const QString& text, bool checksum);

// A value the symbology takes as it stands, for drawing a barcode whose value only
// the data will bring (the designer shows it in place of the field's name).
QString SampleText(TFlatColeType t);

// The encoded text of PrepareText (empty when the value is refused): upper-casing
// (Code 39, Code 93, Codabar), the Full ASCII conversion, the check digit of the
// EAN/UPC kinds and the add-ons.
QString FilterText(TFlatColeType t, const QString& text);
// The message of a value the symbology cannot take, "" when it can.
QString RefusalText(TFlatColeType t, const QString& text);

// GS1 modulo-10 check digit of a digit string (weights 3, 1, ... from the right).
int Gs1CheckDigit(const QString& digits);
// The UPC-A number (11 digits, no check) that number system + six UPC-E digits stand for.
QString ExpandUpcE(int numberSystem, const QString& six);

// The element sequence of an encoded text (PrepareText's Encoded). Returns false with
// *error set for a text the symbology cannot encode exactly as it stands; *out is
// then empty. An empty text gives an empty sequence.
bool BuildPattern(TFlatColeType t, const QString& filtered, bool checksum, TBarPattern* out,
                  QString* error);

// A value made ready for the bars once, so that the many labels of one value (and the
// check for refusals before a print) share the work: what PrepareText gives and, when
// it is drawn, its element sequence.
struct TPreparedBarcode {
  TFlatColeType Type = TFlatColeType::EAN13;
  bool Checksum = false;
  QString Value;
  TBarcodeText Text;
  TBarPattern Pattern;
  // Whether this is what PrepareText and BuildPattern give for t, value and checksum.
  bool Matches(TFlatColeType t, const QString& value, bool checksum) const {
    return Type == t && Checksum == checksum && Value == value;
  }
};
// PrepareText and, for a value it does not refuse, BuildPattern (whose refusal, if
// any, goes into Text.Refusal).
TPreparedBarcode PrepareBarcode(TFlatColeType t, const QString& value, bool checksum);

// The ratio the symbology really uses, from the one asked for.
double ForcedRatio(TFlatColeType t, double ratio);
// Pixel widths of the classes 1..4 (index 0..3).
std::array<int, 4> MakeModules(TFlatColeType t, int modul, double ratio);

// The refusal of a value whose picture would be wider than any page.
QString TooLongText(TFlatColeType t, const QString& text);

}  // namespace flatbarcode
