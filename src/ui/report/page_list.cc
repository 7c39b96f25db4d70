#include "ui/report/page_list.h"

#include <cstdint>
#include <cstring>

namespace ui {

namespace {

constexpr char kMark = 'L';

void PutUnsigned(QByteArray* out, uint64_t v) {
  while (v >= 0x80) {
    out->append(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out->append(static_cast<char>(v));
}

void PutSigned(QByteArray* out, int64_t v) {
  PutUnsigned(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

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
  QByteArray out;
  out.reserve(64 + 24 * static_cast<qsizetype>(items_.size()));
  out.append(kMark);
  char scale[sizeof(double)];
  std::memcpy(scale, &scale_, sizeof scale);
  out.append(scale, sizeof scale);
  out.append(static_cast<char>(unsayable_ ? 1 : 0));
  PutUnsigned(&out, items_.size());
  for (const Item& i : items_) {
    out.append(static_cast<char>(i.kind));
    switch (i.kind) {
      case Item::kText: {
        const Text& t = texts_[i.index];
        PutUnsigned(&out, t.font);
        PutSigned(&out, t.at.x());
        PutSigned(&out, t.at.y());
        const QByteArray utf8 = t.text.toUtf8();
        PutUnsigned(&out, utf8.size());
        out.append(utf8);
        break;
      }
      case Item::kLine: {
        const Line& l = lines_[i.index];
        PutSigned(&out, l.from.x());
        PutSigned(&out, l.from.y());
        PutSigned(&out, l.to.x());
        PutSigned(&out, l.to.y());
        PutUnsigned(&out, l.width);
        PutUnsigned(&out, l.color);
        break;
      }
      case Item::kFill: {
        const Fill& f = fills_[i.index];
        PutSigned(&out, f.rect.x());
        PutSigned(&out, f.rect.y());
        PutSigned(&out, f.rect.width());
        PutSigned(&out, f.rect.height());
        PutUnsigned(&out, f.color);
        break;
      }
    }
  }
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
