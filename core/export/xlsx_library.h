#pragma once
// libxlsxwriter, loaded apart from the rest of the program.
//
// libxlsxwriter zips through the system's minizip, and QuaZip (linked into the same
// program for reading .xlsx) exports minizip's function names with its own, different
// I/O layer. Bound in one symbol scope, libxlsxwriter's zipOpen lands in QuaZip and
// crashes. So the library is loaded once into a link-map namespace of its own, where
// it binds to the real minizip, and called through the pointers below.
#include <xlsxwriter.h>

#include <QString>

struct XlsxLibrary {
  decltype(&workbook_new_opt) newWorkbook = nullptr;
  decltype(&workbook_add_worksheet) addWorksheet = nullptr;
  decltype(&workbook_add_format) addFormat = nullptr;
  decltype(&format_set_num_format) setNumFormat = nullptr;
  decltype(&worksheet_write_string) writeString = nullptr;
  decltype(&workbook_close) close = nullptr;
  decltype(&lxw_workbook_free) freeWorkbook = nullptr;  // drops a workbook unwritten
};

// The loaded library, or nullptr with a message when it cannot be loaded.
const XlsxLibrary* LoadXlsxLibrary(QString* error);
