// The register's tables open as the billing files register has them, over
// two small catalogues written in the test: the nomenclator and the
// diagnoses, each with entries in force, withdrawn and to be withdrawn.
#ifndef PRESTADORES_TESTS_APP_CATALOGOS_FIXTURE_H_
#define PRESTADORES_TESTS_APP_CATALOGOS_FIXTURE_H_

#include <QFile>
#include <string>
#include <vector>

#include "app/facturacion/facturacion.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "facturacion_fixture.h"

namespace app {

struct Procedimiento {
  double digito, codigo;
  const char* descrip;
  storage::Date baja;
};
struct Diagnostico {
  const char* clave;
  const char* descrip;
  storage::Date baja;
};

// Record order differs from both code and description order on purpose.
inline const std::vector<Procedimiento>& NomencladorDePrueba() {
  static const std::vector<Procedimiento> n = {
      {2, 20202, "GRIPE CONTROL", {2030, 1, 1}},
      {0, 420101, "CONSULTA MEDICA", {}},
      {1, 123456, "GLUCEMIA", {2009, 10, 15}},
      {3, 345678, "ANALISIS DE ORINA", {}},
      {2, 10101, "GRANULOMA", {}},
      {0, 234567, "ELECTROCARDIOGRAMA", {}},
      {6, 5, "TOMOGRAFIA", {}},
  };
  return n;
}
inline const std::vector<Diagnostico>& DiagnosticosDePrueba() {
  static const std::vector<Diagnostico> d = {
      {"G300", "GRIPE", {2030, 1, 1}},
      {"B200", "BRONQUITIS", {2009, 10, 15}},
      {"A100", "ASMA", {}},
      {"H400", "HIPERTENSION", {}},
  };
  return d;
}

class CatalogosFixture : public FacturacionFixture {
 protected:
  void SetUp() override {
    FacturacionFixture::SetUp();
    WriteCatalogues(NomencladorDePrueba(), DiagnosticosDePrueba());
  }
  // Replaces both catalogues and their indexes.
  void WriteCatalogues(const std::vector<Procedimiento>& nomenclador,
                       const std::vector<Diagnostico>& diagnosticos) {
    const std::string& d = state_.CCAMINO;
    for (const char* f : {"Nomencla.cdx", "Diagnos.cdx"})
      QFile::remove(QString::fromStdString(Data(f)));
    storage::Engine e;
    e.DBCREATE(d + "Nomencla", NomenclaFields(), {.replace_existing = true});
    ASSERT_TRUE(e.DBUSEAREA(true, "", d + "Nomencla", "N", false));
    for (const Procedimiento& p : nomenclador) {
      e.Current().DBAPPEND();
      e.Current().FieldPut("DIGITO", p.digito);
      e.Current().FieldPut("CODIGO", p.codigo);
      e.Current().FieldPut("DESCRIP", std::string(p.descrip));
      e.Current().FieldPut("FECHA_BAJA", p.baja);
    }
    CreateTags(e.Current(), d + "Nomencla", NomenclaTags());
    e.DBCLOSEAREA();
    e.DBCREATE(d + "Diagnos", DiagnosFields(), {.replace_existing = true});
    ASSERT_TRUE(e.DBUSEAREA(true, "", d + "Diagnos", "D", false));
    for (const Diagnostico& g : diagnosticos) {
      e.Current().DBAPPEND();
      e.Current().FieldPut("CLAVE", std::string(g.clave));
      e.Current().FieldPut("DESCRIP", std::string(g.descrip));
      e.Current().FieldPut("FECHA_BAJA", g.baja);
    }
    CreateTags(e.Current(), d + "Diagnos", DiagnosTags());
    e.DBCLOSEAREA();
  }
  // Opens the register's tables in `state_`, as the register does.
  void OpenRegister() {
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
  }
  storage::WorkArea& Area(const char* alias) { return state_.engine.Area(alias); }
};

}  // namespace app

#endif  // PRESTADORES_TESTS_APP_CATALOGOS_FIXTURE_H_
