/*
 * Tests deleting a billing month from the register screen run by FACTURACION. The fixture creates
 * January 2009 (FACENE2009) through VEOARCHIVO and closes every area. Each test then opens the
 * screen, queues the answers to the boxes that will follow, presses the delete button and leaves.
 * The checks cover the two confirmation questions and the backup taken before anything goes. They
 * also cover a month held or a register entry locked by another engine, and the same month created
 * again once deleted.
 */
#include "app/facturacion/elimino.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/copias/archivo_copia.h"
#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/tablas/controles.h"
#include "facturacion_fixture.h"
#include "ui/browse/wbrowse.h"

namespace app {
namespace {

class EliminoTest : public FacturacionFixture {
 protected:
  void SetUp() override {
    FacturacionFixture::SetUp();
    // The register's tables must be open for VEOARCHIVO to create the month; they are closed again
    // so each test starts with no area open.
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 1, 2009);
    state_.engine.DBCLOSEALL();
  }
  bool Existe(const char* ext) const {
    return QFile::exists(QString::fromStdString(Data(std::string("FACENE2009") + ext)));
  }
  // Repaints the list first so that PaintedRows holds the rows the register shows now, then keeps
  // each row's first column trimmed.
  std::vector<QString> Nombres(ScreenDriver& s) {
    auto* list = qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(muestra::kLista));
    list->viewport()->repaint();
    std::vector<QString> names;
    for (const QStringList& row : list->PaintedRows()) names.push_back(row[0].trimmed());
    return names;
  }
  // Opens the register, presses "&Elimina" with the answers queued, and
  // runs `despues` on the register before leaving it.
  void Elimina(std::vector<QString> respuestas, std::function<void(ScreenDriver&)> despues = {}) {
    // Answers are queued before the click because the boxes appear inside it; the text "Enter"
    // presses Return, any other text clicks the button of that label.
    OnNext([this, respuestas, despues](ScreenDriver& s) {
      for (const QString& r : respuestas) {
        if (r == QStringLiteral("Enter")) {
          seam_.PressOnNext(Qt::Key_Return);
        } else {
          seam_.ClickOnNext(r);
        }
      }
      s.Click(muestra::kElimina);
      if (despues) despues(s);
      s.Click(muestra::kSalir);
    });
    FACTURACION(state_);
    // Every box shown got an answer and every queued answer was used, so a missing or extra box
    // fails here.
    EXPECT_EQ(seam_.unanswered(), 0);
    EXPECT_EQ(seam_.pending(), 0u);
  }
  // Skips shown()[0], the register screen itself, so Cajas()[i] is shown()[i + 1].
  std::vector<QString> Cajas() {
    std::vector<QString> texts;
    for (size_t i = 1; i < seam_.shown().size(); ++i) texts.push_back(seam_.shown()[i].text);
    return texts;
  }
};

const QString kPrimera = QStringLiteral(
    "Esta Seguro de Querer ELIMINAR Todos Los Archivos de \r\n\r\n"
    "Facturación Mensual Enero 2009");
const QString kSegunda = QStringLiteral(
    "Ha Decido ELIMINAR En Forma TOTAL y PERMANENTE Los Archivos de \r\n\r\n"
    "Facturación Mensual Enero 2009\r\n\r\nEsta Realmente Seguro de Continuar ??");

// A month another program holds open cannot be erased: nothing is, and its
// register entry stays, so that it can be deleted once the other lets go.
TEST_F(EliminoTest, AMonthHeldOpenElsewhereIsKeptWithItsEntry) {
  storage::Engine otro;
  // Another engine keeps the month's table open, so its files cannot be removed.
  ASSERT_TRUE(otro.DBUSEAREA(true, "", state_.CCAMINO + "FACENE2009", "F", true));
  Elimina({"&Sí", "&Sí", "Enter"},
          [this](ScreenDriver& s) { EXPECT_EQ(Nombres(s), std::vector<QString>{"FACENE2009"}); });
  // Two questions answered yes, then the stop box closed with Return.
  ASSERT_EQ(Cajas().size(), 3u);
  EXPECT_EQ(Cajas()[2],
            QStringLiteral("El Archivo FACENE2009 Está Siendo Usado Por Otro Programa o No Tiene "
                           "Permiso Para Borrarlo\r\n\r\nNo Se Eliminó Ningún Archivo"));
  EXPECT_TRUE(Existe(".dbf"));
  EXPECT_TRUE(Existe(".cdx"));
}

TEST_F(EliminoTest, DeletesTheMonthWhichCanThenBeCreatedAgain) {
  Elimina({"&Sí", "&Sí"}, [this](ScreenDriver& s) {
    EXPECT_TRUE(Nombres(s).empty());
    EXPECT_FALSE(Existe(".dbf"));
    EXPECT_FALSE(Existe(".cdx"));
    // The new-month dialog is answered with month 1 and year 2009, the month just deleted.
    OnNext([](ScreenDriver& g) {
      g.Type("1");
      g.Key(Qt::Key_Tab);
      g.Type("2009");
    });
    s.Click(muestra::kNueva);
    EXPECT_EQ(Nombres(s), std::vector<QString>{"FACENE2009"});
  });
  ASSERT_EQ(Cajas().size(), 3u);  // the questions, then the new-month dialog
  EXPECT_EQ(Cajas()[0], kPrimera);
  EXPECT_EQ(Cajas()[1], kSegunda);
  // shown()[1] and shown()[2] are the two questions, both No/Yes boxes.
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kNoYes);
  EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kNoYes);
  EXPECT_TRUE(Existe(".dbf"));
  EXPECT_TRUE(Existe(".cdx"));
  // The first entry stays in the register, marked deleted.
  storage::Engine e;
  // Deleted records are made visible, so the old entry is counted and the area opens on it, marked
  // deleted.
  e.settings().deleted_hidden = false;
  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
  // Two entries: the deleted one for the old month and the one written for the new.
  EXPECT_EQ(e.Current().RECCOUNT(), 2u);
  EXPECT_TRUE(e.Current().DELETED());
  // A copy of the data, month included, was kept before it went.
  const QStringList copias = QDir(work_ + "/Copias").entryList(QDir::Files);
  ASSERT_EQ(copias.size(), 1);
  EXPECT_TRUE(copias[0].endsWith(" Antes de Eliminar FACENE2009.tar.gz"));
  const auto copia = copias::LeeCopia((work_ + "/Copias/" + copias[0]).toStdString());
  ASSERT_TRUE(std::holds_alternative<copias::Contenido>(copia));
  bool mes = false;
  // The backup's tables must include the month's own DBF, taken before it was removed.
  for (const auto& t : std::get<copias::Contenido>(copia).tablas)
    mes |= t.nombre == "FACENE2009.dbf";
  EXPECT_TRUE(mes);
}

TEST_F(EliminoTest, EitherNoErasesNothing) {
  for (const auto& respuestas :
       {std::vector<QString>{"Enter"}, std::vector<QString>{"&Sí", "Enter"}}) {
    seam_.Clear();
    Elimina(respuestas,
            [this](ScreenDriver& s) { EXPECT_EQ(Nombres(s), std::vector<QString>{"FACENE2009"}); });
    // One box per answer: nothing follows a declined question.
    EXPECT_EQ(Cajas().size(), respuestas.size());
    // No backup folder exists, so the copy is taken only after both questions are answered yes.
    EXPECT_FALSE(QDir(work_ + "/Copias").exists());
    EXPECT_TRUE(Existe(".dbf"));
    EXPECT_TRUE(Existe(".cdx"));
  }
}

TEST_F(EliminoTest, RefusedLockErasesNothing) {
  storage::Engine otro;
  ASSERT_TRUE(otro.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
  // The other engine locks the record the register opens on, the month's entry, so the deletion
  // cannot mark it.
  ASSERT_TRUE(otro.Current().RLOCK());
  Elimina({"&Sí", "&Sí", "Enter"},
          [this](ScreenDriver& s) { EXPECT_EQ(Nombres(s), std::vector<QString>{"FACENE2009"}); });
  ASSERT_EQ(Cajas().size(), 3u);
  // shown()[3] is Cajas()[2], the third box, and it is a stop box.
  EXPECT_EQ(seam_.shown()[3].kind, ui::BoxKind::kStop);
  EXPECT_EQ(Cajas()[2],
            QStringLiteral("El Registro de Facturación Mensual Enero 2009 Está Siendo "
                           "Usado Por Otro Proceso\r\n\r\nNo Se Eliminó Ningún Archivo"));
  EXPECT_TRUE(Existe(".dbf"));
  EXPECT_TRUE(Existe(".cdx"));
  // The entry is not marked deleted, so the register was left untouched.
  EXPECT_FALSE(otro.Current().DELETED());
}

}  // namespace
}  // namespace app
