// Storing a line without the form: the record on disk, its integrity code,
// the diagnosis compaction, the stored-lines list and the two failures.
#include "app/practicas/grabo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/practicas/permanentes.h"
#include "practicas_fixture.h"
#include "storage/block_file.h"

namespace app {
namespace {

// Every test starts from the fixture's setup followed by OpenMonth, so GRABO finds the month's
// work areas open on an empty table; the first store below leaves exactly one record.
class GraboTest : public PracticasFixture {
 protected:
  void SetUp() override {
    PracticasFixture::SetUp();
    OpenMonth();
  }
  // Builds one line with every numeric field non-zero and gaps in diagnosis slots 2 and 4, so both
  // the fixed-width layout and the compaction have something to show. Later tests copy it and
  // change single fields.
  static LineaPractica Linea() {
    LineaPractica l;
    l.codloc = 12;
    l.nrobono = 1234;
    l.barra = 3;
    l.fecha = {2009, 10, 5};
    l.hora = 930;
    l.cant = 2;
    l.digito = 4;
    l.codigo = 420101;
    l.importe = 150;
    l.porcentaje = 12.5;
    l.codprescri = 77;
    l.matprescri = 4321;
    // Each diagnosis is already padded to four characters, the width of a slot on disk. Slots 2
    // and 4 are the gaps.
    l.diag = {"A01 ", "    ", "B02 ", "    ", "C03 "};
    return l;
  }
};

TEST_F(GraboTest, NewLineIsWrittenWholeWithItsCodeAndReplacesThePlaceholder) {
  std::vector<LineaPractica> lista(1);  // the placeholder row
  const LineaPractica linea = Linea();
  // The second argument true is append mode. Success returns true and shows no message box, which
  // the next line checks.
  EXPECT_TRUE(GRABO(state_, true, linea, lista));
  EXPECT_TRUE(seam_.shown().empty());

  ASSERT_EQ(RecordsOnDisk(), 1);
  const std::string r = RecordOnDisk(1);
  // The first byte of a record is the deletion flag, blank for a live record, and comes before the
  // first field.
  EXPECT_EQ(r[0], ' ');
  // Numbers are stored as text, right-aligned in their field width: CODLOC 12 in four bytes is two
  // blanks, then "12".
  EXPECT_EQ(Field(r, "CODLOC"), "  12");
  EXPECT_EQ(Field(r, "NROBONO"), "    1234");
  EXPECT_EQ(Field(r, "BARRA"), " 3");
  EXPECT_EQ(Field(r, "FECHA"), "20091005");
  EXPECT_EQ(Field(r, "HORA"), " 930");
  EXPECT_EQ(Field(r, "CANT"), "   2");
  EXPECT_EQ(Field(r, "DIGITO"), " 4");
  EXPECT_EQ(Field(r, "CODIGO"), "  420101");
  // IMPORTE keeps two decimals in eleven bytes, so 150 becomes "150.00" behind five blanks.
  // PORCENTAJE 12.5 likewise becomes " 12.50" in six.
  EXPECT_EQ(Field(r, "IMPORTE"), "     150.00");
  EXPECT_EQ(Field(r, "PORCENTAJE"), " 12.50");
  EXPECT_EQ(Field(r, "CODPRESCRI"), "  77");
  EXPECT_EQ(Field(r, "MATPRESCRI"), "  4321");
  // One rule closes one gap: D3 moves up, the gap before D5 stays.
  EXPECT_EQ(r.substr(58, 20), "A01 B02         C03 ");
  // The record's CODPRE and MATPRE hold 25 and 1234, which differ from the line's codprescri 77
  // and matprescri 4321.
  EXPECT_EQ(Field(r, "CODPRE"), "  25");
  EXPECT_EQ(Field(r, "MATPRE"), "  1234");
  // The worked example: 1234 + 930 + 150.00 + 420101.
  EXPECT_EQ(Field(r, "CRC"), std::string("\x2A\x7C\xE0\xC1\xE3\x67\xCF\x12\x3A\x74", 10));

  // The placeholder row is replaced by the stored line rather than kept, so one store leaves one
  // row. That row holds the compacted diagnoses (B02 in slot 2, slot 3 blank), not the ones passed
  // in.
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].codloc, 12);
  EXPECT_EQ(lista[0].diag[1], "B02 ");
  EXPECT_EQ(lista[0].diag[2], "    ");

  // A second line is added after the first; the key order finds both.
  LineaPractica otra = linea;
  // Locality 3 pads to "   3", which sorts before "  12" because a blank sorts before a digit. The
  // key-order check at the end depends on this.
  otra.codloc = 3;
  otra.nrobono = 20000000;  // the sum no longer fits: ten asterisks
  // Once the placeholder is gone, a second store appends a row, making two.
  EXPECT_TRUE(GRABO(state_, true, otra, lista));
  EXPECT_EQ(lista.size(), 2u);
  // The fixture's ExpectedCrc must agree with the stored bytes, even for a sum too large for the
  // field.
  EXPECT_EQ(Field(RecordOnDisk(2), "CRC"), ExpectedCrc(20000000, 930, 150, 420101));
  EXPECT_EQ(Field(RecordOnDisk(2), "CRC"),
            std::string("\x20\x40\x80\x01\x02\x04\x08\x10\x20\x40", 10));
  // DBGOTOP follows the active key order, so landing on record 2 shows the second line was indexed
  // ahead of the first.
  storage::WorkArea& factu = state_.engine.Area("Factu");
  factu.DBGOTOP();
  EXPECT_EQ(factu.RECNO(), 2u);
}

// Change mode (false) rewrites the record the Factu area stands on. DBGOTO(1) puts it on the first
// line, so the line with bono 5000 in record 2 must stay as it was.
TEST_F(GraboTest, ChangeModeRewritesTheCurrentLineOnly) {
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, Linea(), lista));
  LineaPractica segunda = Linea();
  segunda.nrobono = 5000;
  ASSERT_TRUE(GRABO(state_, true, segunda, lista));
  storage::WorkArea& factu = state_.engine.Area("Factu");
  factu.DBGOTO(1);
  // A fresh one-row list is passed; this test checks only what reaches the disk.
  std::vector<LineaPractica> vacia(1);
  LineaPractica cambiada = Linea();
  // A one-cent change in IMPORTE is enough to change both the stored amount and the integrity
  // code.
  cambiada.importe = 150.01;
  // Only slots 1 and 5 are filled. The rule for a lone fifth diagnosis moves C03 up to slot 2,
  // giving "A01 C03 " followed by twelve blanks.
  cambiada.diag = {"A01 ", "    ", "    ", "    ", "C03 "};
  EXPECT_TRUE(GRABO(state_, false, cambiada, vacia));
  // Rewriting adds no record, so the count stays at two.
  EXPECT_EQ(RecordsOnDisk(), 2);
  const std::string r = RecordOnDisk(1);
  EXPECT_EQ(Field(r, "IMPORTE"), "     150.01");
  EXPECT_EQ(r.substr(58, 20), "A01 C03             ");
  EXPECT_EQ(Field(r, "CRC"), ExpectedCrc(1234, 930, 150.01, 420101));
  // The two records differ in bono and amount, so their codes must differ too.
  EXPECT_NE(Field(r, "CRC"), Field(RecordOnDisk(2), "CRC"));
  EXPECT_EQ(Field(RecordOnDisk(2), "NROBONO"), "    5000");
}

// Each case lists diagnoses 2 to 5 before and after compaction, with diagnosis 1 fixed at "A". One
// rule is applied per call. For example, blank, C, D, blank becomes C, blank, D, blank, and the
// gap now at slot 3 is not closed by a second pass. A full set and an empty set are left as they
// are.
TEST_F(GraboTest, CompactionAppliesTheFirstMatchingRuleOnly) {
  struct Case {
    std::array<const char*, 4> in;  // diagnoses 2 to 5
    std::array<const char*, 4> out;
  };
  const Case cases[] = {
      {{"", "", "", "E"}, {"E", "", "", ""}},     {{"", "", "D", "E"}, {"D", "", "", "E"}},
      {{"", "C", "", "E"}, {"C", "", "", "E"}},   {{"", "C", "D", ""}, {"C", "", "D", ""}},
      {{"B", "", "", "E"}, {"B", "E", "", ""}},   {{"B", "", "D", "E"}, {"B", "D", "", "E"}},
      {{"B", "C", "", "E"}, {"B", "C", "E", ""}}, {{"B", "C", "D", "E"}, {"B", "C", "D", "E"}},
      {{"", "", "", ""}, {"", "", "", ""}},
  };
  // Pads a code with blanks to the four-character slot width, so every input here must have at
  // most four characters.
  auto diag = [](const char* s) { return std::string(s) + std::string(4 - strlen(s), ' '); };
  for (const Case& c : cases) {
    // Only the first slot is initialized to "A"; the loop fills the other four.
    std::array<std::string, 5> in{diag("A")};
    for (int i = 0; i < 4; ++i) in[i + 1] = diag(c.in[i]);
    const auto got = CompactarDiagnosticos(in);
    EXPECT_EQ(got[0], diag("A"));
    for (int i = 0; i < 4; ++i) {
      // The streamed inputs name the case that failed.
      EXPECT_EQ(got[i + 1], diag(c.out[i])) << c.in[0] << c.in[1] << c.in[2] << c.in[3];
    }
  }
}

TEST_F(GraboTest, AFailedAppendWritesNothingAndTellsWhy) {
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, Linea(), lista));
  const std::string antes = RecordOnDisk(1);
  // Another program holds the record the append would create.
  storage::BlockFile other;
  int err = 0;
  ASSERT_TRUE(other.Open(Data(std::string(kMes) + ".dbf"), true, &err));
  // The lock offset is the base plus the next record number, 2, since one record is on disk;
  // GRABO's append then cannot take it.
  ASSERT_TRUE(other.TryLock(storage::kRecordLockBase + 2, true));

  LineaPractica nueva = Linea();
  nueva.nrobono = 999;
  // A Return is queued so the stop box GRABO shows is answered instead of waiting.
  seam_.PressOnNext(Qt::Key_Return);
  // GRABO reports the failure as false and explains it in one stop box, whose text says the line
  // was not stored.
  EXPECT_FALSE(GRABO(state_, true, nueva, lista));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_TRUE(seam_.shown()[0].text.contains(QStringLiteral("NO Fue Grabada")));
  // Nothing is appended, the first record keeps its bytes and the list keeps its single row.
  EXPECT_EQ(RecordsOnDisk(), 1);
  EXPECT_EQ(RecordOnDisk(1), antes);  // the line the area stood on is untouched
  EXPECT_EQ(lista.size(), 1u);
}

TEST_F(GraboTest, ARefusedLockInChangeModeWritesNothing) {
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, Linea(), lista));
  const std::string antes = RecordOnDisk(1);
  storage::Engine other;  // another program's work area on the same line
  // The last argument true opens the month shared, so both engines can hold it and the RLOCK on
  // record 1 conflicts with the lock GRABO needs.
  ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + kMes, "F", true));
  other.Current().DBGOTO(1);
  ASSERT_TRUE(other.Current().RLOCK());

  std::vector<LineaPractica> vacia(1);
  LineaPractica cambiada = Linea();
  cambiada.codloc = 40;
  seam_.PressOnNext(Qt::Key_Return);
  // GrabarLinea returns the outcome as a Grabado value and shows nothing. kRegistroEnUso stands
  // for the refused lock.
  EXPECT_EQ(GrabarLinea(state_, false, cambiada, vacia), Grabado::kRegistroEnUso);
  EXPECT_TRUE(seam_.shown().empty());  // the silent form shows nothing
  // GRABO makes the same attempt but turns the refusal into a message box, which takes the Return
  // queued above.
  EXPECT_FALSE(GRABO(state_, false, cambiada, vacia));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.startsWith(
      QStringLiteral("Este Registro Está Siendo Usado Por Otro Programa.")));
  EXPECT_EQ(RecordOnDisk(1), antes);
  // A refused change leaves the passed list untouched: one default row with locality 0.
  EXPECT_EQ(vacia.size(), 1u);
  EXPECT_EQ(vacia[0].codloc, 0);
}

TEST_F(GraboTest, EachUntickedBoxSetsBackItsValues) {
  // Box n ticked alone: the values of box n stay, every other one is cleared.
  const LineaPractica llena = Linea();
  const LineaPractica vacia;
  // The boxes are numbered 1 to 12. Box 8 covers both prescriber fields and box 9 all five
  // diagnoses. An unticked box resets its fields to a default LineaPractica's values.
  for (int caja = 1; caja <= 12; ++caja) {
    // Value-initialized, so every box starts unticked.
    CajasPermanentes cajas{};
    cajas[caja - 1] = true;
    LineaPractica l = llena;
    VEO_BORRADO(cajas, l);
    // True only for the box ticked in this round; it decides, field by field, whether the original
    // or the default is expected.
    auto keeps = [&](int n) { return n == caja; };
    EXPECT_EQ(l.codloc, keeps(1) ? llena.codloc : vacia.codloc) << caja;
    EXPECT_EQ(l.nrobono, keeps(2) ? llena.nrobono : 0) << caja;
    EXPECT_EQ(l.barra, keeps(3) ? llena.barra : 0) << caja;
    EXPECT_EQ(l.fecha, keeps(4) ? llena.fecha : storage::Date{}) << caja;
    EXPECT_EQ(l.hora, keeps(5) ? llena.hora : 0) << caja;
    EXPECT_EQ(l.importe, keeps(6) ? llena.importe : 0) << caja;
    EXPECT_EQ(l.porcentaje, keeps(7) ? llena.porcentaje : 0) << caja;
    EXPECT_EQ(l.codprescri, keeps(8) ? llena.codprescri : 0) << caja;
    EXPECT_EQ(l.matprescri, keeps(8) ? llena.matprescri : 0) << caja;
    EXPECT_EQ(l.diag, keeps(9) ? llena.diag : vacia.diag) << caja;
    EXPECT_EQ(l.digito, keeps(10) ? llena.digito : 0) << caja;
    EXPECT_EQ(l.codigo, keeps(11) ? llena.codigo : 0) << caja;
    EXPECT_EQ(l.cant, keeps(12) ? llena.cant : 0) << caja;
  }
}

}  // namespace
}  // namespace app
