// Report pages written straight into a PDF file (PdfWriter), from the lists
// that say them (page_list.h), without a paint engine.
//
// Each page gets the media size it is given, in points, and a transform
// from the list's positions (printer pixels, before the list's own scale)
// to the page's points, origin at the bottom left.  Texts are shown in the
// fonts of the device's font table (PdfFont), embedded as subsets at the
// end; lines are stroked, fills filled, in the order drawn.  Page contents
// and the font programs are deflated.
//
// A page holding a text that a PdfFont cannot say is refused (AddPage gives
// false) and the writer is then of no further use: the caller writes the
// pages another way.  The file is complete only after Finish; a writer
// destroyed before that removes what it wrote.
#ifndef PRESTADORES_UI_REPORT_PDF_WRITER_H_
#define PRESTADORES_UI_REPORT_PDF_WRITER_H_

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

#include "ui/report/page_list.h"

namespace ui {

class PdfFont;

class PdfWriter {
 public:
  // Opens `file` for writing; `title` goes into the document's information.
  PdfWriter(const QString& file, const QString& title, std::vector<QFont> fonts);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // False once the file cannot be written or a page was refused.
  bool ok() const { return ok_; }
  bool AddPage(const PageList& list, QSizeF media, const QTransform& to_points);
  // Writes the fonts, the page tree and the cross-reference table.
  bool Finish();

 private:
  int NewObject();
  void Write(int object, const QByteArray& body);
  PdfFont* Font(int index);

  QFile file_;
  bool ok_ = false;
  bool finished_ = false;
  QByteArray title_;
  std::vector<QFont> font_defs_;
  std::vector<std::unique_ptr<PdfFont>> fonts_;
  std::vector<qint64> offsets_;  // per object number; [0] unused
  std::vector<int> pages_;       // page object numbers
  qint64 written_ = 0;
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PDF_WRITER_H_
