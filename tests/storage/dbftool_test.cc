// Runs the dbftool binary on tables in a fresh folder and checks its output,
// its exit status and the bytes it leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tablas/catalogo.h"
#include "storage/engine.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class DbftoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dbftool_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs dbftool with `args` in the test folder, `input` on standard input.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    WriteFile(dir_ / ".in", input);
    std::string cmd = "cd " + ShellQuote(dir_) + " && " + ShellQuote(DBFTOOL_PATH);
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " <.in >.out 2>.err";
    int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(dir_ / ".out");
    r.err = ReadFile(dir_ / ".err");
    return r;
  }

  // Runs a command that must succeed and returns its output.
  std::string Ok(const std::vector<std::string>& args, const std::string& input = "") {
    Result r = Run(args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
  }

  fs::path dir_;
};

const std::vector<std::string> kCreatePeople = {
    "create", "people", "CODLOC:N:4", "NOMBRE:C:20", "IMPORTE:N:11:2", "FECHA:D", "ACTIVO:L"};

TEST_F(DbftoolTest, CreateAppendDumpReplaceDeletePackCopy) {
  Ok(kCreatePeople);
  // Any subset of fields, any order and case; quoting as RFC 4180 has it.
  Ok({"append", "PEOPLE.DBF", "-"},
     "nombre,codloc,Importe,FECHA\r\n"
     "\"Pérez, Juan\",1,1234.5,20090315\r\n"
     "\"Say \"\"hi\"\"\nthere\",2,-3,\r\n"
     "Ñandú,3,,\r\n");
  Ok({"append", "people", "-"}, "ACTIVO,CODLOC\nT,4\nF,5\n");

  // Text is stored in code page 850; numbers right-aligned with their
  // decimals; the empty date and the unset logical as blanks.
  std::string file = ReadFile(dir_ / "people.dbf");
  ASSERT_EQ(file.size(), 32u + 5 * 32 + 2 + 5 * 45 + 1);
  const size_t data = 32 + 5 * 32 + 2;
  auto pad = [](std::string s, size_t n) { return s + std::string(n - s.size(), ' '); };
  // The accented names as code page 850 stores them.
  const std::string perez = "P\x82rez, Juan";
  const std::string nandu = "\xA5" + std::string("and") + "\xA3";
  EXPECT_EQ(file.substr(data, 45), "    1" + pad(perez, 20) + "    1234.50" + "20090315 ");
  EXPECT_EQ(file.substr(data + 2 * 45, 45), "    3" + pad(nandu, 20) + std::string(20, ' '));

  const std::string head = "RECNO,DELETED,CODLOC,NOMBRE,IMPORTE,FECHA,ACTIVO\n";
  EXPECT_EQ(Ok({"dump", "people"}), head +
                                        "1,,1,\"Pérez, Juan\",1234.50,20090315,\n"
                                        "2,,2,\"Say \"\"hi\"\"\nthere\",-3.00,,\n"
                                        "3,,3,Ñandú,,,\n"
                                        "4,,4,,,,T\n"
                                        "5,,5,,,,F\n");

  Ok({"replace", "people", "2", "importe=7.25", "NOMBRE=x", "fecha=20240229", "ACTIVO=t"});
  Ok({"replace", "people", "5", "CODLOC=", "ACTIVO="});
  Ok({"delete", "people", "1"});
  Ok({"delete", "people", "4"});
  EXPECT_EQ(Ok({"dump", "people"}), head +
                                        "2,,2,x,7.25,20240229,T\n"
                                        "3,,3,Ñandú,,,\n"
                                        "5,,,,,,\n");
  EXPECT_EQ(Ok({"dump", "people", "--all"}), head +
                                                 "1,*,1,\"Pérez, Juan\",1234.50,20090315,\n"
                                                 "2,,2,x,7.25,20240229,T\n"
                                                 "3,,3,Ñandú,,,\n"
                                                 "4,*,4,,,,T\n"
                                                 "5,,,,,,\n");

  Ok({"copy", "people", "copied"});
  Ok({"pack", "people"});
  const std::string packed = head +
                             "1,,2,x,7.25,20240229,T\n"
                             "2,,3,Ñandú,,,\n"
                             "3,,,,,,\n";
  EXPECT_EQ(Ok({"dump", "people", "--all"}), packed);
  EXPECT_EQ(Ok({"dump", "copied", "--all"}), packed);
  EXPECT_EQ(ReadFile(dir_ / "people.dbf").size(), data + 3 * 45 + 1);
}

TEST_F(DbftoolTest, InfoOfTheMonthlyTable) {
  Ok({"create",         "Mensual",          "CODLOC:N:4",     "NROBONO:N:8",    "BARRA:N:2",
      "FECHA:D",        "HORA:N:4",         "CANT:N:4",       "DIGITO:N:2",     "CODIGO:N:8",
      "IMPORTE:N:11:2", "PORCENTAJE:N:6:2", "DIAG1:C:4",      "DIAG2:C:4",      "DIAG3:C:4",
      "DIAG4:C:4",      "DIAG5:C:4",        "CODPRESCRI:N:4", "MATPRESCRI:N:6", "CODPRE:N:4",
      "MATPRE:N:6",     "CRC:C:10"});
  EXPECT_EQ(fs::file_size(dir_ / "Mensual.dbf"), 675u);
  std::string info = Ok({"info", "mensual"});
  std::istringstream lines(info);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 9u + 20u) << info;
  EXPECT_EQ(got[0], "version: 0x03");
  EXPECT_TRUE(got[1].rfind("updated: ", 0) == 0 && got[1].size() == 19) << got[1];
  const std::vector<std::string> facts = {
      "records: 0",          "header length: 674", "record length: 108", "flags: 0x00",
      "codepage mark: 0x00", "codepage: 850",      "fields: 20"};
  EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.begin() + 9), facts);
  EXPECT_EQ(got[9], "field: CODLOC N 4 0");
  EXPECT_EQ(got[12], "field: FECHA D 8 0");
  EXPECT_EQ(got[17], "field: IMPORTE N 11 2");
  EXPECT_EQ(got[28], "field: CRC C 10 0");
}

TEST_F(DbftoolTest, WindowsStylePathsResolve) {
  fs::create_directory(dir_ / "Datos");
  Ok({"create", "Datos/PERSONAL.DBF", "NOMBRE:C:5"});
  Ok({"append", "datos\\personal", "-"}, "NOMBRE\nAna\n");
  EXPECT_EQ(Ok({"dump", "DATOS\\Personal.dbf"}), "RECNO,DELETED,NOMBRE\n1,,Ana\n");
}

// Every bad CSV is refused before the first record is appended.
TEST_F(DbftoolTest, RejectedAppendLeavesTableUntouched) {
  Ok(kCreatePeople);
  Ok({"append", "people", "-"}, "CODLOC,NOMBRE\n1,Ana\n");
  const std::string before = ReadFile(dir_ / "people.dbf");
  struct Case {
    const char* csv;
    const char* message;
  } cases[] = {
      {"CODLOC,APELLIDO\n2,Gómez\n", "no field 'APELLIDO'"},
      {"CODLOC,codloc\n2,3\n", "twice"},
      {"CODLOC,FECHA\n2,20090315\n3,20090230\n", "line 3: FECHA"},
      {"CODLOC\n2\n12345\n", "CODLOC: 12345 does not fit"},
      {"IMPORTE\n1.005\n", "more than 2 decimals"},
      {"IMPORTE\n1,5\n", "line 2: 2 values for 1 columns"},
      {"CODLOC\n1e3\n", "not a number"},
      {"ACTIVO\nY\n", "not T or F"},
      {"NOMBRE\nabcdefghijklmnopqrstu\n", "longer than 20"},
      {"NOMBRE\n10 €\n", "code page 850"},
      {"NOMBRE,CODLOC\n\"open,2\n", "line 2: quoted field is not closed"},
      {"NOMBRE\nab\"c\n", "quote inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    Result r = Run({"append", "people", "-"}, c.csv);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "people.dbf"), before);
  }
}

TEST_F(DbftoolTest, ErrorsExitNonZeroAndWriteNothing) {
  // Bad structures leave no file behind.
  for (const char* spec : {"1BAD:C:5", "X:Q:5", "A:C:0", "A:C:255", "A:N:5:4", "A:C", "A:C:x"}) {
    Result r = Run({"create", "bad", "OK:C:1", spec});
    EXPECT_EQ(r.status, 1) << spec;
    EXPECT_NE(r.err, "") << spec;
  }
  EXPECT_EQ(Run({"create", "bad", "A:C:1", "a:N:2"}).status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "bad.dbf"));

  // A missing table.
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"info", "missing"},
                                             {"dump", "missing"},
                                             {"pack", "missing"},
                                             {"delete", "missing", "1"},
                                             {"copy", "missing", "other"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("missing.dbf"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "other.dbf"));

  // Bad record numbers and assignments; existing files are not replaced.
  Ok(kCreatePeople);
  Ok({"append", "people", "-"}, "CODLOC\n1\n");
  const std::string before = ReadFile(dir_ / "people.dbf");
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"delete", "people", "2"},
                                             {"delete", "people", "0"},
                                             {"replace", "people", "x", "CODLOC=1"},
                                             {"replace", "people", "1", "NOPE=1"},
                                             {"replace", "people", "1", "CODLOC"},
                                             {"replace", "people", "1", "CODLOC=2", "FECHA=2009"},
                                             {"create", "people", "A:C:1"},
                                             {"copy", "people", "people"}}) {
    EXPECT_EQ(Run(args).status, 1) << args[0] << " " << args[2];
  }
  EXPECT_EQ(ReadFile(dir_ / "people.dbf"), before);
  EXPECT_EQ(Run({"dump", "people", "--bogus"}).status, 2);
  EXPECT_EQ(Run({"frobnicate"}).status, 2);
}

TEST_F(DbftoolTest, IndexesAreBuiltListedSeekedCheckedAndKeptInStep) {
  Ok({"create", "FACSET2009.DBF", "CODLOC:N:4", "NROBONO:N:8"});
  Ok({"append", "FACSET2009", "-"}, "CODLOC,NROBONO\n12,345\n1,9\n12,345\n");
  Ok({"index", "facset2009", "Clave", "STR(CODLOC,4)+STR(NROBONO,8)"});
  EXPECT_EQ(Ok({"tags", "FACSET2009"}), "CLAVE\tSTR(CODLOC,4)+STR(NROBONO,8)\t12\t3\n");
  // append, delete and pack keep the structural index in step.
  Ok({"append", "FACSET2009", "-"}, "CODLOC,NROBONO\n1,2\n");
  EXPECT_EQ(Ok({"dump", "FACSET2009", "--tag", "clave"}),
            "RECNO,DELETED,CODLOC,NROBONO\n4,,1,2\n2,,1,9\n1,,12,345\n3,,12,345\n");
  EXPECT_EQ(Ok({"seek", "FACSET2009", "CLAVE", "   1"}), "4 found\n");
  EXPECT_EQ(Ok({"seek", "FACSET2009", "CLAVE", "   5"}), "EOF notfound\n");
  EXPECT_EQ(Ok({"seek", "FACSET2009", "CLAVE", "   5", "--soft"}), "1 notfound\n");
  Ok({"delete", "FACSET2009", "4"});
  Ok({"replace", "FACSET2009", "1", "CODLOC=3"});
  EXPECT_EQ(Ok({"check", "FACSET2009"}), "tags: CLAVE\nok\n");
  Ok({"pack", "FACSET2009"});
  EXPECT_EQ(Ok({"check", "FACSET2009"}), "tags: CLAVE\nok\n");
  EXPECT_EQ(Ok({"dump", "FACSET2009", "--tag", "CLAVE"}),
            "RECNO,DELETED,CODLOC,NROBONO\n2,,1,9\n1,,3,345\n3,,12,345\n");

  // A record changed behind the index's back is reported.
  std::string bytes = ReadFile(dir_ / "FACSET2009.DBF");
  bytes[32 * 3 + 2 + 1 + 3] = '7';  // record 1: CODLOC 3 -> 7
  WriteFile(dir_ / "FACSET2009.DBF", bytes);
  Result r = Run({"check", "FACSET2009"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("CLAVE: entry"), std::string::npos) << r.out;

  Result bad = Run({"seek", "FACSET2009", "NOTAG", "1"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("no tag NOTAG"), std::string::npos);
}

// Numbers another program wrote with a decimal comma, or that are no number
// at all, are told by record and field.
TEST_F(DbftoolTest, CheckTellsNumbersWrittenWithACommaOrNotNumbers) {
  Ok({"create", "T", "ID:N:4", "IMPORTE:N:9:2"});
  Ok({"index", "T", "ID", "STR(ID,4)"});
  Ok({"append", "T", "-"}, "ID,IMPORTE\n1,2162.25\n2,7\n3,\n");
  EXPECT_EQ(Ok({"check", "T"}), "tags: ID\nok\n");
  std::string bytes = ReadFile(dir_ / "T.dbf");
  const size_t first = bytes.size() - 1 - 3 * 14;     // records of 1 + 4 + 9 bytes
  bytes[first + 1 + 4 + 6] = ',';                     // record 1: "  2162,25"
  bytes.replace(first + 14 + 1 + 4, 9, "*********");  // record 2
  WriteFile(dir_ / "T.dbf", bytes);
  Result r = Run({"check", "T"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "tags: ID\n"
            "record 1: IMPORTE '  2162,25' is written with a decimal comma\n"
            "record 2: IMPORTE '*********' is not a number\n");
}

// check tells a header count above the records, and never reports a
// problem that is only another process's append under way.
TEST_F(DbftoolTest, CheckTellsCountsFromTheFileAndHoldsStillOnALiveTable) {
  Ok({"create", "T", "ID:N:8", "NAME:C:10"});
  Ok({"index", "T", "ID", "STR(ID,8)"});
  Ok({"index", "T", "NAME", "NAME"});
  Ok({"append", "T", "-"}, "ID,NAME\n1,a\n2,b\n");
  const std::string whole = ReadFile(dir_ / "T.dbf");
  std::string bytes = whole;
  bytes[4] = 9;
  bytes.pop_back();
  bytes += std::string(7 * 19, '\0');
  WriteFile(dir_ / "T.dbf", bytes);
  Result r = Run({"check", "T"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("header counts 9 records; the file holds 2"), std::string::npos) << r.out;
  EXPECT_EQ(Run({"check", "T"}).out, r.out);  // check wrote nothing
  // A count below the records: an append killed before its header write,
  // counted in by the open, is no problem.
  bytes = whole;
  bytes[4] = 1;
  WriteFile(dir_ / "T.dbf", bytes);
  EXPECT_EQ(Ok({"check", "T"}),
            "note: header counts 1 records; the file holds 2 (an append cut short; the open "
            "counted them in)\ntags: ID, NAME\nok\n");
  // A count one above the records with only the end-of-file byte after them:
  // a commit killed after its header write, before its record.  No problem.
  bytes = ReadFile(dir_ / "T.dbf");
  const size_t records_end =
      (static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8) +
      2 * (static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8);
  bytes.resize(records_end);
  bytes += '\x1A';
  bytes[4] = 3;
  WriteFile(dir_ / "T.dbf", bytes);
  EXPECT_EQ(Ok({"check", "T"}),
            "note: header counts 3 records; the file holds 2 (a change cut short before its "
            "records were written; the open counts what the file holds)\ntags: ID, NAME\nok\n");

  WriteFile(dir_ / "T.dbf", whole);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    storage::Engine db;
    bool ok = db.DBUSEAREA(true, "", (dir_ / "T").string());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; ok && std::chrono::steady_clock::now() < until; ++i) {
      auto& t = db.Current();
      t.DBAPPEND();
      if (db.NETERR()) continue;
      t.FieldPut("ID", double(100 + i));
      t.FieldPut("NAME", std::string(1, static_cast<char>('a' + i % 26)));
      t.DBUNLOCK();
    }
    _exit(ok ? 0 : 1);
  }
  int checks = 0;
  int child_status = 0;
  for (; waitpid(child, &child_status, WNOHANG) == 0; ++checks) {
    Result live = Run({"check", "T"});
    EXPECT_EQ(live.status, 0) << live.out << live.err;
    EXPECT_EQ(live.out, "tags: ID, NAME\nok\n");
  }
  ASSERT_TRUE(WIFEXITED(child_status)) << "the appending child died: " << child_status;
  EXPECT_EQ(WEXITSTATUS(child_status), 0) << "the appending child could not open the table";
  EXPECT_GT(checks, 2);
  EXPECT_EQ(Ok({"check", "T"}), "tags: ID, NAME\nok\n");

  // A damaged deletion mark with no good record after it ends the table: the
  // open counts the records before it, and check says where the table ends
  // and why.  With good records after it, the table is refused as damaged.
  bytes = ReadFile(dir_ / "T.dbf");
  const size_t hl = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  const size_t rl = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
  const size_t n = (bytes.size() - hl) / rl;
  ASSERT_GT(n, 2u);
  std::string tail = bytes;
  tail[hl + (n - 1) * rl] = 'X';  // the last record
  WriteFile(dir_ / "T.dbf", tail);
  // info says what it can, then tells the damage.
  r = Run({"info", "T"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("records: " + std::to_string(n - 1) + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("the table ends before it"), std::string::npos) << r.err;
  r = Run({"check", "T"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("record " + std::to_string(n) +
                       ": deletion mark 0x58 is neither blank nor '*': the table ends before it"),
            std::string::npos)
      << r.out;
  bytes = ReadFile(dir_ / "T.dbf");
  bytes[hl + 1 * rl] = 'X';  // record 2, with good records after it
  WriteFile(dir_ / "T.dbf", bytes);
  r = Run({"info", "T"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("record 2 has a damaged deletion mark"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "T.dbf"), bytes);
}

// Arguments that name the wrong kind of thing are refused with a message
// that says so, and nothing is written.
TEST_F(DbftoolTest, FoldersAndNarrowDatesAreRefusedClearly) {
  Ok({"create", "T", "ID:N:8"});
  Ok({"append", "T", "-"}, "ID\n1\n");
  fs::create_directory(dir_ / "folder");
  // A table from elsewhere with a date field three bytes wide.
  std::string narrow = ReadFile(dir_ / "T.dbf");
  narrow[32 + 11] = 'D';
  narrow[32 + 16] = 3;
  narrow[10] = 4;  // record length 1 + 3
  narrow.resize(32 + 32 + 2);
  narrow += " 20 ";
  narrow[4] = 1;
  WriteFile(dir_ / "narrow.dbf", narrow + "\x1A");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string says;
  } cases[] = {
      {{"copy", "T", "folder/"}, "", "is a folder"},
      {{"copy", "T", "folder"}, "", "is a folder"},
      {{"append", "T", "folder"}, "", "is a folder, not a CSV file"},
      {{"append", "narrow", "-"}, "ID\n20240101\n", "does not fit a date field of width 3"},
      {{"replace", "narrow", "1", "ID=20240101"}, "", "does not fit a date field of width 3"},
  };
  const std::string before = ReadFile(dir_ / "narrow.dbf");
  for (const Case& c : cases) {
    Result r = Run(c.args, c.input);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[2];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "folder.dbf"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_EQ(ReadFile(dir_ / "narrow.dbf"), before);
}

// Appends that tell each commit, for driving kills from outside; two shared
// appenders at once both get every record in.
TEST_F(DbftoolTest, AppendTellsEachCommitAndSharesTheTable) {
  Ok({"create", "T", "ID:N:8", "NAME:C:10"});
  Ok({"index", "T", "ID", "STR(ID,8)"});
  EXPECT_EQ(Ok({"append", "T", "-", "--commit-every", "2"}, "ID,NAME\n1,a\n2,b\n3,c\n"),
            "committed 2\ncommitted 3\n");
  std::string csv = "ID,NAME\n";
  for (int i = 10; i < 400; ++i) csv += std::to_string(i) + ",x\n";
  WriteFile(dir_ / "rows.csv", csv);
  std::string cmd = "cd " + ShellQuote(dir_) + " && (" + ShellQuote(DBFTOOL_PATH) +
                    " append T rows.csv --shared --commit-every 7 >a.out & " +
                    ShellQuote(DBFTOOL_PATH) +
                    " append T rows.csv --shared --commit-every 1 >b.out; wait)";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "a.out").substr(0, 12), "committed 7\n");
  EXPECT_NE(ReadFile(dir_ / "b.out").find("committed 390\n"), std::string::npos);
  EXPECT_EQ(Ok({"check", "T"}), "tags: ID\nok\n");
  Result info = Run({"info", "T"});
  EXPECT_NE(info.out.find("records: 783\n"), std::string::npos) << info.out;
  for (const char* bad : {"0", "x", ""}) {
    EXPECT_EQ(Run({"append", "T", "-", "--commit-every", bad}, "ID\n1\n").status, 2) << bad;
  }
}

// Every file of a folder with its bytes, the folders among them marked as
// such; dbftool's own scratch files (.in, .out, .err) left out.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') continue;
    files[name] = e.is_directory() ? "<folder>" : ReadFile(e.path());
  }
  return files;
}

// The integrity code of every line whose four values add up to 10,000,000
// or more.
const std::string kAsteriscos = "\x20\x40\x80\x01\x02\x04\x08\x10\x20\x40";

class DbftoolDamageTest : public DbftoolTest {
 protected:
  // A monthly table T of 30 lines, every code right, with its CLAVE tag;
  // notes its header and record lengths.
  void MakeMonth() {
    {
      storage::Engine e;
      e.DBCREATE((dir_ / "T").string(), app::MonthlyFields());
      ASSERT_TRUE(e.DBUSEAREA(true, "", (dir_ / "T").string(), "T", false));
      storage::WorkArea& t = e.Current();
      for (int i = 1; i <= 30; ++i) {
        t.DBAPPEND();
        t.FieldPut("CODLOC", double(i % 4));
        t.FieldPut("NROBONO", double(20000000 + i));
        t.FieldPutBytes(t.FieldIndex("CRC"), kAsteriscos);
      }
      hl_ = t.header().header_length;
      rl_ = t.header().record_length;
      e.DBCLOSEALL();
    }
    Ok({"index", "T", "CLAVE", "STR(CODLOC,4)+STR(NROBONO,8)"});
  }
  void SetCount(std::string* bytes, uint32_t count) {
    for (int i = 0; i < 4; ++i) (*bytes)[4 + i] = static_cast<char>(count >> (8 * i));
  }

  size_t hl_ = 0, rl_ = 0;
};

// The commands that only read, on tables damaged in many ways: each says
// what is wrong in plain words, exits 1 on damage, and leaves every byte of
// every file as it was.
TEST_F(DbftoolDamageTest, CommandsThatReadTellDamageAndWriteNothing) {
  const std::vector<std::vector<std::string>> commands = {
      {"check", "T"}, {"info", "T"}, {"dump", "T"}, {"tags", "T"}, {"seek", "T", "CLAVE", "   1"},
      {"verify", "T"}};
  const fs::path table = dir_ / "T.dbf";
  struct Case {
    const char* name;
    std::function<void()> damage;
    int status;              // of every command
    std::string says;        // in check's output or the others' errors
    bool check_says_on_out;  // check tells it on standard output
  };
  const Case cases[] = {
      {"cut in the middle of a record",
       [&] {
         std::string b = ReadFile(table);
         SetCount(&b, 60);
         b.resize(hl_ + 29 * rl_ + 41);
         WriteFile(table, b);
       },
       1, "header counts 60 records; the file holds 29 whole records and 41 bytes of the next",
       true},
      {"count above the records, garbage after them",
       [&] {
         std::string b = ReadFile(table);
         SetCount(&b, 60);
         b.resize(hl_ + 30 * rl_);
         b += std::string(2 * rl_, 'X');
         WriteFile(table, b);
       },
       1,
       "header counts 60 records; the file holds 30; record 31: deletion mark 0x58 is neither "
       "blank nor '*': the table ends before it",
       true},
      {"count below the records (an append cut short: a note)",
       [&] {
         std::string b = ReadFile(table);
         SetCount(&b, 28);
         WriteFile(table, b);
       },
       0, "header counts 28 records; the file holds 30", true},
      {"zero-byte file", [&] { WriteFile(table, ""); }, 1,
       "T.dbf: damaged: Corruption detected: file too short for a table header", false},
      {"header cut",
       [&] {
         std::string b = ReadFile(table);
         b.resize(100);
         WriteFile(table, b);
       },
       1, "T.dbf: damaged: Corruption detected: header longer than the file", false},
      {"a folder in place of the table",
       [&] {
         fs::remove(table);
         fs::create_directory(table);
       },
       1, "T.dbf: not a regular file", false},
      {"no table", [&] { fs::remove(table); }, 1, "T.dbf: not found", false},
      {"read-only file", [&] { fs::permissions(table, fs::perms::owner_read); }, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "T.dbf");
    fs::remove(dir_ / "T.cdx");
    MakeMonth();
    c.damage();
    const auto before = Snapshot(dir_);
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0]);
      Result r = Run(args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      if (args[0] == "check" && c.check_says_on_out) {
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
      } else if (c.status == 0) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      }
      EXPECT_EQ(Snapshot(dir_), before);
    }
  }
  fs::permissions(table, fs::perms::owner_all);

  // dump still writes every record there is before it tells the damage.
  std::string b = ReadFile(table);
  SetCount(&b, 60);
  b.resize(hl_ + 29 * rl_ + 41);
  WriteFile(table, b);
  Result dump = Run({"dump", "T"});
  EXPECT_NE(dump.out.find("\n29,,"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("\n30,,"), std::string::npos) << dump.out;
}

// A table another program holds exclusively is "in use", for the commands
// that read and for those that write; a file the system's permissions keep
// from writing is "access denied" to a command that writes.
TEST_F(DbftoolDamageTest, InUseAndAccessDeniedAreToldApart) {
  MakeMonth();
  {
    storage::Engine other;
    ASSERT_TRUE(other.DBUSEAREA(true, "", (dir_ / "T").string(), "T", false));
    const auto before = Snapshot(dir_);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "T"}, {"info", "T"}, {"verify", "T"}, {"delete", "T", "1"}}) {
      Result r = Run(args);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err, "dbftool " + args[0] + ": T.dbf: in use by another program\n");
    }
    EXPECT_EQ(Snapshot(dir_), before);
    other.DBCLOSEALL();
  }
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not keep the superuser from writing";
  fs::permissions(dir_ / "T.dbf", fs::perms::owner_read);
  Result r = Run({"delete", "T", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dbftool delete: T.dbf: access denied\n");
  fs::permissions(dir_ / "T.dbf", fs::perms::owner_all);
}

// check lists the index's tags; --tags names those that must be there, in
// any letter case, and each one missing is a problem.
TEST_F(DbftoolTest, CheckListsTagsAndTellsTheMissingOnes) {
  Ok({"create", "T", "ID:N:4", "NAME:C:10"});
  Ok({"index", "T", "Clave", "STR(ID,4)"});
  Ok({"index", "T", "FECHA", "NAME"});
  EXPECT_EQ(Ok({"check", "T", "--tags", "clave,Fecha"}), "tags: CLAVE, FECHA\nok\n");
  Result r = Run({"check", "T", "--tags", "CLAVE,descrip,nombre"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "tags: CLAVE, FECHA\ntag DESCRIP is missing\ntag NOMBRE is missing\n");
  EXPECT_EQ(Run({"check", "T", "--tags", "CLAVE,"}).status, 2);
  EXPECT_EQ(Run({"check", "T", "--tags"}).status, 2);
}

}  // namespace
