#include "ui/platform/print_queues.h"

#include <cups/cups.h>

#include <QRegularExpression>
#include <QSizeF>
#include <memory>

namespace ui {

namespace {

QString Text(ipp_t* response, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO);
  const char* s = a != nullptr ? ippGetString(a, 0, nullptr) : nullptr;
  return s != nullptr ? QString::fromUtf8(s) : QString();
}

class ServerQueues : public PrintQueues {
 public:
  QueueState State(const QString& queue) const override {
    QueueState state;
    if (queue.isEmpty()) return state;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kWanted[] = {
        "printer-state",  "printer-state-message", "printer-is-accepting-jobs",
        "printer-info",   "printer-location",      "media-default",
        "sides-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    // cupsDoRequest frees the request.
    std::unique_ptr<ipp_t, decltype(&ippDelete)> response(
        cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), &ippDelete);
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return state;
    ipp_t* r = response.get();
    state.known = true;
    if (ipp_attribute_t* a = ippFindAttribute(r, "printer-state", IPP_TAG_ENUM)) {
      state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    }
    if (ipp_attribute_t* a = ippFindAttribute(r, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
      state.accepting = ippGetBoolean(a, 0) != 0;
    }
    state.reason = Text(r, "printer-state-message").trimmed();
    state.info = Text(r, "printer-info").trimmed();
    state.location = Text(r, "printer-location").trimmed();
    state.media = Text(r, "media-default");
    if (ipp_attribute_t* a = ippFindAttribute(r, "sides-supported", IPP_TAG_KEYWORD)) {
      state.two_sided = ippContainsString(a, "two-sided-long-edge") != 0;
    }
    return state;
  }
};

const PrintQueues*& Current() {
  static const ServerQueues server;
  static const PrintQueues* current = &server;
  return current;
}

}  // namespace

const PrintQueues& CurrentPrintQueues() { return *Current(); }

ScopedPrintQueues::ScopedPrintQueues(const PrintQueues* queues) : previous_(Current()) {
  Current() = queues;
}

ScopedPrintQueues::~ScopedPrintQueues() { Current() = previous_; }

QString StateText(const QueueState& state) {
  QString text;
  if (!state.accepting) {
    text = QStringLiteral("No acepta trabajos");
  } else if (state.stopped) {
    text = QStringLiteral("Detenida");
  } else {
    return QStringLiteral("Lista");
  }
  if (!state.reason.isEmpty()) text += QStringLiteral(": ") + state.reason;
  return text;
}

QString QueueLabel(const QString& queue, const QueueState& state) {
  QString label = queue;
  const QString dash = QStringLiteral(" — ");
  if (state.known && (state.stopped || !state.accepting)) label += dash + StateText(state);
  QString about = state.info;
  if (about == queue) about.clear();
  if (!state.location.isEmpty()) {
    about = about.isEmpty() ? state.location
                            : about + QStringLiteral(" (") + state.location + QLatin1Char(')');
  }
  if (!about.isEmpty()) label += dash + about;
  return label;
}

std::optional<QPageSize> PaperOfMedia(const QString& media) {
  // Size-named media end in WIDTHxHEIGHT and their unit.
  static const QRegularExpression sized(
      QStringLiteral("_(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)(mm|in)$"));
  const QRegularExpressionMatch m = sized.match(media);
  if (m.hasMatch()) {
    const QSizeF size(m.captured(1).toDouble(), m.captured(2).toDouble());
    const QPageSize paper(
        size, m.captured(3) == QLatin1String("in") ? QPageSize::Inch : QPageSize::Millimeter,
        QString(), QPageSize::FuzzyMatch);
    if (paper.isValid()) return paper;
  }
  for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                   QPageSize::A3, QPageSize::A5, QPageSize::Executive}) {
    if (QPageSize::key(id).compare(media, Qt::CaseInsensitive) == 0) return QPageSize(id);
  }
  return std::nullopt;
}

}  // namespace ui
