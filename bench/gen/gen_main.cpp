// Writes a benchmark database: tarvex-bench-gen OUT [--scale F] [--bills N] [--lines N]
// [--products N] [--partners N] [--entries N] [--years N] [--last-day yyyy-mm-dd] [--seed N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

#include "bench/gen/bench_db.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // mid(1) drops the program's own path, so args holds only OUT and the options.
  const QStringList args = app.arguments().mid(1);
  BenchDbOptions opt;
  QString out;
  bool ok = true;
  // The loop stops at the first value that fails to parse, an unknown flag, or a second word not
  // starting with "--", because each of these leaves ok false; the usage text then follows.
  for (int i = 0; i < args.size() && ok; ++i) {
    const QString a = args[i];
    // next() moves i past the value it returns. A flag given last gets an empty string, whose
    // parse fails.
    auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == QLatin1String("--scale")) {
      // --scale sets only bills, lines and entries. Options are applied in order, so a later
      // --bills, --lines or --entries overrides the scale, and an earlier one is overwritten by
      // it.
      const BenchDbOptions scaled = BenchDbOptions::Scaled(next().toDouble(&ok));
      opt.bills = scaled.bills;
      opt.lines = scaled.lines;
      opt.entries = scaled.entries;
    } else if (a == QLatin1String("--bills")) opt.bills = next().toInt(&ok);
    else if (a == QLatin1String("--lines")) opt.lines = next().toLongLong(&ok);
    else if (a == QLatin1String("--products")) opt.products = next().toInt(&ok);
    else if (a == QLatin1String("--partners")) opt.partners = next().toInt(&ok);
    else if (a == QLatin1String("--entries")) opt.entries = next().toInt(&ok);
    else if (a == QLatin1String("--years")) opt.years = next().toInt(&ok);
    else if (a == QLatin1String("--seed")) opt.seed = next().toULongLong(&ok);
    else if (a == QLatin1String("--last-day")) {
      // A missing date, or one not written as yyyy-MM-dd, gives an invalid QDate and fails the
      // parse.
      opt.lastDay = QDate::fromString(next(), QStringLiteral("yyyy-MM-dd"));
      ok = opt.lastDay.isValid();
    } else if (out.isEmpty() && !a.startsWith(QLatin1String("--"))) out = a;
    else ok = false;
  }
  if (!ok || out.isEmpty()) {
    std::fprintf(stderr,
                 "usage: tarvex-bench-gen OUT [--scale F] [--bills N] [--lines N] [--products N] [--partners N]\n"
                 "       [--entries N] [--years N] [--last-day yyyy-mm-dd] [--seed N]\n");
    // Exit code 2 means bad arguments or no OUT. Exit code 1, below, means the database could not
    // be written.
    return 2;
  }
  QElapsedTimer t;
  t.start();
  std::string err;
  if (!GenerateBenchDatabase(out, opt, &err)) {
    std::fprintf(stderr, "tarvex-bench-gen: %s\n", err.c_str());
    return 1;
  }
  // The first day shown is computed from opt by BenchFirstDay. The counts are the requested
  // options.
  std::printf("%s: %d bills, %lld lines, %d products, %d partners, %d entries, %s .. %s, %.1f s\n",
              out.toLocal8Bit().constData(), opt.bills, opt.lines, opt.products, opt.partners, opt.entries,
              BenchFirstDay(opt).toString(Qt::ISODate).toLatin1().constData(),
              opt.lastDay.toString(Qt::ISODate).toLatin1().constData(), t.elapsed() / 1000.0);
  return 0;
}
