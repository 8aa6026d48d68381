/*
 * Makes unique bill keys, encodes and decodes text with a hex cipher, and paints list items. A
 * bill key is "D", then the millisecond's timestamp, then a four-digit number drawn without
 * repeats inside that millisecond. The cipher writes a seed byte as hex, then one hex pair per
 * UTF-8 byte; each pair is chained to the pair before it and XORed with a repeating key.
 */
#include "core/helpers/helpers.h"

#include <QPainter>
#include <QStringDecoder>
#include <QWidget>

#include "common/datefmt.h"
#include "core/data/tf_data.h"
#include "core/ui/scaling.h"

BillKeyGenerator::BillKeyGenerator(Clock clock, uint64_t seed)
    : clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })), rng_(seed) {}

QString BillKeyGenerator::Next() {
  qint64 ms = clock_().toMSecsSinceEpoch();
  // Together with the clamp, lastMs_ never decreases, so a clock that moves back cannot reuse a
  // spent millisecond.
  if (ms < lastMs_) ms = lastMs_;  // never go back into a millisecond already handed out
  if (ms != lastMs_) {
    lastMs_ = ms;
    used_.clear();
  }
  // There are 9000 suffixes from 1000 to 9999. When they are all spent, the key moves to the next
  // millisecond with a fresh set.
  if (used_.size() >= 9000) {
    lastMs_ = ++ms;
    used_.clear();
  }
  std::uniform_int_distribution<int> dist(1000, 9999);
  int r;
  // Draws again until the suffix is new for this millisecond.
  do r = dist(rng_);
  while (!used_.insert(r).second);
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
  return QStringLiteral("D") + common::FormatDateTime(QStringLiteral("yymmddhhnnsszzz"), t) + QString::number(r);
}

QString NewBillKey() {
  static BillKeyGenerator gen;
  return gen.Next();
}

static QString DefaultDecodeKey() {
  return sysmain ? sysmain->decodekey : QString::fromLatin1(tarvex_defaults::kDecodeKey);
}
static QString DefaultEncodeKey() {
  return sysmain ? sysmain->encodekey : QString::fromLatin1(tarvex_defaults::kEncodeKey);
}

// The deciphered bytes; none for a text that is not the cipher's.
static std::optional<QByteArray> DecodeBytes(const QString& hexText, const QString& keyIn) {
  // Keys shorter than two characters fall back to the default decode key. The first hex pair is
  // the seed, and fewer than four hex characters, meaning no data byte, yield nothing.
  const QByteArray key = (keyIn.size() < 2 ? DefaultDecodeKey() : keyIn).toUtf8();
  const QByteArray hex = hexText.toLatin1();
  auto pair = [&](int i, bool* ok) { return QByteArray(hex.constData() + i, 2).toInt(ok, 16); };
  if (hex.size() < 4 || key.isEmpty()) return std::nullopt;
  bool ok = false;
  int prev = pair(0, &ok);
  if (!ok) return std::nullopt;
  QByteArray out;
  int pos = 0;
  // A trailing odd hex character is ignored.
  for (int i = 2; i + 1 < hex.size(); i += 2) {
    const int cur = pair(i, &ok);
    if (!ok) return std::nullopt;
    // pos cycles 1..key size, so key bytes are used in turn.
    pos = pos % key.size() + 1;
    int c = static_cast<unsigned char>(key[pos - 1]) ^ cur;
    // Undoes the encoder's modulo 255. For example, with prev 200, byte 100 was written as XOR of
    // 45, so c is 45 + 255 − 200 = 100.
    if (c <= prev) c += 255;
    out.append(static_cast<char>(c - prev));
    prev = cur;
  }
  return out;
}

QString DecodeText(const QString& hexText, const QString& key) {
  const auto bytes = DecodeBytes(hexText, key);
  // A text that is not the cipher's reads as "0".
  return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("0");
}

std::optional<QString> DecodeTextStrict(const QString& hexText, const QString& key) {
  const auto bytes = DecodeBytes(hexText, key);
  if (!bytes) return std::nullopt;
  // Unlike DecodeText, bytes that are not valid UTF-8 give nothing instead of replacement
  // characters.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = utf8(*bytes);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

QString EncodeTextWithSeed(const QString& text, const QString& keyIn, int seed) {
  const QByteArray key = (keyIn.isEmpty() ? DefaultEncodeKey() : keyIn).toUtf8();
  // The seed's low byte leads the output as two uppercase hex digits and starts the chain.
  QString out = QStringLiteral("%1").arg(seed & 0xff, 2, 16, QLatin1Char('0')).toUpper();
  int prev = seed & 0xff;
  int pos = 0;
  for (const char ch : text.toUtf8()) {
    const int b = static_cast<unsigned char>(ch);
    pos = pos % key.size() + 1;
    const int v = ((b + prev) % 255) ^ static_cast<unsigned char>(key[pos - 1]);
    out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    prev = v;
  }
  return out;
}

QString EncodeText(const QString& text, const QString& key) {
  static std::mt19937 rng{std::random_device{}()};
  // A random seed from 0 to 255 makes the same text encode differently from call to call.
  return EncodeTextWithSeed(text, key, std::uniform_int_distribution<int>(0, 255)(rng));
}

void SetDateFormats() {}

void DrawListItem(QPainter& p, const QRect& rect, const QString& caption, bool selected, int fontHeight,
                  QWidget* cursorOwner) {
  // save and restore keep the fill, font, pen and clip from leaking to later painting.
  p.save();
  p.fillRect(rect, selected ? QColor(0x64, 0x95, 0xED) : QColor(0xFD, 0xFD, 0xF4));
  if (cursorOwner) cursorOwner->setCursor(selected ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QFont f = p.font();
  // A height of 0 or less falls back to 12.
  SetFontHeight(f, fontHeight > 0 ? fontHeight : 12);
  p.setFont(f);
  p.setPen(Qt::black);
  p.setClipRect(rect);
  const QRect textRect = rect.adjusted(5, 5, 0, 0);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
  p.restore();
}
