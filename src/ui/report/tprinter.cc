/*
 * Records report pages. StartPage opens a QPicture and a temporary page file. EndPage saves the
 * picture to that file, or keeps it in memory when the file is missing, and KeepList stores the
 * page's packed PageList in one shared lists file or in memory. Page and List read a page back by
 * 0-based index. The destructor deletes the files and restores the orientation read at creation.
 * StartPage and EndPage alternate, and Listing answers only between them.
 */
#include "ui/report/tprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include "ui/message/msg_box.h"
#include "ui/report/printer.h"

namespace ui {

QString TPrinter::PageFolder() {
  QString named = qEnvironmentVariable("TEMP");
  if (named.isEmpty()) named = qEnvironmentVariable("TMP");
  // Trailing separators are chopped, but at least one character stays, so "/" remains a folder
  // name.
  while (named.size() > 1 &&
         (named.endsWith(QLatin1Char('\\')) || named.endsWith(QLatin1Char('/')))) {
    named.chop(1);
  }
  if (!named.isEmpty() && QFileInfo(named).isDir()) return named;
  return QDir::tempPath();
}

namespace {

// A device of its own for the report, set up like the chosen printer, so
// that a later printer choice or an orientation switch leaves the choice
// alone.
std::unique_ptr<QPrinter> CopyOf(QPrinter* chosen) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // A native printer is copied by name; any other format becomes a PDF under the chosen output
  // name.
  if (chosen->outputFormat() == QPrinter::NativeFormat) {
    p->setPrinterName(chosen->printerName());
  } else {
    SetPdfFile(p.get(), chosen->outputFileName());
  }
  p->setResolution(chosen->resolution());
  p->setFullPage(chosen->fullPage());
  p->setPageLayout(chosen->pageLayout());
  p->setCopyCount(chosen->copyCount());
  p->setColorMode(chosen->colorMode());
  p->setDuplex(chosen->duplex());
  return p;
}

}  // namespace

TPrinter::TPrinter(QPrinter* chosen, const QString& document)
    : own_(CopyOf(chosen)),
      printer_(own_.get()),
      document_(document),
      file_name_(document),
      dir_(PageFolder()),
      orientation_(printer_->pageLayout().orientation()),
      recorded_orientation_(orientation_) {}

TPrinter::~TPrinter() {
  // The recording painter and the open page file are released before the finished pages' files are
  // removed.
  painter_.reset();
  file_.reset();
  if (lists_) {
    lists_->close();
    QFile::remove(lists_->fileName());
  }
  for (const PageFile& p : pages_) {
    if (!p.name.isEmpty()) QFile::remove(p.name);
  }
  if (printer_->pageLayout().orientation() != orientation_)
    printer_->setPageOrientation(orientation_);
}

int TPrinter::PageWidth() const { return printer_->width(); }
int TPrinter::PageHeight() const { return printer_->height(); }

void TPrinter::SetLandscape() { printer_->setPageOrientation(QPageLayout::Landscape); }

QPainter* TPrinter::StartPage() {
  // Size and orientation are read at the first page only, so a later switch leaves RecordedSize as
  // it was.
  if (pages_.empty()) {
    recorded_size_ = QSize(PageWidth(), PageHeight());
    recorded_orientation_ = printer_->pageLayout().orientation();
  }
  auto file = std::make_unique<QTemporaryFile>(dir_ + QStringLiteral("/page-XXXXXX.pic"));
  file->setAutoRemove(false);
  // When the file cannot be opened, file_ stays null and EndPage keeps the page in memory. warned_
  // limits the alert to once per device.
  if (file->open()) file_ = std::move(file);
  if (!file_ && !warned_) {
    warned_ = true;
    MSGALERT(QStringLiteral("The temporal metafile could not be created"),
             QStringLiteral("Printer object Error"));
  }
  list_.Clear();
  listed_ = false;
  current_ = std::make_unique<QPicture>();
  painter_ = std::make_unique<QPainter>(current_.get());
  // A picture plays back scaled by the target's resolution over its own, so
  // the page is recorded in printer pixels scaled down by the same ratio and
  // plays back one to one on the printer.
  painter_->scale(double(current_->logicalDpiX()) / printer_->logicalDpiX(),
                  double(current_->logicalDpiY()) / printer_->logicalDpiY());
  return painter_.get();
}

void TPrinter::EndPage() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  PageFile page;
  if (file_) {
    page.name = file_->fileName();
    bool saved = current_->save(file_.get());
    file_->close();
    file_.reset();
    // A failed save or a vanished file drops the name, so the page falls back to the in-memory
    // picture below.
    if (!saved || !QFile::exists(page.name)) {
      MSGALERT(QStringLiteral("Could not create temporary file: ") + page.name +
                   QStringLiteral("\r\n\r\nPlease check your free space on your hard drive "
                                  "\r\nand the amount of files handles available."),
               QStringLiteral("Print preview error"));
      QFile::remove(page.name);
      page.name.clear();
    }
  }
  if (page.name.isEmpty()) page.memory = std::shared_ptr<QPicture>(current_.release());
  current_.reset();
  pages_.push_back(std::move(page));
  KeepList();
}

void TPrinter::KeepList() {
  PageFile& page = pages_.back();
  // A page whose list was never asked for through Listing is unsayable, even when its list is
  // empty.
  if (!listed_) list_.SetUnsayable();
  page.sayable = !list_.unsayable();
  const QByteArray packed = list_.Pack();
  list_.Clear();
  // The lists file is tried once per device; after a failure, each later page keeps its list in
  // memory.
  if (!lists_ && !lists_failed_) {
    auto file = std::make_unique<QTemporaryFile>(dir_ + QStringLiteral("/lists-XXXXXX.dat"));
    file->setAutoRemove(false);
    if (file->open()) {
      lists_ = std::move(file);
    } else {
      lists_failed_ = true;
    }
  }
  if (lists_) {
    const qint64 at = lists_->size();
    // Each list is appended at the file's end, and list_at records where. A failed seek or a short
    // write leaves list_at at -1 and keeps the bytes in page.list.
    if (lists_->seek(at) && lists_->write(packed) == packed.size()) {
      page.list_at = at;
      page.list_size = packed.size();
      return;
    }
  }
  page.list = packed;
}

PageList* TPrinter::Listing() {
  if (!painter_) return nullptr;
  listed_ = true;
  return &list_;
}

std::optional<PageList> TPrinter::List(int index) const {
  if (index < 0 || index >= nPage()) return std::nullopt;
  const PageFile& p = pages_[index];
  if (p.list_at < 0) return PageList::Unpack(p.list);
  // The flush makes bytes still buffered from earlier writes readable at list_at.
  if (!lists_ || !lists_->flush() || !lists_->seek(p.list_at)) return std::nullopt;
  return PageList::Unpack(lists_->read(p.list_size));
}

bool TPrinter::Sayable(int from, int to) const {
  // The range is 1-based and inclusive; an empty or out-of-range range answers false.
  if (from < 1 || to > nPage() || from > to) return false;
  for (int i = from; i <= to; ++i) {
    if (!pages_[i - 1].sayable) return false;
  }
  return true;
}

int TPrinter::FontIndex(const QFont& font) {
  // Equal fonts share one index, and indices are only appended, so indices already written into
  // lists stay valid.
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i] == font) return static_cast<int>(i);
  }
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size()) - 1;
}

QStringList TPrinter::aMeta() const {
  QStringList names;
  for (const PageFile& p : pages_) names << p.name;
  return names;
}

std::shared_ptr<QPicture> TPrinter::Page(int index) const {
  if (index < 0 || index >= nPage()) return nullptr;
  const PageFile& p = pages_[index];
  // A page kept in memory is shared, while a filed page is loaded anew on each call.
  if (p.memory) return p.memory;
  auto picture = std::make_shared<QPicture>();
  picture->load(p.name);
  return picture;
}

}  // namespace ui
