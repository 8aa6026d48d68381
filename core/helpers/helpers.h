#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <unordered_set>

class QPainter;
class QRect;
class QWidget;

// Internal key of a new bill: "D" + yymmddhhnnsszzz + a number 1000..9999.
// One generator seeded once; keys handed out within one millisecond never repeat
// (when a millisecond's 9000 suffixes are used up the time part moves on by one).
class BillKeyGenerator {
 public:
  using Clock = std::function<QDateTime()>;
  explicit BillKeyGenerator(Clock clock = {}, uint64_t seed = std::random_device{}());
  QString Next();

 private:
  Clock clock_;
  std::mt19937_64 rng_;
  qint64 lastMs_ = 0;
  std::unordered_set<int> used_;
};

QString NewBillKey();

// The program's text cipher over hexadecimal text (window title in the settings row).
// Keys are settings (see Tsysmain); an empty key argument means the configured default.
// A text that is not the cipher's (a pair that is no hexadecimal, one pair or none)
// gives "0".
QString DecodeText(const QString& hexText, const QString& key);
// The same, strictly: none for a text that is not the cipher's or whose deciphered
// bytes are no UTF-8 text (a damaged text, or one enciphered under another key).
std::optional<QString> DecodeTextStrict(const QString& hexText, const QString& key);
QString EncodeText(const QString& text, const QString& key);
// With a fixed seed byte: the deterministic core of EncodeText.
QString EncodeTextWithSeed(const QString& text, const QString& key, int seed);

// The program's date formats are fixed in its own formatter; the system locale is
// never changed. Kept as the one place that says so.
void SetDateFormats();

// Owner-draw of a large pop-up list item: $ED9564 when selected (hand cursor on
// cursorOwner), $F4FDFD otherwise; caption at (left+5, top+5), clipped to the rect.
void DrawListItem(QPainter& p, const QRect& rect, const QString& caption, bool selected, int fontHeight,
                  QWidget* cursorOwner = nullptr);
