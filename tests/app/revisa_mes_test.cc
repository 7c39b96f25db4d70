#include "app/revision/revisa_mes.h"

#include <gtest/gtest.h>

#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "facturacion_fixture.h"
#include "ui/browse/wbrowse.h"

namespace app {
namespace {

class RevisaMesTest : public FacturacionFixture {
 protected:
  // March 2009, code 0-10101 and diagnosis A000 of the demo catalogues;
  // each amount gives a line.
  void Mes(std::initializer_list<double> importes) {
    storage::FixToday(storage::Date{2009, 4, 2});
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 3, 2009);
    state_.engine.DBCLOSEALL();
    storage::FixToday(storage::Date{2009, 11, 20});
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACMAR2009", "F", true));
    storage::WorkArea& f = e.Current();
    f.DBSETINDEX(state_.CCAMINO + "FACMAR2009");
    double bono = 100;
    for (double importe : importes) {
      f.DBAPPEND();
      f.FieldPut("CODLOC", 3.0);
      f.FieldPut("NROBONO", ++bono);
      f.FieldPut("BARRA", 1.0);
      f.FieldPut("FECHA", storage::Date{2009, 3, 5});
      f.FieldPut("HORA", 930.0);
      f.FieldPut("CANT", 1.0);
      f.FieldPut("DIGITO", 0.0);
      f.FieldPut("CODIGO", 10101.0);
      f.FieldPut("IMPORTE", importe);
      f.FieldPut("DIAG1", std::string("A000"));
      f.FieldPut("CRC", CodigoIntegridad(bono, 930, importe, 10101));
      f.DBUNLOCK();
    }
    // The register counts the lines, as closing the voucher list leaves it.
    storage::Engine r;
    ASSERT_TRUE(r.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    ASSERT_TRUE(r.Current().RLOCK());
    r.Current().FieldPut("BONOS", static_cast<double>(importes.size()));
    r.Current().DBUNLOCK();
  }
  double Importe(uint32_t recno) {
    storage::Engine e;
    EXPECT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACMAR2009", "F", true));
    e.Current().DBGOTO(recno);
    return e.Current().GetNumber("IMPORTE");
  }
  static std::vector<QStringList> Filas(ScreenDriver& s) {
    auto* browse = qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(revision::kLista));
    browse->viewport()->repaint();
    std::vector<QStringList> filas;
    for (const QStringList& f : browse->PaintedRows()) {
      if (!f.isEmpty()) filas.push_back(f);
    }
    return filas;
  }
};

// "&Genera Archivo" on a month with a finding offers the listing first;
// Enter takes the default Sí, the listing opens the line in the entry form,
// and once it is put right the listing is empty and nothing was sent.  The
// next "&Genera Archivo" goes straight to the submission's question.
TEST_F(RevisaMesTest, OfferedBeforeGeneratingAndFixedFromTheListing) {
  Mes({150, 0, 150});
  OnNext([this](ScreenDriver& registro) {
    seam_.PressOnNext(Qt::Key_Return);  // Sí
    OnNext([this](ScreenDriver& lista) {
      const std::vector<QStringList> filas = Filas(lista);
      ASSERT_EQ(filas.size(), 1u);
      EXPECT_EQ(filas[0], (QStringList{"   3", "     102", "05/03/2009", "0-010101", "Error",
                                       "Importe en Cero"}));
      OnNext([](ScreenDriver& form) {
        EXPECT_EQ(form.Text(practicas::kNroBono), QStringLiteral("     102"));
        form.Click(practicas::kImporte);
        form.Type("150");
        form.Key(Qt::Key_Tab);
        form.Click(practicas::kAcepta);
        EXPECT_FALSE(form.dialog().window()->isVisible());
      });
      lista.Click(revision::kModificar);
      EXPECT_TRUE(Filas(lista).empty());
      lista.Click(revision::kSalir);
    });
    registro.Click(muestra::kGeneraArchivo);
    ASSERT_GE(seam_.shown().size(), 2u);
    EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kYesNo);
    EXPECT_EQ(
        seam_.shown()[1].text,
        QStringLiteral("El Mes Tiene 1 Observaciones. ¿Desea Verlas Antes de Generar el Archivo?"));
    const size_t cajas = seam_.shown().size();
    seam_.ClickOnNext(QStringLiteral("&No"));
    registro.Click(muestra::kGeneraArchivo);
    ASSERT_EQ(seam_.shown().size(), cajas + 1);
    EXPECT_TRUE(seam_.shown().back().text.startsWith(
        QStringLiteral("Desea Generar El Archivo de la Facturación")));
    registro.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(seam_.pending(), 0u);
  EXPECT_NE(Importe(2), 0);
  EXPECT_TRUE(state_.engine.Areas().empty());
}

// No at the offer goes on to the submission as before; the button on the
// register lists the findings and prints them through the report engine.
TEST_F(RevisaMesTest, NoGoesOnAndTheButtonListsAndPrints) {
  Mes({150, 0});
  OnNext([this](ScreenDriver& registro) {
    seam_.ClickOnNext(QStringLiteral("&No"));  // the offer
    seam_.ClickOnNext(QStringLiteral("&No"));  // the submission's question
    registro.Click(muestra::kGeneraArchivo);
    ASSERT_EQ(seam_.shown().size(), 3u);
    EXPECT_TRUE(seam_.shown()[2].text.startsWith(QStringLiteral("Desea Generar El Archivo")));

    OnNext([this](ScreenDriver& lista) {
      ASSERT_EQ(Filas(lista).size(), 1u);
      seam_.ActOnNext([](QDialog* d) { d->accept(); });  // the printer choice
      lista.Click(revision::kImprimir);
      ui::TPreview* preview = ScreenDriver::Preview();
      ASSERT_NE(preview, nullptr);
      EXPECT_EQ(preview->PageCount(), 1);
      EXPECT_TRUE(lista.EscapePreview(preview));
      lista.Click(revision::kSalir);
    });
    registro.Click(muestra::kRevisar);
    registro.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(Importe(2), 0);
}

TEST_F(RevisaMesTest, ACleanMonthSaysSoAndIsNotOffered) {
  Mes({150, 160});
  OnNext([this](ScreenDriver& registro) {
    seam_.PressOnNext(Qt::Key_Return);
    registro.Click(muestra::kRevisar);
    EXPECT_EQ(seam_.shown().back().text, QStringLiteral("El Mes No Tiene Observaciones"));
    seam_.ClickOnNext(QStringLiteral("&No"));
    registro.Click(muestra::kGeneraArchivo);
    EXPECT_TRUE(seam_.shown().back().text.startsWith(QStringLiteral("Desea Generar El Archivo")));
    registro.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
}

}  // namespace
}  // namespace app
