#include "tools/table_commands.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <map>

#include "storage/codepage.h"
#include "storage/dbf_header.h"
#include "storage/engine.h"
#include "storage/path.h"
#include "tools/csv.h"
#include "tools/field_text.h"
#include "tools/record_count.h"
#include "tools/table_open.h"

namespace dbftool {

namespace {

std::string Hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

bool Exists(const std::string& table) {
  struct stat st;
  return ::stat(storage::ResolvePath(table, ".dbf").c_str(), &st) == 0;
}

uint32_t ParseRecno(const std::string& text) {
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw ToolError("bad record number '" + text + "'");
  }
  unsigned long long v = std::stoull(text);
  if (v == 0 || v > UINT32_MAX) throw ToolError("bad record number '" + text + "'");
  return static_cast<uint32_t>(v);
}

// Stands on record `recno` or throws.
void GotoRecord(storage::WorkArea& wa, const std::string& recno_text) {
  uint32_t recno = ParseRecno(recno_text);
  wa.DBGOTO(recno);
  if (wa.DBEOF()) {
    throw ToolError("no record " + recno_text + " (the table has " + std::to_string(wa.RECCOUNT()) +
                    ")");
  }
  if (!wa.RLOCK()) throw ToolError("record " + recno_text + " is locked elsewhere");
}

storage::FieldDef ParseFieldSpec(const std::string& spec) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = spec.find(':', start);
    parts.push_back(spec.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  auto number = [&](const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) {
      throw ToolError("bad field spec '" + spec + "': '" + s + "' is not a number");
    }
    return std::stoi(s);
  };
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) {
    throw ToolError("bad field spec '" + spec + "' (want NAME:TYPE:WIDTH[:DEC])");
  }
  storage::FieldDef f;
  f.name = parts[0];
  f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  if (parts.size() >= 3) {
    f.width = number(parts[2]);
  } else if (f.type == 'D' || f.type == 'L') {
    f.width = f.type == 'D' ? 8 : 1;
  } else {
    throw ToolError("bad field spec '" + spec + "': width missing");
  }
  if (parts.size() == 4) f.decimals = number(parts[3]);
  return f;
}

}  // namespace

void Info(const std::string& table, std::ostream& out) {
  storage::Engine engine;
  storage::WorkArea& wa = OpenToRead(&engine, table);
  const CountFinding finding = CompareCount(wa);
  const storage::TableHeader& h = wa.header();
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + h.update_year, h.update_month,
                h.update_day);
  out << "version: " << Hex(h.version) << "\n"
      << "updated: " << date << "\n"
      << "records: " << wa.RECCOUNT() << "\n"
      << "header length: " << h.header_length << "\n"
      << "record length: " << h.record_length << "\n"
      << "flags: " << Hex(h.flags) << "\n"
      << "codepage mark: " << Hex(h.codepage_mark) << "\n"
      << "codepage: " << wa.codepage() << "\n"
      << "fields: " << h.fields.size() << "\n";
  for (const storage::FieldDef& f : h.fields) {
    out << "field: " << f.name << " " << f.type << " " << f.width << " " << f.decimals << "\n";
  }
  engine.DBCLOSEALL();
  ThrowIfDamaged(table, finding);
}

void Create(const std::string& table, const std::vector<std::string>& specs, bool replace) {
  std::vector<storage::FieldDef> fields;
  for (const std::string& s : specs) fields.push_back(ParseFieldSpec(s));
  std::vector<storage::FieldDef> checked = fields;
  std::string why;
  if (!storage::ValidateStructure(&checked, &why)) throw ToolError("bad structure: " + why);
  if (!replace && Exists(table)) {
    throw ToolError(table + ": file exists (use --force to replace it)");
  }
  storage::Engine engine;
  engine.DBCREATE(table, std::move(fields), {.replace_existing = replace});
}

void Append(const std::string& table, std::string_view csv, const AppendOptions& options,
            std::ostream& out) {
  std::vector<CsvRecord> records;
  std::string why;
  if (!ParseCsv(csv, &records, &why)) throw ToolError(why);
  if (records.empty()) throw ToolError("CSV has no header row");

  storage::Engine engine;
  storage::WorkArea& wa = OpenToWrite(&engine, table, options.shared);

  // Map the header to fields, then check every value before appending.
  const CsvRow& header = records[0].fields;
  std::vector<int> index;
  std::map<int, std::string> seen;
  for (const std::string& name : header) {
    int i = wa.FieldIndex(name);
    if (i < 0) throw ToolError("CSV header: no field '" + name + "' in " + table);
    if (!seen.emplace(i, name).second) throw ToolError("CSV header: field '" + name + "' twice");
    index.push_back(i);
  }
  std::vector<std::vector<FieldInput>> rows;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    if (rec.fields.size() != header.size()) {
      throw ToolError("CSV line " + std::to_string(rec.line) + ": " +
                      std::to_string(rec.fields.size()) + " values for " +
                      std::to_string(header.size()) + " columns");
    }
    std::vector<FieldInput> row(header.size());
    for (size_t c = 0; c < header.size(); ++c) {
      if (!ParseFieldText(wa, index[c], rec.fields[c], &row[c], &why)) {
        throw ToolError("CSV line " + std::to_string(rec.line) + ": " + why);
      }
    }
    rows.push_back(std::move(row));
  }

  size_t done = 0, told = 0;
  auto tell = [&] {
    out << "committed " << done << "\n";
    out.flush();
    told = done;
  };
  for (const std::vector<FieldInput>& row : rows) {
    wa.DBAPPEND();
    // Another process's append holds the header: wait for it a while.
    for (int tries = 0; engine.NETERR() && tries < 50; ++tries) wa.DBAPPEND();
    if (engine.NETERR()) {
      throw ToolError(table + ": cannot append, the table stays locked elsewhere (" +
                      std::to_string(done) + " records appended)");
    }
    for (const FieldInput& in : row) StoreFieldInput(&wa, in);
    ++done;
    if (options.commit_every > 0 && done % options.commit_every == 0) {
      wa.DBCOMMIT();
      if (options.shared) wa.DBUNLOCK();
      tell();
    }
  }
  engine.DBCLOSEALL();
  if (options.commit_every > 0 && told != done) tell();
}

void Dump(const std::string& table, bool all, const std::string& tag, std::ostream& out) {
  storage::Engine engine;
  engine.settings().deleted_hidden = !all;
  storage::WorkArea& wa = OpenToRead(&engine, table);
  const CountFinding finding = CompareCount(wa);
  if (!tag.empty()) {
    wa.ORDSETFOCUS(tag);
    if (wa.ORDNAME().empty()) throw ToolError(table + ": no tag " + tag);
  }
  const std::vector<storage::FieldDef>& fields = wa.fields();
  const int codepage = wa.codepage();
  CsvRow row{"RECNO", "DELETED"};
  for (const storage::FieldDef& f : fields) row.push_back(storage::ToUtf8(f.name, codepage));
  std::string text;
  AppendCsvRow(row, &text);
  out << text;
  for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP(1)) {
    row.clear();
    row.push_back(std::to_string(wa.RECNO()));
    row.push_back(wa.DELETED() ? "*" : "");
    for (size_t i = 0; i < fields.size(); ++i) {
      row.push_back(FieldText(fields[i], wa.FieldBytes(static_cast<int>(i)), codepage));
    }
    text.clear();
    AppendCsvRow(row, &text);
    out << text;
  }
  engine.DBCLOSEALL();
  ThrowIfDamaged(table, finding);
}

void Replace(const std::string& table, const std::string& recno,
             const std::vector<std::string>& assignments) {
  storage::Engine engine;
  storage::WorkArea& wa = OpenToWrite(&engine, table, true);
  std::vector<FieldInput> inputs;
  std::string why;
  for (const std::string& a : assignments) {
    size_t eq = a.find('=');
    if (eq == std::string::npos) throw ToolError("bad assignment '" + a + "' (want FIELD=VALUE)");
    std::string name = a.substr(0, eq);
    int i = wa.FieldIndex(name);
    if (i < 0) throw ToolError("no field '" + name + "' in " + table);
    FieldInput in;
    if (!ParseFieldText(wa, i, std::string_view(a).substr(eq + 1), &in, &why)) {
      throw ToolError(why);
    }
    inputs.push_back(std::move(in));
  }
  GotoRecord(wa, recno);
  for (const FieldInput& in : inputs) StoreFieldInput(&wa, in);
  wa.DBUNLOCK();
  engine.DBCLOSEALL();
}

void Delete(const std::string& table, const std::string& recno) {
  storage::Engine engine;
  storage::WorkArea& wa = OpenToWrite(&engine, table, true);
  GotoRecord(wa, recno);
  wa.DBDELETE();
  wa.DBUNLOCK();
  engine.DBCLOSEALL();
}

void Pack(const std::string& table) {
  storage::Engine engine;
  OpenToWrite(&engine, table, false).DBPACK();
  engine.DBCLOSEALL();
}

void Copy(const std::string& table, const std::string& target, bool replace) {
  struct stat st;
  if (target.empty() || target.back() == '/' || target.back() == '\\' ||
      (::stat(storage::ResolvePath(target).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    throw ToolError(target + ": is a folder; name the target table");
  }
  if (!replace && Exists(target)) {
    throw ToolError(target + ": file exists (use --force to replace it)");
  }
  storage::Engine engine;
  OpenToRead(&engine, table).DBCOPY(target);
  engine.DBCLOSEALL();
}

}  // namespace dbftool
