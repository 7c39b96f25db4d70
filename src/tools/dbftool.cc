// dbftool: looks at and changes DBF tables through the table layer, for
// support work and for tests.  Run "dbftool --help" for the commands.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "storage/error.h"
#include "tools/index_commands.h"
#include "tools/revisar_command.h"
#include "tools/table_commands.h"
#include "tools/verify_command.h"

namespace {

using dbftool::ToolError;

const char kHelp[] =
    R"(usage: dbftool COMMAND TABLE [ARGS...]

Commands:
  info TABLE                      header facts and fields (format below)
  create TABLE SPEC... [--force]  new table; SPEC is NAME:TYPE:WIDTH[:DEC],
                                  TYPE one of C N F D L (D, L need no WIDTH);
                                  an existing file is kept unless --force
  append TABLE CSV [--shared] [--commit-every N]
                                  appends the records of a CSV file ('-' for
                                  standard input); opens the table exclusive
                                  (shared with --shared) and checks every
                                  value before writing any; with
                                  --commit-every, commits every N records and
                                  prints "committed COUNT" after each commit
                                  (COUNT: records appended so far)
  dump TABLE [--all] [--tag NAME] the records as CSV on standard output; with
                                  --all, deleted records too; with --tag, in
                                  that tag's order instead of record order
  index TABLE TAG EXPRESSION [--file INDEX]
                                  builds a tag (exclusive) into INDEX, by
                                  default the table's structural index
  tags TABLE                      the structural index's tags in file order:
                                  name, expression, key length, number of
                                  keys, separated by tabs
  seek TABLE TAG KEY [--soft]     the record the table stands on after the
                                  seek (or EOF), a blank, found or notfound
  check TABLE [--tags NAME,NAME...]
                                  verifies the header's record count against
                                  the records, the numbers' text and every
                                  tag of the structural index against the
                                  table; prints "tags: " and the index's tag
                                  names, then ok or each problem, exit 1 on
                                  any problem; with --tags, each named tag
                                  the index lacks (any letter case) is a
                                  problem.  Lines starting "note: " tell a
                                  change cut short that the next open for
                                  writing puts right; they are no problem
  verify TABLE                    computes again the integrity code (CRC) of
                                  every live line of a monthly billing table
                                  or submission file; prints each line whose
                                  CRC differs (record, locality, voucher,
                                  stored and expected code in hex), each line
                                  whose NROBONO, HORA, IMPORTE or CODIGO is
                                  not a number (the field and its bytes) and
                                  the counts, exit 1 when any line differs or
                                  cannot be read; a number written with a
                                  decimal comma is read as the number it
                                  means and told in a "note: " line
  revisar DATOS MES               the month's pre-check: MES (a month's name
                                  such as FACSET2026 in the data folder
                                  DATOS, or its path) against the catalogues
                                  Nomencla and Diagnos in DATOS; one line per
                                  finding (record, locality, voucher, date,
                                  digit-code, "error" or "aviso", the reason
                                  in Spanish, separated by tabs), then the
                                  counts; exit 1 when there is any finding
  replace TABLE RECNO FIELD=VALUE...  sets fields of one record
  delete TABLE RECNO              marks a record deleted
  pack TABLE                      drops deleted records (exclusive)
  copy TABLE TARGET [--force]     new table with the structure and the live
                                  records; an existing TARGET is kept unless
                                  --force

TABLE is a path as the application writes it: '\' or '/' separators, any
letter case, ".dbf" added when there is no extension.

info prints one "key: value" line each, in this order:
  version: 0x03            updated: 2009-03-15      records: 2
  header length: 674       record length: 108       flags: 0x00
  codepage mark: 0x02      codepage: 850            fields: 20
then one line per field in table order:
  field: NAME TYPE WIDTH DECIMALS

CSV (RFC 4180; records end in LF on output, LF or CRLF on input; values
with a comma, quote or line break are quoted, quotes doubled):
  append: the first record names the fields to set, any subset, any order,
  any case; fields left out stay blank.  Empty lines are skipped.
  dump: header RECNO,DELETED,<field names>; DELETED is * or empty.
Values (UTF-8 text; character fields use the table's code page):
  C      text, trailing blanks cut on output; refused when too long or when
         the code page lacks a character
  N, F   decimal number with a point, no more decimals than the field has;
         output is the stored text without blanks; empty means blank
  D      YYYYMMDD or empty
  L      T or F, empty for unset
  other  types are shown as their stored bytes and cannot be written

info, dump, tags, seek, check, verify and revisar open the table and its index
read-only and change no byte of any file.  When the header counts more
records than the file holds and the file does not end as a change cut short
leaves it (the records, then at most the end-of-file byte), info, dump,
tags, seek and verify write what they can, say so on standard error and exit
1.  A table that cannot be opened is told as access denied, in use by
another program, not found, not a regular file, or damaged with the reason.

Exit status: 0 on success, 1 on failure, 2 on bad usage; messages go to
standard error.
)";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `check` found problems and has reported them on standard output.
struct CheckFailed {};

// The words of a command line after the command name: positional arguments
// and "--name" options ("--" ends the options).
struct Args {
  std::vector<std::string> positional;
  std::vector<std::string> options;
  std::vector<std::pair<std::string, std::string>> values;  // options that take a value

  Args(int argc, char** argv) {
    bool options_done = false;
    for (int i = 2; i < argc; ++i) {
      std::string a = argv[i];
      if (!options_done && a == "--") {
        options_done = true;
      } else if (!options_done &&
                 (a == "--file" || a == "--tag" || a == "--tags" || a == "--commit-every")) {
        if (i + 1 >= argc) throw UsageError(a + " needs a value");
        options.push_back(a);
        values.emplace_back(a, argv[++i]);
      } else if (!options_done && a.size() > 2 && a.compare(0, 2, "--") == 0) {
        options.push_back(a);
      } else {
        positional.push_back(a);
      }
    }
  }

  // Checks the counts and options; `max` < 0 means no upper limit.
  void Expect(size_t min, int max, std::vector<std::string> allowed = {}) const {
    if (positional.size() < min || (max >= 0 && positional.size() > static_cast<size_t>(max))) {
      throw UsageError("wrong number of arguments");
    }
    for (const std::string& o : options) {
      bool ok = false;
      for (const std::string& a : allowed) ok = ok || o == a;
      if (!ok) throw UsageError("unknown option " + o);
    }
  }
  bool Has(const std::string& option) const {
    for (const std::string& o : options) {
      if (o == option) return true;
    }
    return false;
  }
  std::string Value(const std::string& option) const {
    for (const auto& [name, value] : values) {
      if (name == option) return value;
    }
    return {};
  }
  std::vector<std::string> From(size_t first) const {
    return std::vector<std::string>(positional.begin() + static_cast<long>(first),
                                    positional.end());
  }
};

std::string ReadInput(const std::string& name) {
  if (name == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec))
    throw ToolError(name + ": is a folder, not a CSV file");
  std::ifstream in(name, std::ios::binary);
  if (!in) throw ToolError(name + ": cannot read the file");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Command {
  const char* name;
  void (*run)(const Args& args);
};

const Command kCommands[] = {
    {"info",
     [](const Args& a) {
       a.Expect(1, 1);
       dbftool::Info(a.positional[0], std::cout);
     }},
    {"create",
     [](const Args& a) {
       a.Expect(2, -1, {"--force"});
       dbftool::Create(a.positional[0], a.From(1), a.Has("--force"));
     }},
    {"append",
     [](const Args& a) {
       a.Expect(2, 2, {"--shared", "--commit-every"});
       dbftool::AppendOptions options;
       options.shared = a.Has("--shared");
       if (a.Has("--commit-every")) {
         const std::string n = a.Value("--commit-every");
         if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos ||
             std::stoi(n) == 0) {
           throw UsageError("--commit-every needs a whole number above 0");
         }
         options.commit_every = std::stoi(n);
       }
       dbftool::Append(a.positional[0], ReadInput(a.positional[1]), options, std::cout);
     }},
    {"dump",
     [](const Args& a) {
       a.Expect(1, 1, {"--all", "--tag"});
       dbftool::Dump(a.positional[0], a.Has("--all"), a.Value("--tag"), std::cout);
     }},
    {"index",
     [](const Args& a) {
       a.Expect(3, 3, {"--file"});
       dbftool::Index(a.positional[0], a.positional[1], a.positional[2], a.Value("--file"));
     }},
    {"tags",
     [](const Args& a) {
       a.Expect(1, 1);
       dbftool::Tags(a.positional[0], std::cout);
     }},
    {"seek",
     [](const Args& a) {
       a.Expect(3, 3, {"--soft"});
       dbftool::Seek(a.positional[0], a.positional[1], a.positional[2], a.Has("--soft"), std::cout);
     }},
    {"check",
     [](const Args& a) {
       a.Expect(1, 1, {"--tags"});
       std::vector<std::string> tags;
       if (a.Has("--tags")) {
         const std::string list = a.Value("--tags");
         for (size_t start = 0;;) {
           const size_t comma = list.find(',', start);
           tags.push_back(list.substr(start, comma - start));
           if (tags.back().empty()) throw UsageError("--tags needs tag names separated by commas");
           if (comma == std::string::npos) break;
           start = comma + 1;
         }
       }
       if (!dbftool::Check(a.positional[0], tags, std::cout)) throw CheckFailed();
     }},
    {"verify",
     [](const Args& a) {
       a.Expect(1, 1);
       if (!dbftool::Verify(a.positional[0], std::cout)) throw CheckFailed();
     }},
    {"revisar",
     [](const Args& a) {
       a.Expect(2, 2);
       if (!dbftool::Revisar(a.positional[0], a.positional[1], std::cout)) throw CheckFailed();
     }},
    {"replace",
     [](const Args& a) {
       a.Expect(3, -1);
       dbftool::Replace(a.positional[0], a.positional[1], a.From(2));
     }},
    {"delete",
     [](const Args& a) {
       a.Expect(2, 2);
       dbftool::Delete(a.positional[0], a.positional[1]);
     }},
    {"pack",
     [](const Args& a) {
       a.Expect(1, 1);
       dbftool::Pack(a.positional[0]);
     }},
    {"copy",
     [](const Args& a) {
       a.Expect(2, 2, {"--force"});
       dbftool::Copy(a.positional[0], a.positional[1], a.Has("--force"));
     }},
};

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc < 2) {
    std::cerr << kHelp;
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    std::cout << kHelp;
    return 0;
  }
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    try {
      c.run(Args(argc, argv));
      std::cout.flush();
      if (!std::cout) {
        std::cerr << "dbftool: cannot write the output\n";
        return 1;
      }
      return 0;
    } catch (const CheckFailed&) {
      std::cout.flush();
      return 1;
    } catch (const UsageError& e) {
      std::cerr << "dbftool " << name << ": " << e.what() << " (see dbftool --help)\n";
      return 2;
    } catch (const ToolError& e) {
      std::cerr << "dbftool " << name << ": " << e.what() << "\n";
      return 1;
    } catch (const storage::StorageError& e) {
      std::cerr << "dbftool " << name << ": " << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "dbftool: unknown command '" << name << "' (see dbftool --help)\n";
  return 2;
}
