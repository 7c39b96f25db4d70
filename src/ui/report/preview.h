// The print preview window (RPREVIEW) over the pages of a report run.
//
// Opened maximized (Open) and deleted when closed, which deletes the page
// files and restores the printer's orientation.  Not modal, except while a
// modal screen runs: such a screen blocks every other window, so the
// preview then opens modal above it, and closing it gives the screen back.  Light grey background
// with the page(s) drawn white.  Buttons, in order: first, previous, next,
// last page, zoom, two pages, print, exit; then the page indicator
// ("Página: n / count") and "Factor:" 1 to 9 (a zoomed page is shown
// factor + 1 times as large as the whole-page view).  Keys unzoomed: Home,
// End, Page Up, Page Down change pages; zoomed: arrows and page keys scroll,
// Home and End go to the top-left and bottom-right corners.  The wheel
// pages unzoomed and scrolls zoomed.  Next on the last page and previous on
// the first only beep.  A double click zooms in at that point and out again.
// Print (also Ctrl+P): one page at once on the report's printer; otherwise the print
// dialog (printer and pages), then the chosen pages as one job.  Printing
// on "Archivo PDF" asks for the file first (PrintRange).
//
// A preview opened while its report is still making pages (Making) shows
// the pages made so far, its count growing with PagesAdded; until MadeAll
// print is off and a "Detener" button before exit stops the report, keeping
// the pages made.
#ifndef PRESTADORES_UI_REPORT_PREVIEW_H_
#define PRESTADORES_UI_REPORT_PREVIEW_H_

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPicture;
class QScrollArea;

namespace ui {

class TPrinter;

class TPreview : public QMainWindow {
  Q_OBJECT

 public:
  // `parent`: the window the preview belongs to (it stays a window of its
  // own, kept in front of its parent by the desktop).
  explicit TPreview(std::shared_ptr<TPrinter> device, QWidget* parent = nullptr);
  ~TPreview() override;

  TPrinter* device() const { return device_.get(); }
  int nPage() const { return page_ + 1; }  // current page, 1-based
  int PageCount() const;
  bool zoomed() const { return zoomed_; }
  bool two_pages() const { return two_; }
  int factor() const { return factor_; }
  QScrollArea* area() const { return area_; }
  QWidget* canvas() const { return canvas_; }
  QAction* action(const char* name) const;  // "first" ... "exit"

  // Shows the window maximized, in front and with the keyboard.
  void Open();

  void GoTo(int page);  // 1-based; clamped
  void Next();
  void Previous();
  void SetZoom(bool on, QPointF at = {-1, -1});
  void Print();

  // The report is still making pages; `stop` stops it.
  void Making(std::function<void()> stop);
  // More pages have been made.
  void PagesAdded();
  // The report has made its last page.
  void MadeAll();

  // Where page `index` (0-based) is drawn on the canvas and at what scale.
  QRectF PageRect(int index) const;
  double Scale() const;
  // The recorded page, read back from its file (the last two are kept).
  std::shared_ptr<QPicture> Page(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void ShowIndicator();  // "Página: n / count"
  void LayoutCanvas();
  double FitScale() const;

  std::shared_ptr<TPrinter> device_;
  QScrollArea* area_;
  QWidget* canvas_;
  QLabel* indicator_;
  QComboBox* factor_box_;
  int page_ = 0;
  bool zoomed_ = false;
  bool two_ = false;
  int factor_ = 1;
  std::vector<std::pair<int, std::shared_ptr<QPicture>>> cache_;
  std::function<void()> stop_;  // while the report makes pages
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PREVIEW_H_
