#pragma once
// Barcodes read back with an outside reader (zbarimg), the way a scanner at the till
// reads a printed label, and a value of every symbology it reads.
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string_view>
#include <vector>

#include "printlib/barcode/barcode_encode.h"

namespace testtools {

struct ReadableBarcode {
  TFlatColeType type;
  const char* value;
  const char* zbar;  // the symbologies zbarimg is to read, comma separated
  const char* read;  // what it reads
  const char* line;  // the line under the bars ("=": the same)
  bool checksum = false;
};

// zbar reads Code 39 without its Full ASCII mode: for Code 39 Extended it gives the
// shift pairs that stand for the characters of the line.
inline const ReadableBarcode kReadableBarcodes[] = {
    {TFlatColeType::EAN13, "690123456001", "ean13", "6901234560015", "="},  // gets its check digit
    {TFlatColeType::EAN13, "6901234560015", "ean13", "6901234560015", "="},  // keeps its right one
    {TFlatColeType::EAN8, "9638507", "ean8", "96385074", "="},
    {TFlatColeType::UPC_A, "03600029145", "upca,ean13", "036000291452", "="},  // UPC-A is found through EAN-13
    {TFlatColeType::UPC_EODD, "1234565", "upce", "01234565", "="},
    {TFlatColeType::Code39, "abc-1", "code39", "ABC-1", "="},
    {TFlatColeType::Code39, "abc-1", "code39", "ABC-1R", "=", true},  // with its check character
    {TFlatColeType::Code39Ext, "abc-1", "code39", "+A+B+C-1", "abc-1"},
    {TFlatColeType::Code93, "CODE 93", "code93", "CODE 93", "="},
    {TFlatColeType::Code93Ext, "abc-1", "code93", "abc-1", "="},
    {TFlatColeType::Code93Ext, "Tarvex: a+b=c!", "code93", "Tarvex: a+b=c!", "="},
    {TFlatColeType::Code128A, "SKU_1", "code128", "SKU_1", "="},
    {TFlatColeType::Code128B, "Hello, world ~", "code128", "Hello, world ~", "="},
    // Code set C: an odd count as typed, its last digit in set B.
    {TFlatColeType::Code128C, "12345", "code128", "12345", "="},
    {TFlatColeType::EAN128B, "1234", "code128", "12348", "=", true},
    {TFlatColeType::EAN128C, "0112345678901231", "code128", "0112345678901231", "="},
    {TFlatColeType::EAN128C, "10123", "code128", "10123", "="},
    // A GTIN under AI 01 with the added digit stays AI 01.
    {TFlatColeType::EAN128C, "0112345678901231", "code128", "01123456789012319", "=", true},
    // Batch and serial numbers carry letters.
    {TFlatColeType::EAN128A, "10ABC123", "code128", "10ABC123", "="},
    {TFlatColeType::EAN128B, "21abc-9", "code128", "21abc-9", "="},
    {TFlatColeType::Codabar, "a12b", "codabar", "A12B", "="},
    {TFlatColeType::Codabar, "1234-$:/.+", "codabar", "A1234-$:/.+B", "="},
    {TFlatColeType::Code25IL, "12345", "i25", "012345", "="},
};

inline QString Line(const ReadableBarcode& c) {
  return QString::fromUtf8(std::string_view(c.line) == "=" ? c.read : c.line);
}

struct ZbarJob {
  QImage picture;
  QString symbologies;  // comma separated
};

// What zbarimg reads from each picture with only its symbologies on, one line per
// symbol; "" when it reads nothing. The readers run side by side.
inline QStringList ZbarReadAll(const std::vector<ZbarJob>& jobs) {
  QTemporaryDir dir;
  std::vector<std::unique_ptr<QProcess>> readers;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const QString path = dir.filePath(QStringLiteral("label%1.png").arg(i));
    jobs[i].picture.save(path);
    QStringList args{QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable")};
    for (const QString& s : jobs[i].symbologies.split(QLatin1Char(','))) {
      args << QStringLiteral("-S%1.enable").arg(s);
      // zbar refuses interleaved codes under six digits unless told otherwise.
      if (s == QLatin1String("i25")) args << QStringLiteral("-Si25.min-length=0");
    }
    args << path;
    readers.push_back(std::make_unique<QProcess>());
    readers.back()->start(QStringLiteral("zbarimg"), args);
  }
  QStringList out;
  for (auto& r : readers)
    out << (r->waitForFinished(60000) ? QString::fromUtf8(r->readAllStandardOutput()).trimmed()
                                      : QStringLiteral("(zbarimg did not finish)"));
  return out;
}

inline QString ZbarRead(const QImage& img, const QString& symbologies) {
  return ZbarReadAll({{img, symbologies}}).front();
}

}  // namespace testtools
