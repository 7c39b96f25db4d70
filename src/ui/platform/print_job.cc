#include "ui/platform/print_job.h"

#include <cups/cups.h>

#include <QFile>
#include <algorithm>

namespace ui {

int SubmitPdfJob(const PdfJob& job) {
  cups_option_t* options = nullptr;
  int count = 0;
  const QByteArray copies = QByteArray::number(std::max(1, job.copies));
  count = cupsAddOption("copies", copies.constData(), count, &options);
  count =
      cupsAddOption("sides", job.two_sided ? "two-sided-long-edge" : "one-sided", count, &options);
  const QByteArray media = job.media.toUtf8();
  if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
  const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, job.queue.toUtf8().constData(),
                                QFile::encodeName(job.file).constData(),
                                job.title.toUtf8().constData(), count, options);
  cupsFreeOptions(count, options);
  return id;
}

bool JobActive(const QString& queue, int job) {
  cups_job_t* jobs = nullptr;
  const int count =
      cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
  const bool active = std::any_of(jobs, jobs + std::max(0, count),
                                  [job](const cups_job_t& j) { return j.id == job; });
  cupsFreeJobs(count, jobs);
  return active;
}

}  // namespace ui
