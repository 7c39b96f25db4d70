// The operations of dbftool on one table, each opening the table in its own
// Engine and closing it before returning.  Failures raise ToolError (bad
// input, caught before anything is written) or storage::StorageError (from
// the table layer).  Paths are taken as the layer takes them.
#ifndef PRESTADORES_TOOLS_TABLE_COMMANDS_H_
#define PRESTADORES_TOOLS_TABLE_COMMANDS_H_

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dbftool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the header facts and one "field:" line per field (shared, read-only
// open).  The format is documented in dbftool's help.
void Info(const std::string& table, std::ostream& out);

// Creates a table from "NAME:TYPE:WIDTH[:DEC]" specs (WIDTH may be left out
// for D and L).  Refuses a bad spec or structure before touching any file, and
// an existing file unless `replace`.
void Create(const std::string& table, const std::vector<std::string>& specs, bool replace);

struct AppendOptions {
  bool shared = false;   // open shared (record locks) instead of exclusive
  int commit_every = 0;  // commit after every N records, 0: only on close
};

// Appends the records of `csv`, whose first record names the fields (any
// subset, any order, any case).  Checks every value before appending the
// first record.  With options.commit_every, writes "committed N" to `out`
// once every N records are committed (N counts the records appended so far)
// and once more at the end for the rest.
void Append(const std::string& table, std::string_view csv, const AppendOptions& options,
            std::ostream& out);

// Writes the table as CSV: "RECNO,DELETED," and the field names, then one
// record per line in natural order, or in the order of `tag` when it is not
// empty; deleted records only when `all`.
void Dump(const std::string& table, bool all, const std::string& tag, std::ostream& out);

// Sets "FIELD=VALUE" assignments in record `recno` (shared open, record lock).
void Replace(const std::string& table, const std::string& recno,
             const std::vector<std::string>& assignments);

// Marks record `recno` deleted (shared open, record lock).
void Delete(const std::string& table, const std::string& recno);

// Drops deleted records (exclusive open).
void Pack(const std::string& table);

// Copies the structure and live records of `table` to `target`; refuses an
// existing target unless `replace`.
void Copy(const std::string& table, const std::string& target, bool replace);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_TABLE_COMMANDS_H_
