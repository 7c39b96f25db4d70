/*
 * Tests the monthly table catalogue: how a month and year map to a base name, which names are
 * accepted as monthly tables, the byte layout and index of a monthly table, and the date tag of
 * the files register. Each table test creates its files in a temporary folder, opens them in a
 * fresh engine and builds the tags with CreateTags before appending any record.
 */
#include "app/tablas/catalogo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "storage/engine.h"
#include "storage/work_area.h"

namespace app {
namespace {

TEST(CatalogoTest, MonthlyBaseNamesAndTheNamesThatMayFormAPath) {
  // Month numbers map to a Spanish three-letter abbreviation after FAC: 9 gives SET, 1 ENE and 12
  // DIC. Months 0 and 13 are out of range and give an empty name.
  EXPECT_EQ(MonthlyBaseName(9, 2009), "FACSET2009");
  EXPECT_EQ(MonthlyBaseName(1, 2010), "FACENE2010");
  EXPECT_EQ(MonthlyBaseName(12, 2008), "FACDIC2008");
  EXPECT_EQ(MonthlyBaseName(13, 2009), "");
  EXPECT_EQ(MonthlyBaseName(0, 2009), "");
  EXPECT_STREQ(MonthName(9), "Setiembre");
  EXPECT_EQ(MonthName(13), nullptr);

  // Trailing blanks and lower case are accepted. SEP, a short or long year, path characters, an
  // empty string and another prefix are refused.
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"FACENE2009", true},   {"FACSET2009  ", true},
               {"facset2009", true},   {"FACSEP2009", false},
               {"FAC", false},         {"FACENE209", false},
               {"FACENE2009X", false}, {"..\\..\\x", false},
               {"FACENE20/9", false},  {"", false},
               {"XYZENE2009", false}};
  for (const Case& c : cases) EXPECT_EQ(IsMonthlyBaseName(c.name), c.ok) << c.name;
}

TEST(CatalogoTest, MonthlyTableLayoutAndIndexAsOtherProgramsReadThem) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/FACSET2009";
  storage::Engine engine;
  engine.DBCREATE(path, MonthlyFields());
  ASSERT_TRUE(engine.DBUSEAREA(true, "", path, kAliasNuevo, false));
  storage::WorkArea& wa = engine.Current();
  CreateTags(wa, path, MonthlyTags());
  // A voucher of locality 12, number 345, twice; another of locality 3.
  const double lines[][2] = {{12, 345}, {3, 999}, {12, 345}};
  for (const auto& l : lines) {
    wa.DBAPPEND();
    wa.FieldPut("CODLOC", l[0]);
    wa.FieldPut("NROBONO", l[1]);
  }
  // Records 1 and 3 share this key, so the seek lands on the first of them. A skip in index order
  // then reaches the third and passes over record 2.
  EXPECT_TRUE(wa.DBSEEK("  12     345"));
  EXPECT_EQ(wa.RECNO(), 1u);
  wa.DBSKIP();
  EXPECT_EQ(wa.RECNO(), 3u);
  engine.DBCLOSEALL();

  QFile dbf(QString::fromStdString(path) + ".dbf");
  ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
  const QByteArray bytes = dbf.readAll();
  // In a dBASE header, bytes 8-9 and 10-11 hold the header length and the record length,
  // little-endian.
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8, 674);
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8, 108);
  // The tenth field descriptor starts at 32 + 9 * 32 and opens with the field's name.
  EXPECT_EQ(bytes.mid(32 + 9 * 32, 10), QByteArray("PORCENTAJE"));
  // The file is the header, then three 108-byte records, then one end-of-file byte.
  EXPECT_EQ(bytes.size(), 674 + 3 * 108 + 1);
}

TEST(CatalogoTest, RegisterOrdersMonthsByYearThenMonth) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/Archivos";
  storage::Engine engine;
  engine.DBCREATE(path, ArchivosFields());
  ASSERT_TRUE(engine.DBUSEAREA(true, "", path, kAliasArchivos, false));
  storage::WorkArea& wa = engine.Current();
  CreateTags(wa, path, ArchivosTags());
  // The months are appended out of order, so only the Fecha tag can yield March 2009, December
  // 2009 and January 2010.
  const int months[][2] = {{1, 2010}, {12, 2009}, {3, 2009}};
  for (const auto& m : months) {
    wa.DBAPPEND();
    wa.FieldPut("NOMBRE", MonthlyBaseName(m[0], m[1]));
    wa.FieldPut("MES", static_cast<double>(m[0]));
    wa.FieldPut("ANO", static_cast<double>(m[1]));
  }
  wa.ORDSETFOCUS("Fecha");
  std::vector<std::string> order;
  for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP()) order.push_back(wa.GetText("NOMBRE"));
  EXPECT_EQ(order, (std::vector<std::string>{"FACMAR2009", "FACDIC2009", "FACENE2010"}));
}

}  // namespace
}  // namespace app
