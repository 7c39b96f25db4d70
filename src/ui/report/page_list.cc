#include "ui/report/page_list.h"

#include <cstdint>
#include <cstring>

namespace ui {

namespace {

constexpr char kMark = 'L';

// Writes packed values at a cursor into room made beforehand.
struct Writer {
  char* p;
  void Unsigned(uint64_t v) {
    while (v >= 0x80) {
      *p++ = static_cast<char>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    *p++ = static_cast<char>(v);
  }
  void Signed(int64_t v) {
    Unsigned((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
  }
  // `text` as UTF-8 behind its length; a lone surrogate becomes U+FFFD.
  void Utf8(const QString& text) {
    char* length = p;
    p += 5;  // room for the length, moved up once it is known
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = c + text.size();
    char* start = p;
    while (c < end) {
      char32_t u = *c++;
      if (u >= 0xd800 && u < 0xe000) {
        if (u < 0xdc00 && c < end && *c >= 0xdc00 && *c < 0xe000) {
          u = 0x10000 + ((u - 0xd800) << 10) + (*c++ - 0xdc00);
        } else {
          u = 0xfffd;
        }
      }
      if (u < 0x80) {
        *p++ = static_cast<char>(u);
      } else if (u < 0x800) {
        *p++ = static_cast<char>(0xc0 | (u >> 6));
        *p++ = static_cast<char>(0x80 | (u & 0x3f));
      } else if (u < 0x10000) {
        *p++ = static_cast<char>(0xe0 | (u >> 12));
        *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3f));
        *p++ = static_cast<char>(0x80 | (u & 0x3f));
      } else {
        *p++ = static_cast<char>(0xf0 | (u >> 18));
        *p++ = static_cast<char>(0x80 | ((u >> 12) & 0x3f));
        *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3f));
        *p++ = static_cast<char>(0x80 | (u & 0x3f));
      }
    }
    const auto bytes = static_cast<size_t>(p - start);
    Writer head{length};
    head.Unsigned(bytes);
    std::memmove(head.p, start, bytes);
    p = head.p + bytes;
  }
};

// The most a value takes packed.
constexpr qsizetype kMostPerValue = 10;

// Reads packed values off the front of a byte range; any read past its end
// marks the reader bad and gives zeros.
class Reader {
 public:
  explicit Reader(const QByteArray& b) : p_(b.constData()), end_(p_ + b.size()) {}
  bool bad() const { return bad_; }
  bool at_end() const { return p_ == end_; }
  uint64_t Unsigned() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) break;
      const auto byte = static_cast<unsigned char>(*p_++);
      v |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return v;
    }
    bad_ = true;
    return 0;
  }
  int Signed() {
    const uint64_t u = Unsigned();
    return static_cast<int>(static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1));
  }
  const char* Bytes(qsizetype n) {
    if (n < 0 || end_ - p_ < n) {
      bad_ = true;
      p_ = end_;
      return nullptr;
    }
    const char* at = p_;
    p_ += n;
    return at;
  }

 private:
  const char* p_;
  const char* end_;
  bool bad_ = false;
};

}  // namespace

void PageList::AddText(int font, QPoint at, const QString& text) {
  items_.push_back({Item::kText, static_cast<int>(texts_.size())});
  texts_.push_back({font, at, text});
}

void PageList::AddLine(QPoint from, QPoint to, int width, QColor color) {
  items_.push_back({Item::kLine, static_cast<int>(lines_.size())});
  lines_.push_back({from, to, width, color.rgba()});
}

void PageList::AddFill(const QRect& rect, QColor color) {
  items_.push_back({Item::kFill, static_cast<int>(fills_.size())});
  fills_.push_back({rect, color.rgba()});
}

void PageList::Clear() { *this = PageList(); }

QByteArray PageList::Pack() const {
  qsizetype room = 1 + qsizetype(sizeof(double)) + 1 + kMostPerValue;
  for (const Item& i : items_) {
    room += 1 + 6 * kMostPerValue;
    if (i.kind == Item::kText) room += 3 * texts_[i.index].text.size();
  }
  QByteArray out(room, Qt::Uninitialized);
  Writer w{out.data()};
  *w.p++ = kMark;
  std::memcpy(w.p, &scale_, sizeof(double));
  w.p += sizeof(double);
  *w.p++ = static_cast<char>(unsayable_ ? 1 : 0);
  w.Unsigned(items_.size());
  for (const Item& i : items_) {
    *w.p++ = static_cast<char>(i.kind);
    switch (i.kind) {
      case Item::kText: {
        const Text& t = texts_[i.index];
        w.Unsigned(t.font);
        w.Signed(t.at.x());
        w.Signed(t.at.y());
        w.Utf8(t.text);
        break;
      }
      case Item::kLine: {
        const Line& l = lines_[i.index];
        w.Signed(l.from.x());
        w.Signed(l.from.y());
        w.Signed(l.to.x());
        w.Signed(l.to.y());
        w.Unsigned(l.width);
        w.Unsigned(l.color);
        break;
      }
      case Item::kFill: {
        const Fill& f = fills_[i.index];
        w.Signed(f.rect.x());
        w.Signed(f.rect.y());
        w.Signed(f.rect.width());
        w.Signed(f.rect.height());
        w.Unsigned(f.color);
        break;
      }
    }
  }
  out.truncate(w.p - out.data());
  return out;
}

std::optional<PageList> PageList::Unpack(const QByteArray& bytes) {
  if (bytes.size() < 1 + qsizetype(sizeof(double)) + 1 || bytes[0] != kMark) return std::nullopt;
  Reader in(bytes);
  in.Bytes(1);
  PageList list;
  std::memcpy(&list.scale_, in.Bytes(sizeof(double)), sizeof(double));
  list.unsayable_ = *in.Bytes(1) != 0;
  const uint64_t count = in.Unsigned();
  for (uint64_t n = 0; n < count && !in.bad(); ++n) {
    const char* kind = in.Bytes(1);
    if (kind == nullptr) break;
    switch (static_cast<unsigned char>(*kind)) {
      case Item::kText: {
        const int font = static_cast<int>(in.Unsigned());
        const int x = in.Signed();
        const int y = in.Signed();
        const auto size = static_cast<qsizetype>(in.Unsigned());
        const char* utf8 = in.Bytes(size);
        if (utf8 == nullptr) break;
        list.AddText(font, QPoint(x, y), QString::fromUtf8(utf8, size));
        break;
      }
      case Item::kLine: {
        const int x1 = in.Signed(), y1 = in.Signed(), x2 = in.Signed(), y2 = in.Signed();
        const int width = static_cast<int>(in.Unsigned());
        const auto color = static_cast<QRgb>(in.Unsigned());
        list.items_.push_back({Item::kLine, static_cast<int>(list.lines_.size())});
        list.lines_.push_back({QPoint(x1, y1), QPoint(x2, y2), width, color});
        break;
      }
      case Item::kFill: {
        const int x = in.Signed(), y = in.Signed(), w = in.Signed(), h = in.Signed();
        const auto color = static_cast<QRgb>(in.Unsigned());
        list.items_.push_back({Item::kFill, static_cast<int>(list.fills_.size())});
        list.fills_.push_back({QRect(x, y, w, h), color});
        break;
      }
      default:
        return std::nullopt;
    }
  }
  if (in.bad() || !in.at_end() || list.items_.size() != count) return std::nullopt;
  return list;
}

}  // namespace ui
