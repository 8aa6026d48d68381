#pragma once
// An .xls whose size record claims the whole sheet, 65,536 rows by 256 columns, while
// it holds only a few cells: FreeXL walks every claimed cell, seconds of work for a
// file of a few kilobytes. The imports' progress and cancel are tried on it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

#include "core/export/biff8_writer.h"

namespace xlsfixture {

inline QByteArray ClaimingWholeSheet(const QStringList& headers, const std::vector<QStringList>& rows) {
  QByteArray stream = biff8::BuildWorkbookStream(QStringLiteral("Sheet1"), headers, rows);
  // DIMENSIONS (0x0200, 14 bytes): first row, one past the last row (u32 each), first
  // column, one past the last column (u16 each); only the worksheet has one.
  const qsizetype at = stream.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
  if (at < 0) return {};
  const quint32 rowsClaimed = biff8::kMaxRows;
  const quint16 columnsClaimed = biff8::kMaxColumns;
  std::memcpy(stream.data() + at + 4 + 4, &rowsClaimed, sizeof rowsClaimed);  // little-endian host
  std::memcpy(stream.data() + at + 4 + 10, &columnsClaimed, sizeof columnsClaimed);
  return biff8::BuildCompoundFile(stream);
}

}  // namespace xlsfixture
