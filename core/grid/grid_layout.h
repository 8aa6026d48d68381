#pragma once
#include <QString>
#include <QStringList>

class ListGrid;

inline constexpr const char* kMsgGridLayoutUnread =
    "表格布局文件“%1”过大或无法读取，本次运行各表格使用默认布局。"
    "该文件保持不变，本次运行中保存的表格布局不会写入该文件。";

// Column order and widths of list grids, kept in "gridset.ini" in the program folder,
// one section per layout name and one entry per field name ("f_date=3,120": on-screen
// position, width). Several grids may share a section: each restores only the fields
// it has, in the relative order saved, in the places those fields now occupy.
//
// Restore (true): a missing file, section or entry changes nothing; returns true when
// something was applied. Save (false): replaces the section's whole content in one
// file write; returns false when the file could not be written, so the caller never
// reports a save that did not happen.
//
// A file that is there but is not read (larger than kMaxIniBytes, or it cannot be
// opened or parsed) is neither read nor written; the first grid of the run that
// meets it says so (kMsgGridLayoutUnread, %1 the file's name).
bool GridLayout(ListGrid& grid, const QString& section, bool restore);
bool GridLayout(ListGrid& grid, const QString& section, bool restore, const QString& iniPath);

// The fields whose width the section holds: a width the user saved, which a page's
// own sizing leaves alone.
QStringList GridLayoutWidths(const QString& section);
QStringList GridLayoutWidths(const QString& section, const QString& iniPath);

// The file used by the three-argument form: "gridset.ini" in the program folder,
// unless a test pointed it elsewhere (an empty path goes back to the default).
QString GridLayoutFile();
void SetGridLayoutFile(const QString& path);
