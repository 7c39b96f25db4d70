#include "ui/browse/key_scale.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "storage/work_area.h"

namespace ui {
namespace {

size_t CommonPrefix(std::string_view a, std::string_view b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

bool DigitsAndBlanks(std::string_view s) {
  return s.find_first_not_of(" 0123456789") == std::string_view::npos;
}

}  // namespace

bool KeyScale::Load(storage::WorkArea* a) {
  const std::string name = a->ORDNAME();
  if (name.empty()) return false;
  for (storage::CdxFile* file : a->Indexes()) {
    storage::CdxTag* tag = file->FindTag(name);
    if (tag == nullptr) continue;
    if (tag->expression() != expression_ || !expr_) {
      expression_ = tag->expression();
      try {
        expr_ = storage::KeyExpr::Parse(expression_, a->fields());
      } catch (const std::exception&) {
        expr_.reset();
      }
    }
    std::optional<storage::CdxEntry> f = tag->First(), l = tag->Last();
    if (!f || !l || !expr_) return false;
    first_ = std::move(f->key);
    last_ = std::move(l->key);
    common_ = CommonPrefix(first_, last_);
    decimal_ = DigitsAndBlanks(std::string_view(first_).substr(common_)) &&
               DigitsAndBlanks(std::string_view(last_).substr(common_));
    return true;
  }
  return false;
}

double KeyScale::Rank(std::string_view key) const {
  double v = 0;
  if (decimal_) {
    for (size_t at = common_; at < key.size() && at < common_ + kDigits; ++at) {
      v = v * 10 + (key[at] >= '0' && key[at] <= '9' ? key[at] - '0' : 0);
    }
    return v;
  }
  return Raw(key);
}

double KeyScale::Raw(std::string_view key) const {
  double v = 0;
  for (int i = 0; i < kBytes; ++i) {
    const size_t at = common_ + static_cast<size_t>(i);
    v = v * 256 + (at < key.size() ? static_cast<unsigned char>(key[at]) : 0);
  }
  return v;
}

std::string KeyScale::FromRaw(double v) const {
  std::string tail(kBytes, '\0');
  for (int i = kBytes - 1; i >= 0; --i) {
    const double byte = std::fmod(v, 256.0);
    tail[static_cast<size_t>(i)] = static_cast<char>(static_cast<unsigned char>(byte));
    v = (v - byte) / 256.0;
  }
  std::string key = first_.substr(0, common_) + tail;
  key.resize(std::min(key.size(), last_.size()));
  return key;
}

double KeyScale::Place(storage::WorkArea* a) const {
  const double lo = Rank(first_), hi = Rank(last_);
  if (a->DBEOF()) return 1;
  if (hi <= lo) return 0;
  const std::string key = expr_->Evaluate(a->RecordBytes());
  return std::clamp((Rank(key) - lo) / (hi - lo), 0.0, 1.0);
}

double KeyScale::PlaceOf(storage::WorkArea* a) { return Load(a) ? Place(a) : -1; }

bool KeyScale::Seek(storage::WorkArea* a, double place) {
  if (!Load(a)) return false;
  double lo = Raw(first_), hi = Raw(last_);
  while (lo < hi) {
    const double mid = std::floor((lo + hi) / 2);
    a->DBSEEK(FromRaw(mid), true);
    if (Place(a) < place) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  a->DBSEEK(FromRaw(lo), true);
  return true;
}

}  // namespace ui
