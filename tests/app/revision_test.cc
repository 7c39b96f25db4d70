/*
 * Checks RevisarMes rule by rule. Each case writes the two catalogues and a September 2026 month
 * into a temporary folder, runs the review as of a given day, and compares the findings in order
 * with the expected record and rule. Other tests check the fields and reason texts a finding
 * carries, the place of the warning after a line's other findings, and how MesDelNombre reads the
 * month and year from a table's name.
 */
#include "app/revision/revision.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "storage/engine.h"
#include "storage/work_area.h"

namespace app {
namespace {

// The defaults make a clean line: code 0-420101, which the catalogue has without a deletion date,
// diagnosis A100, active, and a date inside September 2026.
struct Linea {
  double codloc = 3, nrobono = 100, barra = 1;
  storage::Date fecha{2026, 9, 10};
  double hora = 930, cant = 1, digito = 0, codigo = 420101, importe = 150, porcentaje = 100;
  const char* diag[5] = {"A100", "", "", "", ""};
  bool crc_alterado = false;
  bool borrada = false;
};

// One expected finding: the record number it points to and the rule it breaks.
struct Esperada {
  uint32_t recno;
  Regla regla;
};

// Writes the catalogues and one month, and checks the month for September
// 2026 as of `hoy`.
std::vector<Observacion> Revisa(const std::vector<Linea>& lineas,
                                storage::Date hoy = {2026, 10, 5}) {
  // The engine is declared after the folder and closes every area before returning, so no table is
  // still open when the folder is removed.
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/";
  storage::Engine e;
  e.DBCREATE(d + "Nomencla", NomenclaFields());
  EXPECT_TRUE(e.DBUSEAREA(true, "", d + "Nomencla", kAliasNomencla, true));
  struct P {
    double digito, codigo;
    storage::Date baja;
  };
  // 0-420101 is active, 1-123456 is deleted on 10/09/2026 (the default line's date) and 2-10101 is
  // deleted in 2027, after the month.
  for (const P& p : {P{0, 420101, {}}, P{1, 123456, {2026, 9, 10}}, P{2, 10101, {2027, 1, 1}}}) {
    e.Current().DBAPPEND();
    e.Current().FieldPut("DIGITO", p.digito);
    e.Current().FieldPut("CODIGO", p.codigo);
    e.Current().FieldPut("FECHA_BAJA", p.baja);
  }
  e.DBCREATE(d + "Diagnos", DiagnosFields());
  EXPECT_TRUE(e.DBUSEAREA(true, "", d + "Diagnos", kAliasDiagnos, true));
  for (auto [clave, baja] :
       {std::pair<const char*, storage::Date>{"A100", {}}, {"B200", {2026, 9, 1}}, {"H4", {}}}) {
    e.Current().DBAPPEND();
    e.Current().FieldPut("CLAVE", std::string(clave));
    e.Current().FieldPut("FECHA_BAJA", baja);
  }
  e.DBCREATE(d + "FACSET2026", MonthlyFields());
  EXPECT_TRUE(e.DBUSEAREA(true, "", d + "FACSET2026", kAliasFactu, true));
  storage::WorkArea& m = e.Current();
  const char* campos[] = {"DIAG1", "DIAG2", "DIAG3", "DIAG4", "DIAG5"};
  for (const Linea& l : lineas) {
    m.DBAPPEND();
    m.FieldPut("CODLOC", l.codloc);
    m.FieldPut("NROBONO", l.nrobono);
    m.FieldPut("BARRA", l.barra);
    m.FieldPut("FECHA", l.fecha);
    m.FieldPut("HORA", l.hora);
    m.FieldPut("CANT", l.cant);
    m.FieldPut("DIGITO", l.digito);
    m.FieldPut("CODIGO", l.codigo);
    m.FieldPut("IMPORTE", l.importe);
    m.FieldPut("PORCENTAJE", l.porcentaje);
    for (int i = 0; i < 5; ++i) m.FieldPut(campos[i], std::string(l.diag[i]));
    // The integrity code is built from NROBONO, HORA, IMPORTE and CODIGO; an altered line gets bit
    // 2 of its fourth byte flipped and is written as raw bytes.
    std::string crc = CodigoIntegridad(l.nrobono, l.hora, l.importe, l.codigo);
    if (l.crc_alterado) crc[3] = static_cast<char>(crc[3] ^ 4);
    m.FieldPutBytes(m.FieldIndex("CRC"), crc);
    // A deleted line stays in the table, but the review must not count it as read, as the check on
    // leidas below shows.
    if (l.borrada) m.DBDELETE();
  }
  m.DBCOMMIT();
  uint64_t leidas = 0;
  // leidas returns the number of lines read, which must equal the lines not deleted.
  std::vector<Observacion> obs = RevisarMes(m, e.Area(kAliasNomencla), e.Area(kAliasDiagnos),
                                            MesDelNombre("FACSET2026"), hoy, &leidas);
  uint64_t vivas = 0;
  for (const Linea& l : lineas) vivas += l.borrada ? 0 : 1;
  EXPECT_EQ(leidas, vivas);
  e.DBCLOSEALL();
  return obs;
}

// NROBONO is set before the change, so the change may still override it.
Linea Con(std::function<void(Linea&)> cambio, double nrobono = 100) {
  Linea l;
  l.nrobono = nrobono;
  cambio(l);
  return l;
}

TEST(RevisionTest, EachRuleOnItsOwnMonth) {
  const auto nada = [](Linea&) {};
  struct Caso {
    const char* nombre;
    std::vector<Linea> lineas;
    std::vector<Esperada> esperadas;
  } casos[] = {
      {"limpio",
       {Con(nada, 1),
        Con(
            [](Linea& l) {
              // 09/09 is before the deletion on 10/09, so the code is still valid that day.
              l.fecha = {2026, 9, 9};
              l.digito = 1;
              l.codigo = 123456;
            },
            2),
        Con(
            [](Linea& l) {
              l.diag[1] = "H4";
              l.diag[2] = "A100";
            },
            3),
        Con(
            [](Linea& l) {
              // The code's deletion in 2027 comes after 30/09, so it is valid on that date.
              l.fecha = {2026, 9, 30};
              l.digito = 2;
              l.codigo = 10101;
            },
            4)},
       {}},
      {"practica de baja el mismo dia",
       {Con([](Linea& l) {
         // A line dated on the very day of the code's deletion already counts as deleted.
         l.digito = 1;
         l.codigo = 123456;
       })},
       {{1, Regla::kPracticaDeBaja}}},
      {"practica inexistente: codigo o digito",
       {Con([](Linea& l) { l.codigo = 999999; }, 1), Con([](Linea& l) { l.digito = 5; }, 2)},
       {{1, Regla::kPracticaInexistente}, {2, Regla::kPracticaInexistente}}},
      {"diagnosticos de baja e inexistentes",
       {Con([](Linea& l) {
         // Each bad diagnosis gives its own finding, in the order of the diagnosis fields.
         l.diag[0] = "B200";
         l.diag[3] = "Z999";
       })},
       {{1, Regla::kDiagnosticoDeBaja}, {1, Regla::kDiagnosticoInexistente}}},
      {"fechas fuera del mes, vacia y futura",
       {Con(
            [](Linea& l) {
              // 31/08 and 01/10 fall outside September; an empty date is also outside the month.
              l.fecha = {2026, 8, 31};
            },
            1),
        Con(
            [](Linea& l) {
              l.fecha = {2026, 10, 1};
            },
            2),
        Con([](Linea& l) { l.fecha = {}; }, 3),
        Con(
            [](Linea& l) {
              // 06/10 is outside the month and after hoy (05/10), so it gives both findings, the
              // out-of-month one first.
              l.fecha = {2026, 10, 6};
            },
            4)},
       {{1, Regla::kFechaFueraDelMes},
        {2, Regla::kFechaFueraDelMes},
        {3, Regla::kFechaFueraDelMes},
        {4, Regla::kFechaFueraDelMes},
        {4, Regla::kFechaFutura}}},
      {"linea repetida; otra hora o una borrada no cuentan",
       {Con(nada), Con([](Linea& l) { l.hora = 931; }), Con([](Linea& l) { l.borrada = true; }),
        Con(nada)},
       {{4, Regla::kLineaRepetida}}},
      {"codigo de integridad alterado",
       {Con(nada, 1), Con([](Linea& l) { l.crc_alterado = true; }, 2)},
       {{2, Regla::kIntegridad}}},
      {"importe en cero", {Con([](Linea& l) { l.importe = 0; })}, {{1, Regla::kImporteNulo}}},
      {"diez veces la mediana, y no igual a ella",
       {Con(nada, 1), Con(nada, 2), Con(nada, 3), Con([](Linea& l) { l.importe = 1500; }, 4),
        Con(
            [](Linea& l) {
              // The code's importes are 150, 150, 150, 1500 and 1500.01, so the median is 150;
              // 1500 is exactly ten times the median and is not flagged, 1500.01 is, and together
              // with cant 11 the line gets two kValorInusual findings.
              l.importe = 1500.01;
              l.cant = 11;
            },
            5)},
       {{5, Regla::kValorInusual}, {5, Regla::kValorInusual}}},
      {"con dos lineas de un codigo no hay mediana",
       {Con(nada, 1), Con([](Linea& l) { l.importe = 90000; }, 2)},
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::vector<Observacion> obs = Revisa(c.lineas);
    ASSERT_EQ(obs.size(), c.esperadas.size());
    for (size_t i = 0; i < obs.size(); ++i) {
      EXPECT_EQ(obs[i].recno, c.esperadas[i].recno) << i;
      EXPECT_EQ(obs[i].regla, c.esperadas[i].regla) << i << " " << obs[i].motivo;
      // Only kValorInusual findings are warnings.
      EXPECT_EQ(obs[i].aviso, obs[i].regla == Regla::kValorInusual);
      EXPECT_FALSE(obs[i].motivo.empty());
    }
  }
}

TEST(RevisionTest, FindingsCarryTheLineAndAReadableReason) {
  const std::vector<Observacion> obs = Revisa({Con([](Linea& l) {
                                                 l.codloc = 7;
                                                 l.nrobono = 4321;
                                                 l.digito = 1;
                                                 l.codigo = 123456;
                                                 l.diag[0] = "B200";
                                               }),
                                               Con([](Linea& l) {
                                                 l.codloc = 7;
                                                 l.nrobono = 4321;
                                                 l.digito = 1;
                                                 l.codigo = 123456;
                                                 l.diag[0] = "B200";
                                               })});
  // Each line gives the deleted code and the deleted B200, and the second line is also a repeat of
  // the first, which makes five findings.
  ASSERT_EQ(obs.size(), 5u);
  EXPECT_EQ(obs[0].codloc, 7);
  EXPECT_EQ(obs[0].nrobono, 4321);
  EXPECT_EQ(obs[0].digito, 1);
  EXPECT_EQ(obs[0].codigo, 123456);
  EXPECT_EQ(obs[0].fecha, (storage::Date{2026, 9, 10}));
  EXPECT_EQ(obs[0].motivo, "Código de Práctica Dado de Baja el 10/09/2026");
  EXPECT_EQ(obs[1].motivo, "Diagnóstico 1 (B200) Dado de Baja el 01/09/2026");
  EXPECT_EQ(obs[4].motivo, "Línea Repetida (Igual al Registro 1)");
  // The warning follows the other findings of its line.
  const std::vector<Observacion> avisos =
      Revisa({Con([](Linea&) {}, 1), Con([](Linea&) {}, 2), Con([](Linea&) {}, 3),
              Con(
                  [](Linea& l) {
                    l.importe = 9000;
                    l.fecha = {2026, 8, 1};
                  },
                  4)});
  // The August date comes first, then the warning, with 150 as the month's median for the code.
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[0].regla, Regla::kFechaFueraDelMes);
  EXPECT_EQ(avisos[0].motivo, "Fecha Fuera del Mes Facturado (Setiembre 2026)");
  EXPECT_EQ(avisos[1].motivo,
            "Importe 9000,00 Mayor a Diez Veces la Mediana del Mes Para Este Código (150,00)");
}

TEST(RevisionTest, MonthOfTheTableName) {
  // The month comes from the name's three letters in either letter case, with a trailing space
  // ignored; a name that does not match gives month 0.
  EXPECT_EQ(MesDelNombre("FACSET2026").mes, 9);
  EXPECT_EQ(MesDelNombre("facene2027 ").ano, 2027);
  EXPECT_EQ(MesDelNombre("facene2027 ").mes, 1);
  EXPECT_EQ(MesDelNombre("Personal").mes, 0);
}

}  // namespace
}  // namespace app
