// dbftool's operations on the compound indexes of a table.  Like the table
// commands, each opens the table in its own Engine and closes it before
// returning; failures raise ToolError or storage::StorageError.
#ifndef PRESTADORES_TOOLS_INDEX_COMMANDS_H_
#define PRESTADORES_TOOLS_INDEX_COMMANDS_H_

#include <ostream>
#include <string>
#include <vector>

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

// Verifies the table and every tag of its structural index: the header's
// record count against the records the file holds, the numbers' text, and
// for each tag one key per record, the right key text, the right order.
// Writes "tags: " and the tag names in file order, each tag of
// `required_tags` (any letter case) that the index lacks as a problem, then
// "ok" or one line per problem; notes (changes cut short that the next open
// for writing puts right) start with "note: ".  Returns false when there was
// any problem.  Opens the table read-only and changes no byte of any file.
bool Check(const std::string& table, const std::vector<std::string>& required_tags,
           std::ostream& out);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_INDEX_COMMANDS_H_
