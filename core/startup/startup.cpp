#include "core/startup/startup.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "core/backup/backup_logic.h"
#include "core/data/tf_data.h"
#include "core/import/sheet_reader.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "platform/memory_tuning.h"
#include "platform/program_dir.h"
#include "platform/single_instance.h"

StartupWindows& startupWindows() {
  static StartupWindows w;
  return w;
}

void InstallFontSubstitutions() {
  // Sizes are font heights (ascent + descent) and column widths were laid out for the
  // Windows faces at those heights. Carlito keeps Segoe UI's (and Microsoft YaHei's
  // Latin) widths relative to that height; Liberation Sans keeps Arial's. Chinese text
  // comes from the CJK face through the fallback.
  const QStringList cjk = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("Noto Sans SC")};
  const QStringList segoe = QStringList{QStringLiteral("Carlito")} + cjk;
  const QStringList arial = QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")} + cjk;
  for (const char* name : {"Segoe UI", "微软雅黑", "Microsoft YaHei", "Tahoma", "MS Sans Serif"})
    QFont::insertSubstitutions(QString::fromUtf8(name), segoe);
  QFont::insertSubstitutions(QStringLiteral("Arial"), arial);
  // The Chinese faces have half-width Latin letters, as the CJK face has.
  for (const char* name : {"宋体", "SimSun", "黑体", "SimHei"}) QFont::insertSubstitutions(QString::fromUtf8(name), cjk);
}

bool LoadToolkitTranslations(QCoreApplication& app) {
  auto* tr = new QTranslator(&app);
  if (!tr->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete tr;
    return false;
  }
  QCoreApplication::installTranslator(tr);
  return true;
}

int RunTarvex(QApplication& app, const StartupFiles& files) {
  platform::ApplyProcessSettings();
  app.setApplicationName(QStringLiteral("Tarvex"));
  app.setApplicationDisplayName(QStringLiteral("Tarvex"));
  InstallFontSubstitutions();
  LoadToolkitTranslations(app);

  // A second start ends here, silently, before it opens anything.
  platform::SingleInstance instance(platform::ProgramBaseName());
  if (!instance.acquire()) return 0;

  // A restore that was cut off leaves its staging copy beside the database; only the
  // one running instance may remove it.
  backup::RemoveRestoreLeftovers(backup::GetDatabaseFilePath());
  RemoveStaleXlsCopies();

  // The quick part of the check runs now, so a file that is not this program's
  // database is said to be damaged before the login reads it. The full check goes on
  // in the background and its message comes when it ends; the user can then still
  // reach the backup window and restore.
  CreateDataModule(files.database, files.settingsDir.isEmpty() ? platform::ProgramDir() : files.settingsDir,
                   Tf_data::CheckMode::Background, [](const QString& text) { prompt().Message(text); });
  struct StopCheck {
    ~StopCheck() {
      if (f_data) f_data->StopIntegrityCheck();
    }
  } stopCheck;
  // Message boxes and other dialogs of the toolkit take the configured font and size,
  // like the program's own windows.
  QFont appFont(sysmain->font);
  SetFontHeight(appFont, ScaledFontHeight(sysmain->fontsize, sysmain->bei));
  QApplication::setFont(appFont);

  auto& w = startupWindows();
  std::unique_ptr<QWidget> main;
  if (w.createMain) {
    main.reset(w.createMain());
  } else {
    auto* label = new QLabel(QStringLiteral("Tarvex"));
    label->setAlignment(Qt::AlignCenter);
    label->resize(def_width / 2, def_height / 2);
    main.reset(label);
  }
  mainform = main.get();

  const bool loggedIn = w.showLogin ? w.showLogin() : true;
  if (!loggedIn) return 0;
  main->show();
  const int rc = app.exec();
  mainform = nullptr;
  return rc;
}
