#pragma once
// What a bill editor does with a bill, without any window: the two sides, the header
// layout, the line set with its amounts and total, the checks before a save, and
// saving and loading a bill. The editor windows (bill_editor.h) only show this.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal_sum.h"
#include "core/printdata/print_data.h"
#include "core/settings/fieldconfig.h"

class Db;
struct Tsysmain;
namespace SQLite {
class Statement;
}

namespace bills {

// The differences between the outbound and the inbound editor, as data.
struct BillSide {
  QString code;            // module code, f_type and partner side: "ck" / "rk"
  QString caption;         // window caption and title
  std::string titlesKey;   // header field settings: "cktitles" / "rktitles"
  QString priceColumn;     // product price taken into a line: "s_ckprice" / "s_rkprice"
  bool handCursorOnLinks;  // "添加空白行" / "删除选中行"
  // The running total stays off while the grid is built when the LAST "stitles"
  // entry is a hidden s_price (outbound), or when ANY entry is (inbound).
  bool totalOffOnAnyHiddenPrice;

  // Horizontal offset of a header edit from its label.
  int EditOffset(const QString& name) const;
};

const BillSide& OutboundSide();
const BillSide& InboundSide();
// nullptr for any other code.
const BillSide* SideByCode(const QString& code);

// Header edits of the editor (each with a caption label "lbl_" + name).
const QStringList& HeaderControlNames();
bool HasHeaderControl(const QString& name);
using HeaderValues = std::map<QString, QString>;

// ---- Header layout ----------------------------------------------------------------

struct HeaderCell {
  QString name;
  QString title;
  bool shown = false;
  QPoint label;       // left, top of the caption label
  QPoint edit;        // left, top of the edit
  int editWidth = 0;
};
struct HeaderLayout {
  std::vector<HeaderCell> cells;  // one per entry that has a control, in entry order
  int placed = 0;                 // visible entries placed (cells taken)
  int panelHeight = -1;           // new header panel height; -1 keeps the old one
};
inline constexpr int kHeaderRowHeight = 50;
// The line field that holds the product name.
inline const QString kSpName = QStringLiteral("s_spname");
// Runs over the side's header entries; panelWidth is the header panel's current
// (scaled) width, the offsets are plain pixels.
HeaderLayout LayoutHeader(const TFieldConfigArray& titles, int panelWidth, const BillSide& side);

// ---- Lines ------------------------------------------------------------------------

inline constexpr int kLineTextSize = 100;  // characters of a line's text field
inline constexpr int kBlankLines = 31;

// A number as the editor reads one: optional blanks, sign, decimal digits with an
// optional point and exponent, below the program's number limit. Anything else
// (letters, "inf", "1e999", "0x10", "") is no number.
bool ParseNumber(const QString& text, double* value);
// quantity x price worked out in decimal and rounded to the fen with halves away from
// zero, as "#0.00" text (2 x 3.5 gives "7.00", 3 x 2.335 "7.01"), or false when either
// is no number or the amount passes the number limit.
bool LineAmount(const QString& number, const QString& price, QString* amount);

// The line fields that hold figures: quantity, price, amount and cost price. They take
// only what the program's number grammar reads; full-width figures as their plain forms.
bool IsNumberField(const QString& field);
// The message naming a figure the grammar cannot read: row counts from 0, caption is
// the column's configured title, typed the text as the user typed or the bill holds it.
QString NotANumberMessage(int row, const QString& caption, const QString& typed);

// The editor's in-memory line set: s_id (the row number, integer), s_cbprice
// (floating point), then one text field per further "stitles" name.
class BillLines {
 public:
  BillLines();
  void Define(const TFieldConfigArray& stitles);
  const QStringList& Fields() const { return fields_; }
  int FieldIndex(const QString& name) const { return static_cast<int>(fields_.indexOf(name)); }
  bool HasField(const QString& name) const { return fields_.contains(name); }

  int Count() const { return static_cast<int>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }
  QString Value(int row, int field) const;
  QString Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }
  // False (and nothing changes) when the field does not exist or the value does not
  // fit it: more than 100 characters, or not a number for s_id / s_cbprice. A number
  // typed as s_money is held to the fen like a worked-out amount (12.345 -> "12.35").
  bool SetValue(int row, int field, const QString& text);
  bool SetValue(int row, const QString& field, const QString& text) {
    return SetValue(row, FieldIndex(field), text);
  }
  // Stored text into a field without the length limit (loading never cuts a value).
  bool SetStoredValue(int row, int field, const QString& text);

  // Defines the fields anew from stitles and keeps every line, with the values of the
  // fields that are still defined (a changed field configuration loses nothing typed).
  void Redefine(const TFieldConfigArray& stitles);

  // A blank line that carries only its row number in s_id; returns its index.
  int Append(int sid);
  int AppendBlank() { return Append(Count()); }
  // count blank lines numbered 0 .. count - 1.
  void AppendBlanks(int count);
  void Remove(int row);
  void Clear() { rows_.clear(); }

  // Product name and quantity both filled (trimmed): the line is saved.
  bool IsSavedLine(int row) const;
  // Holds something besides its row number that is not blanks alone.
  bool HoldsSomething(int row) const;
  // A number field that holds a text the grammar cannot read (older data, another
  // program): the save refuses the bill until it is corrected.
  bool IsUnreadableNumber(int row, int field) const;
  // The amount rule: with s_price, s_number and s_money defined and s_price, s_spname
  // and s_number filled, s_money := number x price; when those give no amount (a figure
  // the grammar cannot read, an amount past the number limit) the amount is emptied, so
  // no amount outlives the figures it was made of. True when s_money changed.
  bool UpdateAmount(int row);
  // A value typed into a line's cell and posted. A text the field already holds
  // changes nothing, so a cell left as it was never touches the line. The amount is
  // worked out again only when the quantity or the price changed, or when the product
  // name came to a line that had none: a stored amount (of more decimals, or typed)
  // stays as it is while neither of its factors changes. A quantity or price changed
  // so that no amount can be worked out takes away the amount of the figures before.
  // Refused: a number field given a text the grammar cannot read, or a quantity or
  // price whose amount would pass the number limit; the line keeps what it held.
  enum class Posted { Refused, Unchanged, Changed };
  Posted Post(int row, int field, const QString& text);
  // Sum of s_money over the saved lines, each read by the number it starts with.
  double Sum() const;
  // The total as the header shows it, stores and prints: the exact sum of the amounts
  // of the lines a save keeps (product name and quantity), "#0.00". A line the save
  // drops adds nothing, so the editor never names a figure the stored bill lacks.
  QString Total() const;
  // The lines that hold anything besides their row number, field by field by name, are
  // the same in both sets and in the same order.
  bool SameLines(const BillLines& other) const;

 private:
  common::DecimalSum ExactSum() const;
  bool IsBlank(int row) const;

  QStringList fields_;
  std::vector<std::vector<QString>> rows_;
};

// ---- Checks -----------------------------------------------------------------------

struct BillCheck {
  enum class Focus { None, Number, Partner, Money, Grid, ProductColumn, Cell };
  bool ok = true;
  QString message;
  Focus focus = Focus::None;
  int row = -1;    // the failing line (ProductColumn, Cell)
  QString field;   // the failing line field (Cell)
};
// The caption a line field goes by in messages: its column's configured title.
using LineCaption = std::function<QString(const QString& field)>;
// The checks before a save, in order; captions are the configured titles of the
// number, partner and total fields and of the product-name column. Every figure of
// the header total and of the lines must be one the number grammar reads.
BillCheck ValidateBill(const HeaderValues& header, const BillLines& lines, const QString& numberCaption,
                       const QString& partnerCaption, const QString& productCaption,
                       const LineCaption& lineCaption = {}, const QString& moneyCaption = QStringLiteral("金额"));

// Every figure of the lines the grammar cannot read, one message each, in line order.
struct UnreadableFigure {
  int row = -1;
  QString field;
  QString message;
};
std::vector<UnreadableFigure> UnreadableFigures(const BillLines& lines, const LineCaption& lineCaption);

// The lines a save leaves out although they hold something: no product name, or a
// name and no quantity. Empty when there are none; otherwise the question that asks
// whether to save without them, naming each line and what it lacks.
QString DroppedLinesQuestion(const BillLines& lines, const LineCaption& lineCaption, int* firstRow = nullptr);

// ---- Saving and loading -----------------------------------------------------------

struct SaveResult {
  bool ok = false;
  QString key;      // the bill's f_no after success
  QString message;  // the message to show after a failure
  // Another program changed the stored bill since the editor opened it: nothing was
  // written, and message is the question whether to overwrite it.
  bool conflict = false;
};

// What the database holds of one stored bill, byte for byte: its header row and its
// lines in s_id order, and the header's total as stored. Two images are equal exactly
// when nobody changed the bill in between.
struct StoredBillImage {
  bool found = false;  // a header row has the key
  std::vector<std::string> header;
  std::vector<std::string> lines;
  QString money;  // f_money as stored
  bool operator==(const StoredBillImage& o) const {
    return found == o.found && header == o.header && lines == o.lines;
  }
};
StoredBillImage ReadStoredBill(Db& db, const QString& key);

// Asked when a stored bill or entry changed in the database after the editor opened it.
inline const QString kOverwriteQuestion =
    QStringLiteral("该单据已被其他程序修改，保存将覆盖对方的修改。是否覆盖？");
// A stored bill's total is the sum of its lines when both name the same figure; an
// unreadable stored total agrees with nothing.
bool SameTotal(const QString& stored, const QString& linesTotal);
// Said once when a bill opens whose stored total is not the sum of its lines.
QString TotalMismatchMessage(const QString& stored, const QString& linesTotal);

// Stores header and saved lines in one transaction. editMode 0 inserts a new header
// under newKey(); 1 updates the header editKey and replaces its lines. Every line
// field that is a real jy_kus column is written (shown in the grid or not); a line
// field that is no column is refused by name before anything is written or a key is
// taken. A failure anywhere leaves the database as it was.
//
// With expected (a stored bill), the bill in the database is first compared with it
// inside the save's transaction: a bill changed meanwhile is not written (conflict), a
// bill deleted meanwhile fails. written, when given, receives the bill as the save
// left it, read before the commit.
SaveResult SaveBill(Db& db, const BillSide& side, int editMode, const QString& editKey,
                    const HeaderValues& header, const BillLines& lines,
                    const std::function<QString()>& newKey = {}, const StoredBillImage* expected = nullptr,
                    StoredBillImage* written = nullptr);

// Reads header and lines of the stored bill key (lines in s_id order) and appends the
// 31 blank lines. False when no header row has that key (the editor then shows the
// blank lines alone).
bool LoadBill(Db& db, const QString& key, HeaderValues* header, BillLines* lines);

// Fills line row from product productId: every visible "stitles" field that is a
// product column, quantity 1 and, when the price column is shown, the side's price
// and a non-empty cost price; then the amount. False when nothing was filled.
bool FillProductLine(Db& db, const BillSide& side, const TFieldConfigArray& stitles, BillLines& lines, int row,
                     const QString& productId);

// The partner's columns that name a header edit in the side's header settings go into
// the header, only into edits that are shown (f_com, f_txt1 .. f_txt11, f_money).
void ApplyPartnerRow(const std::map<QString, QString>& partnerRow, const TFieldConfigArray& headerTitles,
                     const std::function<bool(const QString&)>& editShown, HeaderValues& header);

// "D" + yyyymmddhhnnss of now: the number of a new bill whose module has no rule.
QString FallbackBillNumber();

// The number a new bill of the module starts with: its rule's next number, stored as
// used; the fallback when the module has no rule. A rule that could not hand out its
// number (a disk that takes no write) gives the fallback too, and notice says so and
// why, for the user: a number that silently leaves the shop's series is a fault.
QString NewBillNumber(Db& db, const QString& moduleCode, QString* notice);

// One bill in an editor: side, mode, header and lines. After its first successful
// save it continues as a stored bill (EditMode 1, EditKey = the saved key), so saving
// again updates that bill and never stores a second one.
class BillDocument {
 public:
  explicit BillDocument(const BillSide& side) : side_(&side) {}
  const BillSide& Side() const { return *side_; }

  int EditMode = 0;
  QString EditKey;
  HeaderValues header;
  BillLines lines;

  // A stored bill (EditMode 1) that still holds what it held when it was opened or last
  // saved is not written again: it stays in the database byte for byte as it is (its
  // line keys, columns the editor does not know, NULLs and all). Only its header row is
  // looked for, so a bill deleted meanwhile still fails. The one exception is a stored
  // total that is not the sum of the lines: then the header's total alone is corrected.
  //
  // A stored bill that another program changed since it was opened (TakeSnapshot) is
  // not written: the result is a conflict, and only a save with overwrite writes it.
  SaveResult Save(Db& db, const std::function<QString()>& newKey = {}, bool overwrite = false);
  // Loads EditKey; nothing happens when it is empty.
  bool Load(Db& db);
  // Keeps what the database holds of EditKey as the bill this editor opened: taken
  // before the bill is read, so that no change can slip in between unseen.
  void TakeSnapshot(Db& db);
  // The opened bill's total as stored, and whether it names another figure than the
  // sum of the lines.
  QString StoredTotal() const;
  bool TotalDisagrees() const;
  // The header and lines as they stand are the bill as stored (after loading, after a
  // window showed it, after a save).
  void MarkStored();
  // A stored bill whose header and lines are as marked.
  bool Untouched() const;

 private:
  const BillSide* side_;
  struct Stored {
    QString key;
    HeaderValues header;
    BillLines lines;
  };
  // Writes the sum of the lines as the header's total, and nothing else.
  SaveResult CorrectTotal(Db& db, const StoredBillImage* expected);

  std::optional<Stored> stored_;
  std::optional<StoredBillImage> opened_;
};

// ---- Print template design ----------------------------------------------------------

// The address of the online help page the designer's help button opens.
inline constexpr const char* kTemplateHelpLink = "https://help.tarvex.example/print-template";

// ---- Bill printing ------------------------------------------------------------------

// The print data of a saved bill, read back from the database: the master one object
// per jy_kuf row of the key, the detail one object per jy_kus line in the order the
// lines were saved with "序号" (counting from 1) first. Every configured entry whose
// name is a column of the row is sent, shown or hidden, keyed by its title, its value
// the column's text (NULL gives ""). A title given twice in one object fails with a
// message naming it.
struct BillPrintData {
  std::string master;
  std::string detail;
};
BillPrintData BuildBillPrintData(Db& db, const Tsysmain& settings, const BillSide& side, const QString& key);

// The side's held template as the text handed to the designer: "{}" when none is held.
std::string HeldTemplateText(const Tsysmain& settings, const BillSide& side);

// What the designer's save callback does with a received template text: a JSON object
// with a "v_module" member becomes the side's held template and is stored as received
// in jy_sys (s_mobck / s_mobrk). Anything else is dropped. Never throws: the text
// comes back inside the print library's window, which no error may reach. True when
// the text was stored.
bool StoreDesignedTemplate(Db& db, Tsysmain& settings, const BillSide& side, const char* text) noexcept;

}  // namespace bills
