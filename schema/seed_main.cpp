// Builds a fresh delivered database: tarvex-seed OUT [--schema FILE] [--password P]
// [--title T] [--title-key K]
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "schema/seed.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  SeedOptions opt;
  QString out, schema;
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args[i];
    auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == QLatin1String("--schema")) schema = next();
    else if (a == QLatin1String("--password")) opt.password = next();
    else if (a == QLatin1String("--title")) opt.title = next();
    else if (a == QLatin1String("--title-key")) opt.titleKey = next();
    else if (out.isEmpty()) out = a;
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "usage: tarvex-seed OUT.db [--schema FILE] [--password P] [--title T] [--title-key K]\n");
    return 2;
  }
  std::string err;
  if (!BuildDatabaseFile(out, opt, schema, &err)) {
    std::fprintf(stderr, "tarvex-seed: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
