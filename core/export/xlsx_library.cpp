/*
 * Loads libxlsxwriter once into a link-map namespace of its own and fills an XlsxLibrary with
 * pointers to the seven functions the writer calls. Load tries the versioned file name first and
 * then the plain one. Resolve fails at the first missing symbol, and the && chain stops there. The
 * outcome, either the table or the user message, is kept in a function-local static, so every
 * later call returns the same pointer or the same error.
 */
#include "core/export/xlsx_library.h"

#include <dlfcn.h>

#include <QtGlobal>

namespace {

struct Loaded {
  XlsxLibrary lib;
  QString error;
  bool ok = false;
};

// What the user reads: the library's own words (dlerror) are for the log.
const QString kUnusable =
    QStringLiteral("无法使用生成 .xlsx 文件所需的程序库（libxlsxwriter），请重新安装本程序，或改存为 .xls 文件。");

template <typename F>
bool Resolve(void* handle, const char* name, F* out, QString* error) {
  *out = reinterpret_cast<F>(dlsym(handle, name));
  // Only the first missing name is logged and sets the message, so the user sees a single message.
  if (!*out && error->isEmpty()) {
    qWarning("libxlsxwriter: %s not found", name);
    *error = kUnusable;
  }
  return *out != nullptr;
}

Loaded Load() {
  Loaded l;
  void* handle = nullptr;
  for (const char* name : {"libxlsxwriter.so.4", "libxlsxwriter.so"}) {
    // Never unloaded: a namespace is a scarce resource and the export may run again.
    handle = dlmopen(LM_ID_NEWLM, name, RTLD_NOW | RTLD_LOCAL);
    if (handle) break;
  }
  // When neither file name loads, dlerror's text goes only to the log and the user gets kUnusable.
  if (!handle) {
    const char* why = dlerror();
    qWarning("libxlsxwriter: %s", why ? why : "not loaded");
    l.error = kUnusable;
    return l;
  }
  QString& e = l.error;
  XlsxLibrary& x = l.lib;
  l.ok = Resolve(handle, "workbook_new_opt", &x.newWorkbook, &e) &&
         Resolve(handle, "workbook_add_worksheet", &x.addWorksheet, &e) &&
         Resolve(handle, "workbook_add_format", &x.addFormat, &e) &&
         Resolve(handle, "format_set_num_format", &x.setNumFormat, &e) &&
         Resolve(handle, "worksheet_write_string", &x.writeString, &e) &&
         Resolve(handle, "workbook_close", &x.close, &e) &&
         Resolve(handle, "lxw_workbook_free", &x.freeWorkbook, &e);
  return l;
}

}  // namespace

const XlsxLibrary* LoadXlsxLibrary(QString* error) {
  // This runs once, with thread-safe static initialisation, so a failed load is never retried
  // during the run.
  static const Loaded loaded = Load();
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.lib : nullptr;
}
