// dbftool's operations on the compound indexes of a table.  Like the table
// commands, each opens the table in its own Engine and closes it before
// returning; failures raise ToolError or storage::StorageError.
#ifndef PRESTADORES_TOOLS_INDEX_COMMANDS_H_
#define PRESTADORES_TOOLS_INDEX_COMMANDS_H_

#include <ostream>
#include <string>

namespace dbftool {

// Builds (or rebuilds) tag `tag` with key `expression` over every record in
// record-number order, into `index_file` or, when empty, the table's
// structural index.  Opens the table exclusive.
void Index(const std::string& table, const std::string& tag, const std::string& expression,
           const std::string& index_file);

// One line per tag of the structural index in file order:
// name TAB expression TAB key length TAB number of keys.
void Tags(const std::string& table, std::ostream& out);

// Seeks `key` (UTF-8, converted to the table's code page) in `tag` and
// writes the record number the table then stands on (or EOF), a blank, and
// "found" or "notfound".
void Seek(const std::string& table, const std::string& tag, const std::string& key, bool soft,
          std::ostream& out);

// Verifies every tag of the structural index against the table: one key per
// record, the right key text, the right order.  Writes "ok" or one line per
// problem; returns false when there was any.
bool Check(const std::string& table, std::ostream& out);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_INDEX_COMMANDS_H_
