/*
 * Pins the integrity text and code to worked numbers and checks that VerificarIntegridad reports
 * the one row whose stored CRC was tampered with. The expected texts are the four values added and
 * printed in ten characters with two decimals, or ten asterisks past the limits. The last test
 * fills a monthly table through MonthlyFields, then verifies it.
 */
#include "app/integridad/integridad.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/tablas/catalogo.h"
#include "storage/engine.h"
#include "storage/work_area.h"

namespace app {
namespace {

// Builds a string from byte values so that expected codes can hold bytes above 0x7F.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(IntegridadTest, WorkedExamplesOfTheCode) {
  // 1234 + 930 + 150.00 + 420101 = 422415, padded to ten characters as " 422415.00".
  EXPECT_EQ(TextoIntegridad(1234, 930, 150.00, 420101), " 422415.00");
  EXPECT_EQ(CodigoIntegridad(1234, 930, 150.00, 420101),
            Bytes({0x2A, 0x7C, 0xE0, 0xC1, 0xE3, 0x67, 0xCF, 0x12, 0x3A, 0x74}));
  EXPECT_EQ(ENCRYPT("**********"),
            Bytes({0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40}));
  // The output is as long as the input: three bytes in, three out, and empty in, empty out.
  EXPECT_EQ(ENCRYPT("abc"), Bytes({0x62, 0xC2, 0x81}));
  EXPECT_EQ(ENCRYPT(""), "");
}

TEST(IntegridadTest, IntegrityTextBoundsAndWhatMovesTheCode) {
  struct Case {
    double nrobono, hora, importe, codigo;
    const char* text;
  } cases[] = {
      {10000000, 0, 0, 0, "**********"},   {9999999, 0, 0.99, 0, "9999999.99"},
      {0, 0, -999999.98, 0, "-999999.98"}, {0, 0, -999999.99, 0, "**********"},
      {0, 0, 0.1, 0.2, "      0.30"},      {1000, 930, 5, 600, "   2535.00"},
      {0, 0, 0, 0, "      0.00"},          {0, 0, -0.05, 0, "     -0.05"},
  };
  // The cases show the sum (1000 + 930 + 5 + 600 = 2535 gives "   2535.00") and its bounds, where
  // 10000000 and -999999.99 give asterisks but -999999.98 fits.
  for (const Case& c : cases) {
    EXPECT_EQ(TextoIntegridad(c.nrobono, c.hora, c.importe, c.codigo), c.text) << c.text;
  }
  const std::string base = CodigoIntegridad(1234, 930, 150.00, 420101);
  EXPECT_NE(CodigoIntegridad(1234, 930, 150.01, 420101), base);
  // Equal sums give equal codes.
  EXPECT_EQ(CodigoIntegridad(1000, 930, 5, 600), CodigoIntegridad(1100, 930, 5, 500));
  // No byte of the code may be zero, whatever the inputs.
  for (char c : CodigoIntegridad(1, 2, 3, 4)) EXPECT_NE(c, '\0');
}

TEST(IntegridadTest, VerificationFindsTheLineWhoseCodeWasChanged) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/FACSET2009";
  storage::Engine engine;
  engine.DBCREATE(path, MonthlyFields());
  ASSERT_TRUE(engine.DBUSEAREA(true, "", path, "Factu", false));
  storage::WorkArea& factu = engine.Area("Factu");
  ASSERT_TRUE(TieneCamposDeIntegridad(factu));
  for (double bono : {7.0, 8.0, 9.0}) {
    factu.DBAPPEND();
    factu.FieldPut("CODLOC", 3.0);
    factu.FieldPut("NROBONO", bono);
    factu.FieldPut("HORA", 930.0);
    factu.FieldPut("IMPORTE", 12.5);
    factu.FieldPut("CODIGO", 420101.0);
    factu.FieldPutBytes(factu.FieldIndex("CRC"), CodigoIntegridad(bono, 930, 12.5, 420101));
  }
  factu.DBGOTO(2);
  std::string crc(factu.FieldBytes(factu.FieldIndex("CRC")));
  // Flips the lowest bit of the fifth byte of record 2's code, leaving its other fields intact.
  crc[4] = static_cast<char>(crc[4] ^ 1);
  factu.FieldPutBytes(factu.FieldIndex("CRC"), crc);
  // Commits so that the verification reads the altered bytes from the table.
  factu.DBCOMMIT();

  uint64_t leidas = 0;
  // Returns one entry per row whose stored code differs from the one recomputed from its fields,
  // and counts every row read in leidas.
  const std::vector<LineaAlterada> alteradas = VerificarIntegridad(factu, &leidas);
  EXPECT_EQ(leidas, 3u);
  ASSERT_EQ(alteradas.size(), 1u);
  EXPECT_EQ(alteradas[0].recno, 2u);
  EXPECT_EQ(alteradas[0].nrobono, 8);
  EXPECT_EQ(alteradas[0].codloc, 3);
  EXPECT_EQ(alteradas[0].guardado, crc);
  EXPECT_EQ(alteradas[0].esperado, CodigoIntegridad(8, 930, 12.5, 420101));
}

}  // namespace
}  // namespace app
