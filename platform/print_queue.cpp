#include "platform/print_queue.h"

#include <cups/cups.h>

#include <QByteArray>
#include <utility>
#include <vector>

namespace platform {

namespace {

// "queue/instance": the scheduler knows the queue; an instance is only a set of options.
std::pair<QByteArray, QByteArray> QueueAndInstance(const QString& printer) {
  const qsizetype slash = printer.indexOf(QLatin1Char('/'));
  if (slash < 0) return {printer.toUtf8(), {}};
  return {printer.left(slash).toUtf8(), printer.mid(slash + 1).toUtf8()};
}

}  // namespace

PrintQueueState QueryPrintQueue(const QString& printer) {
  PrintQueueState state;
  const auto [queue, instance] = QueueAndInstance(printer);
  if (queue.isEmpty()) return state;
  cups_dest_t* dest =
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
  if (!dest) return state;
  state.exists = true;
  // A queue that does not say is taken to accept, as the scheduler would take the job.
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  state.accepting = !accepting || qstrcmp(accepting, "false") != 0;
  cupsFreeDests(1, dest);
  return state;
}

PrintJobResult SubmitPdfJob(const QString& printer, const QString& pdfPath, const QString& title,
                            const PrintJobOptions& options) {
  // The scheduler prints to the queue; an instance name only picks options.
  const QByteArray queue = QueueAndInstance(printer).first;
  cups_option_t* opts = nullptr;
  int count = 0;
  const QByteArray media = options.media.toUtf8();
  if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &opts);
  if (options.copies > 1) {
    count = cupsAddOption("copies", QByteArray::number(options.copies).constData(), count, &opts);
    count = cupsAddOption("Collate", "True", count, &opts);
  }
  if (options.landscape) count = cupsAddOption("landscape", "", count, &opts);
  const QByteArray file = pdfPath.toLocal8Bit();
  const QByteArray name = title.toUtf8();
  PrintJobResult result;
  result.jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.constData(), name.constData(), count, opts);
  cupsFreeOptions(count, opts);
  if (result.jobId <= 0) {
    result.jobId = 0;
    const char* said = cupsLastErrorString();
    result.error = said ? QString::fromUtf8(said) : QString();
  }
  return result;
}

}  // namespace platform
