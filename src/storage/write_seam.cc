#include "storage/write_seam.h"

namespace storage::write_seam {

namespace {
int64_t limit = -1;
int64_t count = 0;
bool stopped = false;
}  // namespace

void StopAfter(int64_t changes) {
  limit = changes;
  count = 0;
  stopped = false;
}

bool Stopped() { return stopped; }

int64_t Count() { return count; }

bool Pass() {
  if (limit < 0) return true;
  if (stopped || count >= limit) {
    stopped = true;
    return false;
  }
  ++count;
  return true;
}

}  // namespace storage::write_seam
