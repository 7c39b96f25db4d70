/*
 * Tests the rebuilding of the indexes of a month's table, the register (Archivos) and the
 * catalogues (Nomencla, Diagnos) from three places: the register screen's "&Reorganiza" button,
 * the register screen's own offer when its index is lost or damaged, and the main menu entry. Each
 * test first builds or damages files with the fixture's helpers, sometimes holding a table open in
 * a second engine. It then runs FACTURACION or INDEXAPARTICULAR while the dialog seam answers the
 * queued boxes in order. Finally it checks the boxes shown, the tags of each index in file order
 * and the bytes left on disk. Each run is expected to end with no area open on state_.engine and
 * no seam answer left pending.
 */
#include "app/reorganiza/reorganiza.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <fstream>
#include <iterator>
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

// Helpers that prepare the data folder and drive the register screen through the seam; the checks
// after each run expect state_.engine to end with no area open.
class ReorganizaTest : public FacturacionFixture {
 protected:
  // January 2009 with `lineas` lines.
  void Mes(int lineas) {
    // The month is created the way the register does it: the register's tables are opened,
    // VEOARCHIVO registers January 2009, and every area is closed before a separate engine writes
    // the lines.
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 1, 2009);
    state_.engine.DBCLOSEALL();
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACENE2009", "F", false));
    // The lines are appended counting down, so Mes(3) writes NROBONO 3, 2, 1 as records 1, 2, 3
    // and the record order is the reverse of the CLAVE key order.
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
    // Each tag is read as "name:expression" across every index file of the area, for example
    // "CLAVE:STR(CODLOC,4)+STR(NROBONO,8)".
    for (storage::CdxFile* f : e.Current().Indexes()) {
      for (storage::CdxTag* t : f->Tags()) names.push_back(t->name() + ":" + t->expression());
    }
    return names;
  }
  bool Existe(const std::string& name) const { return storage::FILE_EXISTS(state_.CCAMINO + name); }
  // The bytes of a file of the data folder ("" when there is none).
  std::string Bytes(const std::string& name) const {
    std::ifstream in(storage::ResolvePath(state_.CCAMINO + name), std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the iterator reads nothing and the
    // result is "".
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opens the register screen, whose boxes before it get `acciones` in
  // turn, and leaves it with "&Salir" when it is shown, as `se_abre` says it
  // is.
  void AbreElRegistro(std::vector<ui::DialogSeam::Action> acciones, bool se_abre) {
    // The actions are queued before FACTURACION runs, so they answer the boxes shown before the
    // register screen appears.
    for (const auto& a : acciones) seam_.ActOnNext(a);
    bool mostrado = false;
    if (se_abre) {
      // The handler runs only if the screen actually opens; mostrado records that, and the check
      // below compares it with se_abre.
      OnNext([&mostrado](ScreenDriver& s) {
        mostrado = true;
        s.Click(muestra::kSalir);
      });
    }
    FACTURACION(state_);
    EXPECT_EQ(mostrado, se_abre);
    EXPECT_EQ(seam_.pending(), 0u);
    EXPECT_TRUE(state_.engine.Areas().empty());
  }
  // Opens the register and presses "&Reorganiza", which closes it; the boxes
  // that follow get `acciones` in turn.
  void Reorganiza(std::vector<ui::DialogSeam::Action> acciones) {
    // The actions are captured by value and queued only once the screen is up, so they answer the
    // boxes raised by the press, not those shown before the screen.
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
    // Answers a box by clicking the button whose label is exactly `text`.
    return [text](QDialog* d) { ui::FindButton(d, QString::fromUtf8(text))->click(); };
  }
  // Opens the month as the voucher list does: true when it opens, false
  // after the one message, answered, that it cannot.
  bool AbreElMes() {
    storage::Engine e;
    const std::string path = state_.CCAMINO + "FACENE2009";
    std::vector<TableDesc> abase = {{path, kAliasFactu, true, path}};
    const size_t antes = seam_.shown().size();
    // Without the month's .cdx, DBUSE_ shows one message; Return answers it before it blocks.
    if (!Existe("FACENE2009.cdx")) seam_.PressOnNext(Qt::Key_Return);
    const bool ok = DBUSE_(e, abase);
    e.DBCLOSEALL();
    // A failed open must add exactly one box and a successful one none.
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
    // FERASE returns 0 when the file is removed.
    ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Archivos.cdx"), 0);
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", false));
    // Fecha is created before Nombre, the opposite of the order the rebuild writes (NOMBRE first,
    // as checked below); the engine stores tag names in upper case.
    e.Current().ORDCREATE(state_.CCAMINO + "Archivos.cdx", "Fecha", "STR(ANO,4)+STR(MES,2)");
    e.Current().ORDCREATE(state_.CCAMINO + "Archivos.cdx", "Nombre", "NOMBRE");
  }
  Reorganiza({Pulsa("&Sí")});
  // Only boxes 1 to 4 are checked: the yes/no question, two meters for the month and one for the
  // catalogues.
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
    // Boxes 2 and 3 belong to the month, box 4 to the catalogues.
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

// Indexes copied from another computer in another letter case keep their
// names when they are rebuilt: no second file beside them.
TEST_F(ReorganizaTest, RebuiltIndexesKeepTheNamesOfTheFilesTheyReplace) {
  Mes(3);
  const QString datos = QString::fromStdString(Data(""));
  // Each index is renamed to a different letter case than the one the program uses.
  for (const auto& [de, a] :
       {std::pair{"Archivos.cdx", "ARCHIVOS.CDX"}, std::pair{"Nomencla.cdx", "NOMENCLA.CDX"},
        std::pair{"FACENE2009.cdx", "facene2009.Cdx"}}) {
    ASSERT_TRUE(QFile::rename(datos + de, datos + a));
  }
  const QStringList antes = QDir(datos).entryList(QDir::Files, QDir::Name);
  Reorganiza({Pulsa("&Sí")});
  // The sorted listing must be unchanged, so no file was added beside a renamed index and none was
  // renamed back.
  EXPECT_EQ(QDir(datos).entryList(QDir::Files, QDir::Name), antes);
  EXPECT_TRUE(AbreElMes());
  EXPECT_EQ(Tags("Archivos"),
            (std::vector<std::string>{"NOMBRE:NOMBRE", "FECHA:STR(ANO,4)+STR(MES,2)"}));
}

TEST_F(ReorganizaTest, EmptyRegisterShowsOnlyTheKkjBox) {
  // Without Mes the register holds no month, and the press only shows the alert.
  Reorganiza({Pulsa("Aceptar")});
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kAlert);
  EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Alert"));
  EXPECT_EQ(seam_.shown()[1].text, QStringLiteral("\r\nKKJ"));
}

// A cancelled rebuild, or one whose table another program holds, leaves
// every index exactly as it was, and the register opens as before.
TEST_F(ReorganizaTest, CancelledOrRefusedRebuildLeavesEveryIndexAsItWas) {
  Mes(50);
  const std::string mes = Bytes("FACENE2009.cdx"), registro = Bytes("Archivos.cdx");
  ASSERT_FALSE(mes.empty());
  ASSERT_FALSE(registro.empty());
  // Sí starts the rebuild and each "&Cancel" stops one of the two meters that follow.
  Reorganiza({Pulsa("&Sí"), Pulsa("&Cancel"), Pulsa("&Cancel")});
  ASSERT_EQ(seam_.shown().size(), 5u);
  EXPECT_EQ(Bytes("FACENE2009.cdx"), mes);
  EXPECT_EQ(Bytes("Archivos.cdx"), registro);
  // A cancelled rebuild leaves no ".new" file behind.
  EXPECT_FALSE(Existe("FACENE2009.cdx.new"));
  EXPECT_FALSE(Existe("Archivos.cdx.new"));
  EXPECT_TRUE(AbreElMes());
  seam_.Clear();
  // With the indexes untouched, the register screen opens after its one box and offers no rebuild.
  AbreElRegistro({}, true);
  EXPECT_EQ(seam_.shown().size(), 1u);

  // The refusal is checked with the month's index present and then with it erased.
  for (bool con_indice : {true, false}) {
    SCOPED_TRACE(con_indice);
    seam_.Clear();
    if (!con_indice) {
      ASSERT_EQ(storage::FERASE(state_.CCAMINO + "FACENE2009.cdx"), 0);
    }
    // With the index erased, antes is "", so the check below proves that no index was written.
    const std::string antes = Bytes("FACENE2009.cdx");
    storage::Engine otro;
    // A second engine keeps the month's table open while the rebuild tries to open it.
    ASSERT_TRUE(otro.DBUSEAREA(true, "", state_.CCAMINO + "FACENE2009", "F", true));
    // The empty action leaves the meter alone, and "Aceptar" answers the message that the table is
    // in use.
    Reorganiza({Pulsa("&Sí"), [](QDialog*) {}, Pulsa("Aceptar")});
    // The table cannot be opened: nothing after that step runs.
    ASSERT_EQ(seam_.shown().size(), 4u);
    EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kMeter);
    EXPECT_EQ(seam_.shown()[3].text,
              QStringLiteral("No Pudo Abrirse Factu"
                             "\r\nEstá En Uso Por Otra Copia del Programa (Otro Usuario u "
                             "Otro Puesto).\r\nSe Podrá Abrir Cuando el Otro Deje Esta "
                             "Pantalla."));
    EXPECT_EQ(Bytes("FACENE2009.cdx"), antes);
  }
}

// The register's index missing, refused or short of a tag: the register
// screen offers to rebuild it and then opens; refused, it opens nothing and
// leaves the file as it was.
TEST_F(ReorganizaTest, RegisterScreenRebuildsALostOrDamagedRegisterIndexWhenAsked) {
  Mes(3);
  const QString pregunta = QStringLiteral(
      "El Índice Del Registro De Facturaciones\r\n\r\nARCHIVOS\r\n\r\n"
      "Falta o Está Dañado. Desea Reorganizarlo Ahora ?");
  // Three ways to damage the register's index: erased, overwritten with 1536 bytes that are not an
  // index, or rebuilt with only the Nombre tag.
  struct Case {
    const char* what;
    std::function<void()> dano;
  } cases[] = {
      {"missing", [&] { ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Archivos.cdx"), 0); }},
      {"not an index",
       [&] {
         std::ofstream(storage::ResolvePath(state_.CCAMINO + "Archivos.cdx"),
                       std::ios::binary | std::ios::trunc)
             << std::string(1536, 'x');
       }},
      {"lacks a tag",
       [&] {
         ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Archivos.cdx"), 0);
         storage::Engine e;
         ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", false));
         e.Current().ORDCREATE(state_.CCAMINO + "Archivos.cdx", "Nombre", "NOMBRE");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The damaged bytes are kept after the damage, so a refused offer can be checked to leave them
    // unchanged.
    c.dano();
    const std::string danado = Bytes("Archivos.cdx");
    seam_.Clear();
    // Answering "&No" to the offer means the register screen is never shown and only that one box
    // appears.
    AbreElRegistro({Pulsa("&No")}, false);
    ASSERT_EQ(seam_.shown().size(), 1u);
    EXPECT_EQ(Bytes("Archivos.cdx"), danado);

    seam_.Clear();
    // "&Sí" starts the rebuild and the empty action lets its meter run; the screen then opens and
    // leaves with "&Salir".
    AbreElRegistro({Pulsa("&Sí"), [](QDialog*) {}}, true);
    ASSERT_EQ(seam_.shown().size(), 3u);
    EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kYesNo);
    EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(seam_.shown()[0].text, pregunta);
    EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kMeter);
    EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Favor de Esperar"));
    // Whatever the damage, the rebuilt index holds both tags in the order the program writes them.
    EXPECT_EQ(Tags("Archivos"),
              (std::vector<std::string>{"NOMBRE:NOMBRE", "FECHA:STR(ANO,4)+STR(MES,2)"}));
  }
}

TEST_F(ReorganizaTest, RegisterAndCataloguesFromTheMainMenu) {
  ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Nomencla.cdx"), 0);
  ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Diagnos.cdx"), 0);
  ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Archivos.cdx"), 0);
  std::unique_ptr<QMenuBar> bar(BUILDMENU(state_));
  // The entry is the first item of the fourth menu of the bar.
  QAction* entrada = bar->actions()[3]->menu()->actions()[0];
  ASSERT_EQ(entrada->text(), QStringLiteral("&Reorganiza Archivos Enviados Por Varenta"));
  // Return answers the closing "Proceso Finalizado" alert.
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
  EXPECT_EQ(Tags("Archivos"),
            (std::vector<std::string>{"NOMBRE:NOMBRE", "FECHA:STR(ANO,4)+STR(MES,2)"}));
}

// A catalogue that another copy of the program holds open, or that is not
// there, is left as it is, and the end says so instead of "Proceso
// Finalizado"; the other files are rebuilt.
TEST_F(ReorganizaTest, MainMenuSaysWhichFilesItCouldNotRebuildAndWhy) {
  struct Case {
    const char* what;
    QString motivo;
  } cases[] = {{"held elsewhere", QStringLiteral("Está En Uso Por Otro Programa")},
               {"table missing", QStringLiteral("No Existe")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seam_.Clear();
    storage::Engine otro;
    // Each case is chosen by its expected reason: "No Existe" erases the table, any other reason
    // holds it open in another engine.
    const bool en_uso = c.motivo != QStringLiteral("No Existe");
    if (en_uso) {
      ASSERT_TRUE(otro.DBUSEAREA(true, "", state_.CCAMINO + "Nomencla", "N", true));
    } else {
      ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Nomencla.dbf"), 0);
    }
    const std::string nomencla = Bytes("Nomencla.cdx");
    // Diagnos loses its index in both cases, so the check at the end shows the other files are
    // still rebuilt.
    ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Diagnos.cdx"), 0);
    seam_.PressOnNext(Qt::Key_Return);
    INDEXAPARTICULAR(state_);
    ASSERT_EQ(seam_.shown().size(), 1u);
    // A file left unbuilt turns the closing box into a stop box that lists each such file with its
    // reason.
    EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(seam_.shown()[0].text,
              QStringLiteral("No Se Pudieron Reorganizar Los Siguientes Archivos:\r\n\r\n"
                             "NOMENCLA: ") +
                  c.motivo);
    EXPECT_TRUE(state_.engine.Areas().empty());
    // The held or missing catalogue keeps its index bytes, and no ".new" file is left beside it.
    EXPECT_EQ(Bytes("Nomencla.cdx"), nomencla);
    EXPECT_FALSE(Existe("Nomencla.cdx.new"));
    EXPECT_EQ(Tags("Diagnos"), (std::vector<std::string>{"CLAVE:Clave", "DESCRIP:Descrip"}));
  }
}

}  // namespace
}  // namespace app
