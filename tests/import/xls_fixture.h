#pragma once
// An .xls whose size record claims the whole sheet, 65,536 rows by 256 columns, while
// it holds only a few cells: FreeXL walks every claimed cell, seconds of work for a
// file of a few kilobytes. The imports' progress and cancel are tried on it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/export/biff8_format.h"
#include "core/export/biff8_writer.h"

namespace xlsfixture {

inline QByteArray ClaimingWholeSheet(const QStringList& headers, const std::vector<QStringList>& rows) {
  QByteArray stream = biff8::BuildWorkbookStream(QStringLiteral("Sheet1"), headers, rows);
  // DIMENSIONS (0x0200, 14 bytes): first row, one past the last row (u32 each), first
  // column, one past the last column (u16 each); only the worksheet has one.
  QByteArray head;
  biff8::AppendU16(head, biff8::kDimensions);
  biff8::AppendU16(head, 14);
  const qsizetype at = stream.indexOf(head);
  if (at < 0) return {};
  biff8::PutU32(stream, at + 4 + 4, biff8::kMaxRows);
  biff8::PutU16(stream, at + 4 + 10, biff8::kMaxColumns);
  return biff8::BuildCompoundFile(stream);
}

}  // namespace xlsfixture
