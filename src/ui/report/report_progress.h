// The progress window of a report run: a modal window captioned with the
// document name that makes every page as soon as it is shown, showing the
// number of the page being made (label "101"), and closes itself.  Its
// "&Cancelar" button ("2"), Escape and the close box set the report's lBreak
// and close it.
#ifndef PRESTADORES_UI_REPORT_REPORT_PROGRESS_H_
#define PRESTADORES_UI_REPORT_REPORT_PROGRESS_H_

namespace ui {

class TReport;

void RunWithProgress(TReport* report);

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_PROGRESS_H_
