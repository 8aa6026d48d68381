// Builds a fresh delivered database; see kSeedUsage.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "schema/seed.h"

namespace {

// The half-built file and its journal, for a signal that ends the tool to remove:
// the names are made before the handler is set, so it only calls unlink.
QByteArray g_partial, g_journal;

extern "C" void RemovePartialAndEnd(int sig) {
  ::unlink(g_partial.constData());
  ::unlink(g_journal.constData());
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void RemovePartialOnSignals(const QString& out) {
  g_partial = QFile::encodeName(SeedingPath(out));
  g_journal = g_partial + "-journal";
  struct sigaction sa {};
  sa.sa_handler = RemovePartialAndEnd;
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

}  // namespace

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
  RemovePartialOnSignals(cmd.out);
  std::string err;
  if (!BuildDatabaseFile(cmd.out, cmd.opt, cmd.schema, &err)) {
    std::fprintf(stderr, "tarvex-seed: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
