// The page device of a report (TPrinter): the printer the pages are laid out
// for, and the page files the pages are recorded into.
//
// Each page is recorded into a page file of its own (QPicture format) in the
// folder PageFolder() names; the files are deleted, and the printer's
// orientation at creation restored, when the device is destroyed (when the
// preview window that owns it closes).  Pages are laid out and printed on a
// printer of the device's own, set up like the chosen one at creation.  A page whose file cannot be
// made is reported in a warning box and kept in memory, so the run goes on.
//
// Beside its picture, a page may be said in a PageList (page_list.h) by the
// one drawing it, through Listing(): the lists go, packed, into one file of
// their own in the same folder (kept in memory when it cannot be made) and
// let the pages be written as PDF without playing them back.  A page drawn
// without asking for its list is unsayable.  Fonts are named in the lists
// by their index in the device's table (FontIndex).
#ifndef PRESTADORES_UI_REPORT_TPRINTER_H_
#define PRESTADORES_UI_REPORT_TPRINTER_H_

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "ui/report/page_list.h"

class QFile;
class QPrinter;

namespace ui {

class TPrinter {
 public:
  // The device prints on a printer of its own set up like `chosen`.
  TPrinter(QPrinter* chosen, const QString& document);
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  QPrinter* printer() const { return printer_; }
  const QString& cDocument() const { return document_; }
  // The name a PDF file of the pages is offered under, without ".pdf"
  // (the document name unless set).
  const QString& cFile() const { return file_name_; }
  void SetFile(const QString& name) { file_name_ = name; }
  const QString& cDir() const { return dir_; }
  QPageLayout::Orientation orientation_at_creation() const { return orientation_; }

  // Printable area of the printer's page, in printer pixels.
  int PageWidth() const;
  int PageHeight() const;
  void SetLandscape();
  // Size and orientation of the pages recorded (those of the first page).
  QSize RecordedSize() const { return recorded_size_; }
  QPageLayout::Orientation RecordedOrientation() const { return recorded_orientation_; }

  // Begins the next page and returns the painter that records it.  The first
  // page file that cannot be created is reported with "The temporal metafile
  // could not be created" (caption "Printer object Error").
  QPainter* StartPage();
  // Closes the page and writes its file; a file missing afterwards is
  // reported under "Print preview error".
  void EndPage();

  int nPage() const { return static_cast<int>(pages_.size()); }
  // Page files made so far (a page kept in memory has an empty name).
  QStringList aMeta() const;
  // The recorded page `index` (0-based), read back from its file.
  std::shared_ptr<QPicture> Page(int index) const;

  // The list of the page being made, now said by the caller; null between
  // pages.
  PageList* Listing();
  // The list of page `index` (0-based); nothing when it cannot be read back.
  std::optional<PageList> List(int index) const;
  // Whether every page from `from` to `to` (1-based) was said in full.
  bool Sayable(int from, int to) const;
  // The index of `font` in the table of fonts the lists name, added when new.
  int FontIndex(const QFont& font);
  const std::vector<QFont>& Fonts() const { return fonts_; }

  // The folder for page files: TEMP, else TMP (a trailing separator
  // removed), else the system's temporary folder when the one named does
  // not exist.
  static QString PageFolder();

 private:
  struct PageFile {
    QString name;                      // empty when kept in memory
    std::shared_ptr<QPicture> memory;  // set when there is no file
    qint64 list_at = -1;               // the packed list's place in lists_
    qint64 list_size = 0;
    QByteArray list;  // the packed list when lists_ failed
    bool sayable = false;
  };
  void KeepList();

  std::unique_ptr<QPrinter> own_;
  QPrinter* printer_;
  QString document_;
  QString file_name_;
  QString dir_;
  QPageLayout::Orientation orientation_;
  std::vector<PageFile> pages_;
  std::unique_ptr<QPicture> current_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QFile> file_;
  bool warned_ = false;
  PageList list_;
  bool listed_ = false;                   // the current page's list was asked for
  mutable std::unique_ptr<QFile> lists_;  // packed lists, one after another
  bool lists_failed_ = false;
  std::vector<QFont> fonts_;
  QSize recorded_size_;
  QPageLayout::Orientation recorded_orientation_;
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_TPRINTER_H_
