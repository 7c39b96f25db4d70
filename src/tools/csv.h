// Comma-separated values as RFC 4180 describes them: fields separated by
// commas, records by CRLF or LF, a field quoted with '"' when it holds a
// comma, a quote or a line break, a quote inside a quoted field doubled.
#ifndef PRESTADORES_TOOLS_CSV_H_
#define PRESTADORES_TOOLS_CSV_H_

#include <string>
#include <string_view>
#include <vector>

namespace dbftool {

using CsvRow = std::vector<std::string>;

// A parsed record and the line of the input it starts on (from 1).
struct CsvRecord {
  int line = 0;
  CsvRow fields;
};

// Splits `text` into records.  A UTF-8 byte-order mark at the start is
// dropped, and so are empty lines (a record holding one empty field is
// written as "").  Returns false with *error naming the line when a quoted
// field is not closed or a quote stands where none may.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>* records, std::string* error);

// Appends `fields` as one record ending in "\n", quoting where needed.
void AppendCsvRow(const CsvRow& fields, std::string* out);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_CSV_H_
