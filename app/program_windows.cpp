/*
 * Fills the shared hook tables that the main window, the ledger sets and the start-up read, so
 * each can open a window by class name or through a named hook without including its code. Every
 * entry is a lambda that builds the window on the WindowContext it is handed; a few also read or
 * set the globals `xmodule`, `fs2z` and `mainform`. Lines are replaced when a key is registered
 * again. `main` calls this before `RunTarvex`, so every table is filled before the first window
 * opens.
 */
#include "app/program_windows.h"

#include "bills/editor/bill_editor.h"
#include "bills/linequery/line_query_page.h"
#include "bills/lists/bill_list_page.h"
#include "bills/stats/tf_tongji.h"
#include "bills/stock/tf_kucun.h"
#include "core/backup/tf_backup.h"
#include "core/data/tf_data.h"
#include "core/login/tf_login.h"
#include "core/login/tf_sys_pwd.h"
#include "core/main/main_hooks.h"
#include "core/main/tf_main.h"
#include "core/main/tf_welcom.h"
#include "core/partners/tf_company.h"
#include "core/products/tf_spbase.h"
#include "core/startup/startup.h"
#include "prompt/slot_guard.h"
#include "core/ui/window_context.h"
#include "core/upgrade/tf_up.h"
#include "ledger/entries/tf_jzb.h"
#include "ledger/entries/tf_jzbdan.h"
#include "ledger/online/tf_people.h"
#include "ledger/sets/ledger_hooks.h"
#include "ledger/sets/tf_jzbmain.h"
#include "ledger/stats/tf_jzbtongji.h"

// The windows of every part of the program, handed to the main window and the start-up.
// This is the one place that reads the data module's globals: the main window is built
// on the program's context and hands it, with itself as navigator, to every page.
void RegisterProgramWindows() {
  // A reference, so each assignment below lands in the one shared table rather than in a copy.
  auto& h = mainHooks();
  h.pages[QStringLiteral("TF_welcom")] = [](const WindowContext& ctx) { return new TF_welcom(ctx); };
  h.pages[QStringLiteral("TF_company")] = [](const WindowContext& ctx) { return new TF_company(nullptr, ctx, xmodule); };
  h.pages[QStringLiteral("TF_spbase")] = [](const WindowContext& ctx) { return new TF_spbase(nullptr, ctx, xmodule); };
  h.pages[QStringLiteral("Tf_cklistf")] = [](const WindowContext& ctx) { return new Tf_cklistf(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_rklistf")] = [](const WindowContext& ctx) { return new Tf_rklistf(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_cktongji")] = [](const WindowContext& ctx) { return new Tf_cktongji(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_rktongji")] = [](const WindowContext& ctx) { return new Tf_rktongji(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_kucun")] = [](const WindowContext& ctx) { return new Tf_kucun(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_cklists")] = [](const WindowContext& ctx) { return new Tf_cklists(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_rklists")] = [](const WindowContext& ctx) { return new Tf_rklists(nullptr, ctx); };
  h.pages[QStringLiteral("Tf_jzbmain")] = [](const WindowContext& ctx) { return new Tf_jzbmain(nullptr, ctx, *ctx.accountSets); };
  h.pages[QStringLiteral("TF_people")] = [](const WindowContext& ctx) {
    // With `fs2z` empty the page opens on "sr"; otherwise it opens on whatever `fs2z` holds at the
    // moment the page is built.
    return new TF_people(nullptr, ctx, fs2z.isEmpty() ? QStringLiteral("sr") : fs2z);
  };
  // The entry editor gets the parent its caller passes, while the bill editor below is always
  // parented to `mainform`.
  ledgerHooks().showEntryEditor = [](const WindowContext& ctx, const QString& s2z, QWidget* parent) {
    ShowEntryEditor(ctx, s2z, 0, {}, parent);
  };
  h.pages[QStringLiteral("Tf_jzb")] = [](const WindowContext& ctx) {
    // Set before the page is constructed, so `xmodule` already reads "jzb" while `Tf_jzb` builds
    // and stays so afterwards.
    xmodule = QStringLiteral("jzb");
    return new Tf_jzb(nullptr, ctx);
  };
  h.pages[QStringLiteral("Tf_jzbtongji")] = [](const WindowContext& ctx) { return new Tf_jzbtongji(nullptr, ctx); };
  h.showBackup = [](const WindowContext& ctx) { ShowBackupWindow(ctx); };
  h.autoBackupOnExit = [](const WindowContext& ctx) { return AutoBackupOnExit(ctx); };
  h.showPasswordChange = [](const WindowContext& ctx) { ShowPasswordChange(ctx, mainform); };
  // This hook is given only the click count, so it builds its window on `ProgramContext()` and
  // runs inside `Guarded`.
  h.showUpgrade = [](int upgradeClicks) {
    Guarded([upgradeClicks] { ShowUpgradeWindow(ProgramContext(), upgradeClicks, mainform); });
  };
  h.showBillEditor = [](const WindowContext& ctx, const QString& module) {
    ShowBillEditor(ctx, module, 0, {}, mainform);
  };
  // The main window is built on the program's own context, which it then hands on to the pages it
  // opens.
  startupWindows().createMain = [] { return new TF_main(ProgramContext()); };
  RegisterLoginWindow();
}
