#pragma once
// What our .xls writer and the import's readers both know of the Excel 97 format: the
// record types they use, the compound file's signature and sector markers, and the
// little-endian writes.
#include <QByteArray>
#include <cstdint>

namespace biff8 {

// Record types.
enum : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kInterfaceHdr = 0x00E1,
  kMms = 0x00C1,
  kInterfaceEnd = 0x00E2,
  kWriteAccess = 0x005C,
  kCodePage = 0x0042,
  kDsf = 0x0161,
  kTabId = 0x013D,
  kFnGroupCount = 0x009C,
  kWindowProtect = 0x0019,
  kProtect = 0x0012,
  kPassword = 0x0013,
  kProt4Rev = 0x01AF,
  kProt4RevPass = 0x01BC,
  kWindow1 = 0x003D,
  kBackup = 0x0040,
  kHideObj = 0x008D,
  kDate1904 = 0x0022,
  kPrecision = 0x000E,
  kRefreshAll = 0x01B7,
  kBookBool = 0x00DA,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kUsesElfs = 0x0160,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kExtSst = 0x00FF,
  kDimensions = 0x0200,
  kWindow2 = 0x023E,
  kLabelSst = 0x00FD,
};

// Largest payload of one record; longer data goes on in CONTINUE records.
constexpr int kMaxRecordData = 8224;

// Compound file: its first eight bytes, sector size, the FAT's markers, FAT sectors
// listed in the header.
inline const QByteArray kCompoundSignature = QByteArray::fromHex("D0CF11E0A1B11AE1");
constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kHeaderDifat = 109;

inline void AppendU16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
inline void AppendU32(QByteArray& b, uint32_t v) {
  AppendU16(b, uint16_t(v & 0xFFFF));
  AppendU16(b, uint16_t(v >> 16));
}
// Over bytes already there.
inline void PutU16(QByteArray& b, qsizetype at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
inline void PutU32(QByteArray& b, qsizetype at, uint32_t v) {
  PutU16(b, at, uint16_t(v & 0xFFFF));
  PutU16(b, at + 2, uint16_t(v >> 16));
}

}  // namespace biff8
