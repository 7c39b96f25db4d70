// What the print system says about its queues: whether a queue is stopped or
// refuses jobs and why, its description and location, and the paper it
// starts on.  The printer lists, the first paper of a printer choice and the
// messages after printing are built from it.
//
// CurrentPrintQueues() asks the system's print server (the one CUPS_SERVER
// names, or the machine's own); a test puts a fake in its place for a scope
// with ScopedPrintQueues.  An unreachable server or an unknown queue gives a
// QueueState whose `known` is false.
#ifndef PRESTADORES_UI_PLATFORM_PRINT_QUEUES_H_
#define PRESTADORES_UI_PLATFORM_PRINT_QUEUES_H_

#include <QPageSize>
#include <QString>
#include <optional>

namespace ui {

struct QueueState {
  bool known = false;     // the print server answered for the queue
  bool stopped = false;   // the queue holds its jobs
  bool accepting = true;  // the queue takes new jobs
  QString reason{};       // the state's message, as the print server gives it
  QString info{};         // the queue's description
  QString location{};
  QString media{};         // the default paper's name, e.g. "na_letter_8.5x11in"
  bool two_sided = false;  // the queue can print on both sides
};

class PrintQueues {
 public:
  virtual ~PrintQueues() = default;
  virtual QueueState State(const QString& queue) const = 0;
};

const PrintQueues& CurrentPrintQueues();

// Puts `queues` in place of the print server while it lives.
class ScopedPrintQueues {
 public:
  explicit ScopedPrintQueues(const PrintQueues* queues);
  ~ScopedPrintQueues();
  ScopedPrintQueues(const ScopedPrintQueues&) = delete;
  ScopedPrintQueues& operator=(const ScopedPrintQueues&) = delete;

 private:
  const PrintQueues* previous_;
};

// The state in words: "Lista", "Detenida: Sin papel", "No acepta trabajos:
// ..." (the reason left out when the server gives none).
QString StateText(const QueueState& state);

// How a queue shows in a printer list: its name, its state when it is not
// ready, then its description and location, e.g.
// "carta — Detenida: Sin papel — Impresora Carta (Recepción)".
QString QueueLabel(const QString& queue, const QueueState& state);

// The paper a media name stands for: a size-named one
// ("na_letter_8.5x11in", "iso_a4_210x297mm") or a plain one ("Letter",
// "A4").  Nothing for a name not understood.
std::optional<QPageSize> PaperOfMedia(const QString& media);

}  // namespace ui

#endif  // PRESTADORES_UI_PLATFORM_PRINT_QUEUES_H_
