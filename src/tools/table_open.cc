#include "tools/table_open.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "storage/path.h"
#include "tools/table_commands.h"

namespace dbftool {

namespace {

bool Denied(int os_error) { return os_error == EACCES || os_error == EPERM || os_error == EROFS; }

// Why the layer refused the open without an error: the file's permissions,
// or another opener's hold on it.  The layer tells both the same way, so the
// file is opened here once more, as the layer tried to, to see which.
std::string Refusal(const std::string& file, bool readonly) {
  const int fd = ::open(file.c_str(), (readonly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Denied(errno) ? "access denied" : std::strerror(errno);
  ::close(fd);
  return "in use by another program";
}

std::string Failure(const std::string& file, const storage::Error& e) {
  using storage::ErrorCode;
  switch (e.code()) {
    case ErrorCode::kOpen:
      if (e.os_error() == ENOENT) return "not found";
      if (e.os_error() == ENOTSUP || e.os_error() == EISDIR) return "not a regular file";
      if (Denied(e.os_error())) return "access denied";
      break;
    case ErrorCode::kCorruption:
    case ErrorCode::kUnsupported:
      if (!e.filename().empty() && !storage::SameFile(e.filename(), file)) {
        return "its index " + e.filename() + " is damaged: " + e.description();
      }
      return "damaged: " + e.description();
    default:
      break;
  }
  if (e.os_error() != 0) return e.description() + ": " + std::strerror(e.os_error());
  return e.description();
}

storage::WorkArea& OpenTable(storage::Engine* engine, const std::string& table, bool shared,
                             bool readonly) {
  const std::string file = TableFile(table);
  bool opened = false;
  try {
    opened = engine->DBUSEAREA(true, "", table, "T", shared, readonly);
  } catch (const storage::StorageError& e) {
    throw ToolError(file + ": " + Failure(file, e.error()));
  }
  if (!opened) {
    throw ToolError(file + ": " +
                    (engine->NETERR() ? Refusal(file, readonly) : "cannot be opened"));
  }
  return engine->Current();
}

}  // namespace

std::string TableFile(const std::string& table) { return storage::ResolvePath(table, ".dbf"); }

storage::WorkArea& OpenToRead(storage::Engine* engine, const std::string& table) {
  engine->settings().repair_on_open = false;
  return OpenTable(engine, table, true, true);
}

storage::WorkArea& OpenToWrite(storage::Engine* engine, const std::string& table, bool shared) {
  return OpenTable(engine, table, shared, false);
}

}  // namespace dbftool
