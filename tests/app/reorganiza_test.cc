#include "app/reorganiza/reorganiza.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/shell/menu.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "facturacion_fixture.h"
#include "storage/path.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

class ReorganizaTest : public FacturacionFixture {
 protected:
  // January 2009 with `lineas` lines.
  void Mes(int lineas) {
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 1, 2009);
    state_.engine.DBCLOSEALL();
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACENE2009", "F", false));
    for (int i = lineas; i > 0; --i) {
      e.Current().DBAPPEND();
      e.Current().FieldPut("CODLOC", 1.0);
      e.Current().FieldPut("NROBONO", static_cast<double>(i));
    }
  }
  // The tags of an index file, in file order.
  std::vector<std::string> Tags(const char* table) {
    storage::Engine e;
    EXPECT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + table, "T", true));
    std::vector<std::string> names;
    for (storage::CdxFile* f : e.Current().Indexes()) {
      for (storage::CdxTag* t : f->Tags()) names.push_back(t->name() + ":" + t->expression());
    }
    return names;
  }
  bool Existe(const std::string& name) const { return storage::FILE_EXISTS(state_.CCAMINO + name); }
  // Opens the register and presses "&Reorganiza", which closes it; the boxes
  // that follow get `acciones` in turn.
  void Reorganiza(std::vector<ui::DialogSeam::Action> acciones) {
    OnNext([this, acciones](ScreenDriver& s) {
      for (const auto& a : acciones) seam_.ActOnNext(a);
      s.Click(muestra::kReorganiza);
    });
    FACTURACION(state_);
    EXPECT_EQ(seam_.unanswered(), 0);
    EXPECT_EQ(seam_.pending(), 0u);
    EXPECT_TRUE(state_.engine.Areas().empty());
  }
  static ui::DialogSeam::Action Pulsa(const char* text) {
    return [text](QDialog* d) { ui::FindButton(d, QString::fromUtf8(text))->click(); };
  }
  // Opens the month as the voucher list does: true when it opens, false
  // after the one message, answered, that it cannot.
  bool AbreElMes() {
    storage::Engine e;
    const std::string path = state_.CCAMINO + "FACENE2009";
    std::vector<TableDesc> abase = {{path, kAliasFactu, true, path}};
    const size_t antes = seam_.shown().size();
    if (!Existe("FACENE2009.cdx")) seam_.PressOnNext(Qt::Key_Return);
    const bool ok = DBUSE_(e, abase);
    e.DBCLOSEALL();
    EXPECT_EQ(seam_.shown().size(), antes + (ok ? 0 : 1));
    return ok;
  }
};

TEST_F(ReorganizaTest, RebuildsTheMonthTheRegisterAndTheCatalogues) {
  Mes(3);
  // The month's index deleted outside the program, the register's holding
  // its tags in the other order.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(Data("FACENE2009.cdx"))));
  {
    storage::Engine e;
    ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Archivos.cdx"), 0);
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", false));
    e.Current().ORDCREATE(state_.CCAMINO + "Archivos.cdx", "Fecha", "STR(ANO,4)+STR(MES,2)");
    e.Current().ORDCREATE(state_.CCAMINO + "Archivos.cdx", "Nombre", "NOMBRE");
  }
  Reorganiza({Pulsa("&Sí")});
  ASSERT_EQ(seam_.shown().size(), 5u);
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kYesNo);
  EXPECT_EQ(seam_.shown()[1].text,
            QStringLiteral("Desea Reorganizar El Archivo\r\nFacturación Mensual Enero 2009"
                           "          \r\nDel Sistema de Facturación"));
  const QString mes = QStringLiteral("Reorganizado Facturación Mensual Enero 2009");
  const QString otros = QStringLiteral("Reorganizado Nomenclador y Diagnósticos");
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(seam_.shown()[i].kind, ui::BoxKind::kMeter);
    EXPECT_EQ(seam_.shown()[i].caption, QStringLiteral("Favor de Esperar"));
    EXPECT_EQ(seam_.shown()[i].text, i < 4 ? mes : otros);
  }
  EXPECT_TRUE(AbreElMes());
  EXPECT_EQ(Tags("FACENE2009"), std::vector<std::string>{"CLAVE:STR(CODLOC,4)+STR(NROBONO,8)"});
  EXPECT_EQ(Tags("Archivos"),
            (std::vector<std::string>{"NOMBRE:NOMBRE", "FECHA:STR(ANO,4)+STR(MES,2)"}));
  EXPECT_EQ(Tags("Nomencla"),
            (std::vector<std::string>{"CODIGO:STR(DIGITO,1)+STR(CODIGO,6)", "DESCRIP:Descrip"}));
  EXPECT_EQ(Tags("Diagnos"), (std::vector<std::string>{"CLAVE:Clave", "DESCRIP:Descrip"}));
}

TEST_F(ReorganizaTest, EmptyRegisterShowsOnlyTheKkjBox) {
  Reorganiza({Pulsa("Aceptar")});
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kAlert);
  EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Alert"));
  EXPECT_EQ(seam_.shown()[1].text, QStringLiteral("\r\nKKJ"));
}

TEST_F(ReorganizaTest, CancelledRebuildLeavesNoPartialIndex) {
  Mes(50);
  Reorganiza({Pulsa("&Sí"), Pulsa("&Cancel")});
  ASSERT_EQ(seam_.shown().size(), 5u);
  EXPECT_FALSE(Existe("FACENE2009.cdx"));
  EXPECT_TRUE(Existe("Archivos.cdx"));
  EXPECT_FALSE(AbreElMes());
  EXPECT_TRUE(seam_.shown().back().text.startsWith(
      QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\nFACTU\r\n\r\n")));
}

TEST_F(ReorganizaTest, MonthHeldElsewhere) {
  Mes(3);
  for (bool con_indice : {true, false}) {
    SCOPED_TRACE(con_indice);
    seam_.Clear();
    // Another program holds the month, and its index when there is one.
    if (!con_indice) {
      ASSERT_EQ(storage::FERASE(state_.CCAMINO + "FACENE2009.cdx"), 0);
    }
    storage::Engine otro;
    ASSERT_TRUE(otro.DBUSEAREA(true, "", state_.CCAMINO + "FACENE2009", "F", true));
    Reorganiza({Pulsa("&Sí"), [](QDialog*) {}, Pulsa("Aceptar")});
    ASSERT_GE(seam_.shown().size(), 4u);
    EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kMeter);
    if (con_indice) {
      // The old index cannot be deleted: that step ends, the others run.
      EXPECT_EQ(seam_.shown()[3].text,
                QStringLiteral(" No Se Pudo Borrar "
                               "..\\..\\Rudizoravudezoreru\\Prestadores\\Datos\\FACENE2009.CDX"));
      EXPECT_EQ(seam_.shown()[3].caption, QStringLiteral("Alert"));
      EXPECT_EQ(seam_.shown().size(), 6u);
      EXPECT_TRUE(Existe("FACENE2009.cdx"));
    } else {
      // The table cannot be opened: nothing after that step runs.
      EXPECT_EQ(seam_.shown()[3].text,
                QStringLiteral("No Pudo Abrirse Factu"
                               "\r\nEstá En Uso Por Otra Copia del Programa (Otro Usuario u Otro "
                               "Puesto).\r\nSe Podrá Abrir Cuando el Otro Deje Esta Pantalla."));
      EXPECT_EQ(seam_.shown().size(), 4u);
    }
  }
}

TEST_F(ReorganizaTest, CataloguesFromTheMainMenu) {
  ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Nomencla.cdx"), 0);
  ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Diagnos.cdx"), 0);
  std::unique_ptr<QMenuBar> bar(BUILDMENU(state_));
  QAction* entrada = bar->actions()[3]->menu()->actions()[0];
  ASSERT_EQ(entrada->text(), QStringLiteral("&Reorganiza Archivos Enviados Por Varenta"));
  seam_.PressOnNext(Qt::Key_Return);
  entrada->trigger();
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kAlert);
  EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("Proceso Finalizado"));
  EXPECT_TRUE(state_.engine.Areas().empty());
  EXPECT_EQ(Tags("Nomencla"),
            (std::vector<std::string>{"CODIGO:STR(DIGITO,1)+STR(CODIGO,6)", "DESCRIP:Descrip"}));
  EXPECT_EQ(Tags("Diagnos"), (std::vector<std::string>{"CLAVE:Clave", "DESCRIP:Descrip"}));
}

}  // namespace
}  // namespace app
