// How dbftool opens a table, and what it says when the open fails.
//
// An open that fails raises ToolError naming the table file and one plain
// reason: "access denied" (the system's permissions refuse the file, or
// refuse writing it to a command that writes), "in use by another program"
// (another opener holds it in a way that forbids this open), "not found",
// "not a regular file" (a folder or a device under the table's name), or
// "damaged: " and the reason the table layer gives (for a damaged index
// file, the index is named too).
#ifndef PRESTADORES_TOOLS_TABLE_OPEN_H_
#define PRESTADORES_TOOLS_TABLE_OPEN_H_

#include <string>

#include "storage/engine.h"

namespace dbftool {

// Opens `table` shared and read-only as the current work area of `engine`,
// which is set to repair nothing on open: no byte of the table or of its
// index files changes, whatever state a change cut short left them in.
storage::WorkArea& OpenToRead(storage::Engine* engine, const std::string& table);

// Opens `table` for writing, shared or exclusive, as the current work area
// of `engine`.
storage::WorkArea& OpenToWrite(storage::Engine* engine, const std::string& table, bool shared);

// The table file `table` names, as the layer resolves it.
std::string TableFile(const std::string& table);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_TABLE_OPEN_H_
