// Handing a finished PDF file to a queue of the print system (the one
// CUPS_SERVER names, or the machine's own) as one job.
//
// The file is complete before the print server hears of it, so a job that
// is stopped while its pages are being made never reaches the queue.
// SubmitPdfJob returns the job's number, or 0 when the print server refused
// the file or could not be reached.  JobActive says whether that job still
// waits or prints; a finished, cancelled or unknown job, or a server that
// does not answer, is not active.
#ifndef PRESTADORES_UI_PLATFORM_PRINT_JOB_H_
#define PRESTADORES_UI_PLATFORM_PRINT_JOB_H_

#include <QString>

namespace ui {

struct PdfJob {
  QString queue;
  QString file;
  QString title;  // the job's name in the queue
  int copies = 1;
  bool two_sided = false;  // long-edge binding
  QString media{};         // the paper's name, when the queue should be told
};

int SubmitPdfJob(const PdfJob& job);
bool JobActive(const QString& queue, int job);

}  // namespace ui

#endif  // PRESTADORES_UI_PLATFORM_PRINT_JOB_H_
