#pragma once
// The print system's queues (CUPS here): whether a queue is there and takes jobs, and
// handing one a finished PDF document with the scheduler's answer. Qt draws the pages
// and lists the printers, but its own submission keeps the scheduler's answer to
// itself, so a refused job would pass for a printed one.
#include <QString>

namespace platform {

struct PrintQueueState {
  bool exists = false;
  bool accepting = false;  // a queue that exists but refuses new jobs
};

// The queue as the printer list names it: "queue" or "queue/instance".
PrintQueueState QueryPrintQueue(const QString& printer);

struct PrintJobOptions {
  QString media;  // the paper as the print system names it: "A4", "Custom.100x150mm"
  int copies = 1;
  bool landscape = false;
};

struct PrintJobResult {
  int jobId = 0;  // 0: the scheduler did not take the job
  QString error;  // then what it said
};

// Sends the PDF file to the queue as one job titled title. Blocks until the scheduler
// has the whole document and answered.
PrintJobResult SubmitPdfJob(const QString& printer, const QString& pdfPath, const QString& title,
                            const PrintJobOptions& options);

}  // namespace platform
