/*
 * Writes a PDF file object by object as pages arrive; each Write records the byte offset where its
 * object starts, and Finish turns those offsets into the cross-reference table. Object numbers 1
 * to 4 (catalog, page tree, resources, info) are reserved by the constructor but written last,
 * because they list pages and fonts that are known only at the end. Each page and its content
 * stream take fresh numbers from NewObject inside AddPage, and each used font's objects are
 * numbered in Finish. Once a write fails, ok_ is cleared and every later Write does nothing.
 */
#include "ui/report/pdf_writer.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "ui/report/pdf_font.h"

namespace ui {

namespace {

// Fixed object numbers, reserved in the constructor (offsets_ sized kInfo + 1) and written by
// Finish; page dictionaries name 2 and 3 literally.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;
constexpr int kInfo = 4;

// Page contents are packed for speed rather than size: they are mostly
// numbers and glyph numbers, which pack well at any level.
constexpr int kPageLevel = 1;

// The level defaults to the fast page level; DeflateAll asks for level 6.
QByteArray Deflate(const char* data, size_t size, int level = kPageLevel) {
  // A zlib stream behind the four bytes of length Qt puts first.
  return qCompress(reinterpret_cast<const uchar*>(data), static_cast<qsizetype>(size), level)
      .mid(4);
}

// Has the signature PdfFont::Objects takes for packing the font's streams.
QByteArray DeflateAll(const QByteArray& data) { return Deflate(data.constData(), data.size(), 6); }

// Appends `v` with at most two decimals, without trailing zeros.
void Number(std::string* out, double v) {
  // Rounding to hundredths first keeps the decimals exact: 3.14159 becomes 314 and prints 3.14,
  // 3.1 becomes 310 and prints 3.1, 0.999 becomes 100 and prints 1, and -0.004 rounds to 0, so no
  // minus sign is written.
  int64_t hundredths = std::llround(v * 100.0);
  if (hundredths < 0) {
    out->push_back('-');
    hundredths = -hundredths;
  }
  char digits[24];
  int n = 0;
  int64_t whole = hundredths / 100;
  // Whole digits are gathered least significant first, then pushed in reverse; the do-while makes
  // a zero whole part print as 0.
  do {
    digits[n++] = char('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (n > 0) out->push_back(digits[--n]);
  const int cents = int(hundredths % 100);
  if (cents != 0) {
    out->push_back('.');
    out->push_back(char('0' + cents / 10));
    // The second decimal is written only when it is not zero: 305 hundredths give 3.05, 310 give
    // 3.1.
    if (cents % 10 != 0) out->push_back(char('0' + cents % 10));
  }
}

// Each number is followed by a space, so an operator can be appended right after.
void Numbers(std::string* out, std::initializer_list<double> values) {
  for (double v : values) {
    Number(out, v);
    out->push_back(' ');
  }
}

// Channels become 0 to 1 for the rg and RG operators; alpha is dropped.
void Color(std::string* out, QRgb c) {
  Numbers(out, {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0});
}

// A PDF text string in UTF-16, as hex.
QByteArray TextString(const QString& s) {
  QByteArray out = "<FEFF";
  // OR-ing 0x10000 always yields five hex digits, so right(4) keeps four with leading zeros: 0x41
  // becomes 10041, then 0041.
  for (QChar c : s) out += QByteArray::number(c.unicode() | 0x10000, 16).right(4).toUpper();
  return out + '>';
}

}  // namespace

PdfWriter::PdfWriter(const QString& file, const QString& title, std::vector<QFont> fonts)
    : file_(file), title_(TextString(title)), font_defs_(std::move(fonts)) {
  // One empty slot per font; Font builds a PdfFont only when a page first uses it.
  fonts_.resize(font_defs_.size());
  // Object 0 and the four fixed objects, all at offset 0 until written.
  offsets_.assign(kInfo + 1, 0);
  ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
  if (ok_) {
    // The second header line holds bytes above 127 so readers treat the file as binary; written_
    // counts from here for object offsets.
    const QByteArray start = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    ok_ = file_.write(start) == start.size();
    written_ = start.size();
  }
}

PdfWriter::~PdfWriter() {
  // Finish closes the file, so only an unfinished writer still has it open here.
  if (!finished_ && file_.isOpen()) {
    file_.close();
    file_.remove();
  }
}

int PdfWriter::NewObject() {
  // Numbers follow the fixed ones in order; the offset stays 0 until Write sets it.
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size()) - 1;
}

void PdfWriter::Write(int object, const QByteArray& body) {
  if (!ok_) return;
  // The offset points at the "n 0 obj" line. written_ still advances after a short write, but ok_
  // then blocks every later write.
  offsets_[object] = written_;
  QByteArray out = QByteArray::number(object) + " 0 obj\n";
  out += body;
  out += "\nendobj\n";
  ok_ = file_.write(out) == out.size();
  written_ += out.size();
}

PdfFont* PdfWriter::Font(int index) {
  if (index < 0 || index >= static_cast<int>(fonts_.size())) return nullptr;
  // A face that fails is still kept, so it is not loaded again; Finish skips it.
  if (!fonts_[index]) fonts_[index] = std::make_unique<PdfFont>(font_defs_[index]);
  return fonts_[index]->usable() ? fonts_[index].get() : nullptr;
}

bool PdfWriter::AddPage(const PageList& list, QSizeF media, const QTransform& to_points) {
  if (!ok_) return false;
  // A list that already holds unsayable text fails the whole writer, not only this page.
  if (list.unsayable()) return ok_ = false;
  QTransform place = to_points;
  // The list's own scale applies before the caller's transform.
  if (list.scale() != 1.0) place = QTransform::fromScale(list.scale(), list.scale()) * to_points;
  // Only the x axis is measured: with to_points scaling by 72/300 and list scale 1, unit is 0.24
  // points per pixel, used for font sizes and line widths.
  const double unit = std::hypot(place.m11(), place.m12());  // points per position unit

  std::string content;
  content.reserve(32768);
  // The fill state starts black, so black text emits no colour operator.
  content += "0 g 0 J\n";
  bool in_text = false;
  int font = -1;
  double size = -1;
  QRgb fill = qRgb(0, 0, 0), stroke = 0xffffffff;
  // Width -1 matches no line, so the first line always sets w.
  double width = -1;
  std::string shown;
  for (const PageList::Item& item : list.items()) {
    if (item.kind == PageList::Item::kText) {
      const PageList::Text& t = list.text(item);
      PdfFont* f = Font(t.font);
      shown.clear();
      // Returning here leaves the page unwritten and the writer failed.
      if (f == nullptr || !f->Show(t.text, &shown)) return ok_ = false;
      // An empty text changes no state and opens no text block.
      if (shown.empty()) continue;
      // Text is always filled black, so a colour left by a fill is reset first.
      if (fill != qRgb(0, 0, 0)) {
        content += "0 g\n";
        fill = qRgb(0, 0, 0);
      }
      if (!in_text) {
        content += "BT\n";
        in_text = true;
        // Forgetting the font makes the first text of each block set Tf again.
        font = -1;
      }
      const double s = f->pixel_size() * unit;
      // Within a block, Tf is written only when the font index or the size changes.
      if (t.font != font || s != size) {
        font = t.font;
        size = s;
        content += "/F" + std::to_string(font) + ' ';
        Number(&content, size);
        content += " Tf\n";
      }
      // The stretch scales the text matrix across, as glyph advances do.
      const QPointF at = place.map(QPointF(t.at));
      // Tm gives each text an absolute origin, independent of where the previous one ended; a
      // stretch of 90 gives 0.9 across.
      Numbers(&content, {f->stretch() / 100.0, 0, 0, 1, at.x(), at.y()});
      content += "Tm ";
      content += shown;
      continue;
    }
    // Lines and fills are drawn outside BT/ET, so any open text block ends first.
    if (in_text) {
      content += "ET\n";
      in_text = false;
    }
    if (item.kind == PageList::Item::kLine) {
      const PageList::Line& l = list.line(item);
      const double w = l.width * unit;
      if (w != width) {
        width = w;
        Number(&content, w);
        content += " w\n";
      }
      if (l.color != stroke) {
        stroke = l.color;
        Color(&content, stroke);
        content += "RG\n";
      }
      const QPointF a = place.map(QPointF(l.from)), b = place.map(QPointF(l.to));
      Numbers(&content, {a.x(), a.y()});
      content += "m ";
      Numbers(&content, {b.x(), b.y()});
      content += "l S\n";
    } else {
      const PageList::Fill& f = list.fill(item);
      if (f.color != fill) {
        fill = f.color;
        Color(&content, fill);
        content += "rg\n";
      }
      // mapRect gives the bounding box of the mapped rectangle, with positive width and height
      // even when y is flipped.
      const QRectF r = place.mapRect(QRectF(f.rect));
      Numbers(&content, {r.x(), r.y(), r.width(), r.height()});
      content += "re f\n";
    }
  }
  if (in_text) content += "ET\n";

  // The page refers to objects 2 and 3, which Finish writes later.
  const int page = NewObject();
  const int contents = NewObject();
  std::string box;
  Numbers(&box, {media.width(), media.height()});
  Write(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::fromStdString(box) +
                  "] /Resources 3 0 R /Contents " + QByteArray::number(contents) + " 0 R >>");
  const QByteArray packed = Deflate(content.data(), content.size());
  Write(contents, "<< /Length " + QByteArray::number(packed.size()) +
                      " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream");
  // Finish lists these numbers as the page tree's kids, in order.
  pages_.push_back(page);
  return ok_;
}

bool PdfWriter::Finish() {
  if (!ok_) return false;
  QByteArray font_refs;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    // Fonts never asked for, or unreadable, get no objects and no /F entry.
    if (!fonts_[i] || !fonts_[i]->usable()) continue;
    const int first = static_cast<int>(offsets_.size());
    for (int n = 0; n < PdfFont::kObjects; ++n) NewObject();
    // A tag of six capitals marks the font program as a subset.
    QByteArray tag = "PRSAAA";
    // Three letters from the font index: index 0 gives PRSAAA, index 27 gives PRSABB.
    tag[3] = char('A' + (i / 676) % 26);
    tag[4] = char('A' + (i / 26) % 26);
    tag[5] = char('A' + i % 26);
    const std::vector<QByteArray> objects = fonts_[i]->Objects(first, tag, &DeflateAll);
    for (int n = 0; n < PdfFont::kObjects; ++n) Write(first + n, objects[n]);
    font_refs +=
        "/F" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(first) + " 0 R ";
  }
  // A single resources object serves every page, naming each font /F plus its index as AddPage's
  // Tf does.
  Write(kResources, "<< /ProcSet [/PDF /Text] /Font << " + font_refs + ">> >>");
  QByteArray kids;
  for (int p : pages_) kids += QByteArray::number(p) + " 0 R ";
  Write(kPageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                       QByteArray::number(qulonglong(pages_.size())) + " >>");
  Write(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
  Write(kInfo,
        "<< /Title " + title_ + " /Creator " + TextString(QStringLiteral("Prestadores")) + " >>");
  // No table is written once any object failed.
  if (!ok_) return false;
  const qint64 xref = written_;
  QByteArray tail =
      "xref\n0 " + QByteArray::number(qulonglong(offsets_.size())) + "\n0000000000 65535 f \n";
  for (size_t n = 1; n < offsets_.size(); ++n) {
    // Adding 10^10 and keeping ten digits zero-pads the offset: 1234 becomes 0000001234, so every
    // entry is 20 bytes.
    tail += QByteArray::number(offsets_[n] + 10000000000LL).right(10) + " 00000 n \n";
  }
  tail += "trailer\n<< /Size " + QByteArray::number(qulonglong(offsets_.size())) +
          " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  ok_ = file_.write(tail) == tail.size();
  file_.close();
  // Closing flushes the file, so a late write error shows up only through error().
  ok_ = ok_ && file_.error() == QFileDevice::NoError;
  finished_ = ok_;
  // A failed file is removed here; the destructor removes only a file that is still open.
  if (!ok_) file_.remove();
  return ok_;
}

}  // namespace ui
