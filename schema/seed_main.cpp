// Builds a fresh delivered database; see kSeedUsage.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "schema/seed.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const SeedCommand cmd = ParseSeedArgs(app.arguments().mid(1));
  if (cmd.help) {
    std::fputs(kSeedUsage, stdout);
    return 0;
  }
  if (!cmd.error.isEmpty()) {
    std::fprintf(stderr, "tarvex-seed: %s\n%s", cmd.error.toLocal8Bit().constData(), kSeedUsage);
    return 2;
  }
  std::string err;
  if (!BuildDatabaseFile(cmd.out, cmd.opt, cmd.schema, &err)) {
    std::fprintf(stderr, "tarvex-seed: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
