/*
 * Tests the checks VALIDO_DATOS, VALIDO_DIGITO, VALIDO_NOMENCLA and VALIDO_DIAG against the
 * catalogues CatalogosFixture provides, with the register opened in SetUp. Run wraps each call: it
 * clears the dialog seam, arms one Return press when a stop box is expected, calls the check with
 * an error flag, and returns the box text together with the flag. Run also checks that either
 * nothing or a single "Atención !!" stop box was shown. Case tables pin the message for each
 * input, the order in which rules fail, the catalogue positions a lookup may disturb, and that a
 * passing check leaves an already set flag set.
 */
#include "app/validacion/validacion.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalogos_fixture.h"

namespace app {
namespace {

class ValidacionTest : public CatalogosFixture {
 protected:
  void SetUp() override {
    CatalogosFixture::SetUp();
    OpenRegister();
  }
  struct Outcome {
    QString message;  // empty when no box was shown
    bool lerror;
  };
  // Runs `check` with the flag as the caller sets it, answering the stop box
  // `expect_box` announces; a second box would stay unanswered.
  Outcome Run(const std::function<void(bool&)>& check, bool expect_box, bool lerror = false) {
    seam_.Clear();
    if (expect_box) seam_.PressOnNext(Qt::Key_Return);
    check(lerror);
    // Nothing armed may be left over, and no box may go unanswered; an unexpected second box
    // counts as unanswered.
    EXPECT_EQ(seam_.pending(), 0u);
    EXPECT_EQ(seam_.unanswered(), 0);
    // With no box the message stays empty, which is how the cases mark a pass.
    if (seam_.shown().empty()) return {QString(), lerror};
    EXPECT_EQ(seam_.shown().size(), 1u);
    EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
    return {seam_.shown()[0].text, lerror};
  }
};

// The date most cases use, a day-earlier-than-15/10/2009 kind of date that the withdrawal cases
// compare against.
constexpr storage::Date kOct5{2009, 10, 5};

TEST_F(ValidacionTest, DatosStopsAtTheFirstFailingRuleInOrder) {
  // The defaults form a line that passes every rule. Cases breaking several rules expect the first
  // in the order codloc, nrobono, fecha, hora, minutes, diagnosis, cant: codloc, nrobono and cant
  // all zero report the locality.
  struct Linea {
    double codloc = 3, nrobono = 1500;
    storage::Date fecha = kOct5;
    double hora = 930;
    std::string diag1 = "A100";
    double cant = 1;
    const char* message = "";
  };
  // hora is HHMM (930 is 9:30). Values below 100, above 2459 or negative fail as hours. 1260
  // passes the hour but fails on minutes 60, so minutes are checked after hours.
  const Linea cases[] = {
      {},
      {.codloc = 0, .nrobono = 0, .cant = 0, .message = "Código de Localidad No Puede Ser Cero"},
      {.nrobono = 0, .fecha = {}, .message = "Número de Bono No Puede Ser Cero"},
      {.fecha = {}, .hora = 0, .message = "Fecha de Práctica Inválida"},
      {.hora = 0, .message = "Hora de Practica Inválida"},
      {.hora = 30, .message = "Hora de Practica Inválida"},
      {.hora = 60, .message = "Hora de Practica Inválida"},
      {.hora = 2500, .message = "Hora de Practica Inválida"},
      {.hora = 12345, .message = "Hora de Practica Inválida"},
      {.hora = -100, .message = "Hora de Practica Inválida"},
      {.hora = 100},
      {.hora = 2400},
      {.hora = 2459},
      {.hora = 1259},
      {.hora = 1260, .diag1 = "    ", .message = "Minutos de la Practica Inválidos"},
      {.diag1 = "    ", .cant = 0, .message = "Este Bono No Tiene Diagnóstico"},
      {.diag1 = "", .message = "Este Bono No Tiene Diagnóstico"},
      {.cant = 0, .message = "Cantidad de Practicas No Puede Ser Cero"},
  };
  for (const Linea& l : cases) {
    SCOPED_TRACE(testing::Message() << "hora " << l.hora << " " << l.message);
    const QString expected = QString::fromUtf8(l.message);
    // Digit, code, amount and percentage are not the data check's business.
    Outcome o = Run(
        [&](bool& lerror) {
          VALIDO_DATOS(l.codloc, l.nrobono, l.fecha, l.hora, l.cant, 9, 0, 0, -5, l.diag1, lerror);
        },
        !expected.isEmpty());
    EXPECT_EQ(o.message, expected);
    EXPECT_EQ(o.lerror, !expected.isEmpty());
  }
}

TEST_F(ValidacionTest, NoCheckClearsAFlagAlreadySet) {
  // Each check gets a passing input with the flag already true, and the flag must come back true.
  std::string ctipo = "x";
  const std::vector<std::function<void(bool&)>> passing = {
      [](bool& f) { VALIDO_DATOS(3, 1500, kOct5, 930, 1, 0, 0, 0, 0, "A100", f); },
      [&](bool& f) { VALIDO_DIGITO(2, ctipo, f); },
      [this](bool& f) { VALIDO_NOMENCLA(state_, 0, 420101, kOct5, f); },
      [this](bool& f) { VALIDO_DIAG(state_, "A100", 1, kOct5, f); },
  };
  for (const auto& check : passing) EXPECT_TRUE(Run(check, false, true).lerror);
}

TEST_F(ValidacionTest, DigitoNamesTheServiceOrRefusesAboveSix) {
  struct Case {
    double digito;
    const char* tipo;  // the name after the check
    bool refused;
  };
  // Digits 0 to 6 name the service. 7 and 9 raise the stop box and leave ctipo unchanged. -1 also
  // leaves ctipo unchanged, but with no box and no error.
  const Case cases[] = {{0, "Medica", false},       {1, "Bioquimica", false},
                        {2, "Odontologica", false}, {3, "Psicologica", false},
                        {4, "Ortopedia", false},    {5, "Ecografia", false},
                        {6, "T.A.C", false},        {7, "antes", true},
                        {9, "antes", true},         {-1, "antes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digito);
    std::string ctipo = "antes";
    Outcome o = Run([&](bool& f) { VALIDO_DIGITO(c.digito, ctipo, f); }, c.refused);
    EXPECT_EQ(ctipo, c.tipo);
    EXPECT_EQ(o.lerror, c.refused);
    EXPECT_EQ(o.message, c.refused ? QStringLiteral("Digito de Prestación, Inválido") : QString());
  }
}

// Builds a withdrawal message: the rule's first line, a fixed line about the withdrawal date, then
// the date as dd/mm/yyyy.
QString Baja(const char* first, const char* date) {
  return QString::fromUtf8(first) +
         QStringLiteral(
             "\r\no Igual a La Fecha de Baja Del Nomenclador de Varenta\r\n\r\n"
             "             Fecha de Baja Varenta  ") +
         QString::fromLatin1(date);
}

TEST_F(ValidacionTest, NomenclaFindsTheProcedureInForceOnTheDate) {
  const QString no_existe = QStringLiteral("Este Código de Practica, NO Existe");
  const QString baja =
      Baja("Este Código Nomenclado Tiene Fecha de Prestación Posterior", "15/10/2009");
  struct Case {
    double digito, codigo;
    storage::Date fecha;
    QString message;
  };
  // A date on or after the withdrawal is refused, the day before passes, and an empty date passes
  // as earlier than any withdrawal.
  const Case cases[] = {
      {0, 420101, kOct5, {}},
      {0, 0, kOct5, QStringLiteral("Código de Practica Es Igual a Cero")},
      {9, 0, kOct5, QStringLiteral("Código de Practica Es Igual a Cero")},
      {5, 420101, kOct5, no_existe},  // the code exists under another digit
      {0, 420102, kOct5, no_existe},
      {0, 1234567, kOct5, no_existe},  // the catalogue holds 0 / 234567
      {10, 420101, kOct5, no_existe},  // a digit of two places
      {-1, 420101, kOct5, no_existe},
      {1, 123456, {2009, 10, 15}, baja},  // withdrawn on that very day
      {1, 123456, {2010, 1, 1}, baja},
      {1, 123456, {2009, 10, 14}, {}},
      {1, 123456, {}, {}},    // no date yet: before every withdrawal
      {2, 20202, kOct5, {}},  // to be withdrawn in the future
      {6, 5, kOct5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.digito << "/" << c.codigo << " " << c.fecha.ToDbf());
    Outcome o = Run([&](bool& f) { VALIDO_NOMENCLA(state_, c.digito, c.codigo, c.fecha, f); },
                    !c.message.isEmpty());
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.lerror, !c.message.isEmpty());
  }
}

// The lookup finds record 5 and leaves it current, restores the Descrip order it found, and leaves
// the Nomenaux and Diagaux positions alone.
TEST_F(ValidacionTest, NomenclaMovesOnlyTheNomenclatorPointerAndKeepsItsOrder) {
  storage::WorkArea& nomencla = Area("Nomencla");
  nomencla.ORDSETFOCUS("Descrip");
  nomencla.DBGOTOP();
  const uint32_t nomenaux = Area("Nomenaux").RECNO();
  const uint32_t diagaux = Area("Diagaux").RECNO();
  EXPECT_FALSE(Run([this](bool& f) { VALIDO_NOMENCLA(state_, 2, 10101, kOct5, f); }, false).lerror);
  EXPECT_EQ(nomencla.RECNO(), 5u);  // the entry found stays current
  EXPECT_EQ(nomencla.ORDNAME(), "DESCRIP");
  EXPECT_EQ(Area("Nomenaux").RECNO(), nomenaux);
  EXPECT_EQ(Area("Diagaux").RECNO(), diagaux);
}

TEST_F(ValidacionTest, DiagFindsTheDiagnosisInForceOnTheDate) {
  const QString no_existe = QStringLiteral("Este Código de Diagnóstico NO Existe");
  const QString baja =
      Baja("Este Código de Diagnóstico Tiene Fecha de Prestación Posterior", "15/10/2009");
  struct Case {
    const char* clave;
    int posicion;
    storage::Date fecha;
    QString message;
    bool lerror;
  };
  // lerror is listed apart from the message because an empty first code shows the box without
  // setting the flag.
  const Case cases[] = {
      {"A100", 1, kOct5, {}, false},
      {"A100", 5, {}, {}, false},
      {"    ", 1, kOct5, QStringLiteral("Primer Código de Diagnóstico, No Puede Estar Vacio"),
       false},
      {"", 1, kOct5, QStringLiteral("Primer Código de Diagnóstico, No Puede Estar Vacio"), false},
      {"Z999", 2, kOct5, no_existe, true},
      {"A1  ", 3, kOct5, no_existe, true},  // a prefix of A100 is not A100
      {"A1", 1, kOct5, no_existe, true},
      {"B200", 2, {2009, 10, 15}, baja, true},
      {"B200", 1, {2009, 10, 14}, {}, false},
      {"G300", 4, kOct5, {}, false},  // to be withdrawn in the future
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.clave << "' " << c.posicion);
    Outcome o = Run([&](bool& f) { VALIDO_DIAG(state_, c.clave, c.posicion, c.fecha, f); },
                    !c.message.isEmpty());
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.lerror, c.lerror);
  }
  // After all the lookups the Diagaux area is still ordered by CLAVE.
  EXPECT_EQ(Area("Diagaux").ORDNAME(), "CLAVE");
}

}  // namespace
}  // namespace app
