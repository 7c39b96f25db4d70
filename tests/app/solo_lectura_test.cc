// Installations copied read-only (from a CD, or by a tool): the catalogues
// are read as they are; the program's own tables are named with the reason
// and made writable only when the user owns them and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <string>

#include "app/setup/mes_demo.h"
#include "app/setup/revisa.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "facturacion_fixture.h"
#include "sin_privilegio.h"

namespace app {
namespace {

// Each test starts from the demo month FACOCT2009 and changes the permission bits of files in the
// data folder.
class SoloLecturaTest : public FacturacionFixture {
 protected:
  void SetUp() override {
    FacturacionFixture::SetUp();
    std::string error;
    ASSERT_TRUE(MesDeDemo(state_, &error)) << error;  // FACOCT2009
  }
  // Puts back writable modes on every file and on the folder, so that the fixture's tear-down can
  // remove them even when a test failed midway.
  void TearDown() override {
    for (const QString& f : QDir(Datos()).entryList(QDir::Files)) Modo(f, 0644);
    ::chmod(Datos().toLocal8Bit().constData(), 0755);
    FacturacionFixture::TearDown();
  }
  // Data("") is the data folder itself, so a file name can be appended to it directly.
  QString Datos() const { return QString::fromStdString(Data("")); }
  void Modo(const QString& name, mode_t mode) {
    ::chmod((Datos() + name).toLocal8Bit().constData(), mode);
  }
  // Returns only the permission bits of the file, for example 0444 or 0644, or -1 when stat fails.
  int ModoDe(const QString& name) const {
    struct stat st;
    return ::stat((Datos() + name).toLocal8Bit().constData(), &st) == 0
               ? static_cast<int>(st.st_mode & 0777)
               : -1;
  }
};

// The catalogues and their indexes are made 0444, and SinPrivilegioDeEscritura stops a root test
// from writing them all the same.
TEST_F(SoloLecturaTest, CataloguesAreOpenedReadOnlyWhenTheyCannotBeWritten) {
  for (const char* f : {"Nomencla.dbf", "Nomencla.cdx", "Diagnos.dbf", "Diagnos.cdx"}) {
    Modo(QString::fromLatin1(f), 0444);
  }
  SinPrivilegioDeEscritura sin;
  std::vector<TableDesc> abase = {
      {state_.CCAMINO + "Nomencla", kAliasNomencla, true, state_.CCAMINO + "Nomencla"},
      {state_.CCAMINO + "Diagnos", kAliasDiagnos, true, state_.CCAMINO + "Diagnos"},
      {state_.CCAMINO + "FACOCT2009", kAliasFactu, false, state_.CCAMINO + "FACOCT2009"}};
  // The tables open with no box shown: the catalogues that cannot be written are opened read-only,
  // while FACOCT2009 stays writable.
  ASSERT_TRUE(DBUSE_(state_.engine, abase));
  EXPECT_TRUE(seam_.shown().empty());
  EXPECT_TRUE(state_.engine.Area(kAliasNomencla).readonly());
  EXPECT_TRUE(state_.engine.Area(kAliasDiagnos).readonly());
  EXPECT_FALSE(state_.engine.Area(kAliasFactu).readonly());
  storage::WorkArea& nomencla = state_.engine.Area(kAliasNomencla);
  nomencla.DBGOTOP();
  // A read-only catalogue still reads: the first record is there.
  EXPECT_FALSE(nomencla.DBEOF());
}

// The four own tables are made 0444 along with one catalogue; the review lists only the own
// tables, each marked as read-only.
TEST_F(SoloLecturaTest, ReadOnlyOwnTablesAreNamedAndMadeWritableWhenTheUserSaysSo) {
  const QStringList propias = {"Personal.dbf", "Archivos.dbf", "Archivos.cdx", "FACOCT2009.dbf"};
  for (const QString& f : propias) Modo(f, 0444);
  Modo("Nomencla.dbf", 0444);  // a catalogue may stay read-only: not listed
  SinPrivilegioDeEscritura sin;

  seam_.ClickOnNext(QStringLiteral("&No"));
  EXPECT_FALSE(RevisaInstalacion(state_));
  ASSERT_EQ(seam_.shown().size(), 1u);
  const QString texto = seam_.shown()[0].text;
  EXPECT_TRUE(texto.startsWith(
      QStringLiteral("Estos Archivos de la Instalación No Pueden Modificarse:\r\n")))
      << texto.toStdString();
  for (const QString& f : propias) {
    EXPECT_TRUE(texto.contains(f + QStringLiteral(": Es de Sólo Lectura"))) << f.toStdString();
  }
  EXPECT_FALSE(texto.contains(QStringLiteral("Nomencla")));
  EXPECT_TRUE(texto.endsWith(
      QStringLiteral("\r\n\r\nLos Archivos Copiados Son de Sólo Lectura. ¿Desea Habilitarlos?")));
  // Answering No changes no mode and the review fails.
  for (const QString& f : propias) EXPECT_EQ(ModoDe(f), 0444) << f.toStdString();

  seam_.Clear();
  seam_.ClickOnNext(QStringLiteral("&Sí"));
  EXPECT_TRUE(RevisaInstalacion(state_));
  // After Clear, with Sí the only box is the same question; the files become 0644 and Personal
  // opens for writing.
  EXPECT_EQ(seam_.shown().size(), 1u);
  for (const QString& f : propias) EXPECT_EQ(ModoDe(f), 0644) << f.toStdString();
  std::vector<TableDesc> abase = {{state_.CCAMINO + "Personal", kAliasPersonal, false, ""}};
  EXPECT_TRUE(DBUSE_(state_.engine, abase));
}

// Only root can give a file to another owner, so the test is skipped otherwise.
TEST_F(SoloLecturaTest, FilesOfAnotherUserAreNamedWithWhatToDo) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string personal = (Datos() + "Personal.dbf").toStdString();
  // Owned by another user and without the override privilege, the file cannot be written even at
  // 0644, so the review shows a stop box asking for write permission and leaves the mode as it
  // was.
  ASSERT_EQ(::chown(personal.c_str(), 12345, 12345), 0);
  Modo("Personal.dbf", 0644);
  SinPrivilegioDeEscritura sin;
  seam_.PressOnNext(Qt::Key_Return);
  EXPECT_FALSE(RevisaInstalacion(state_));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  const QString texto = seam_.shown()[0].text;
  EXPECT_TRUE(texto.contains(QStringLiteral("Personal.dbf: No Tiene Permiso Para Modificarlo")))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("Pida Permiso de Escritura")));
  EXPECT_EQ(ModoDe("Personal.dbf"), 0644);
  ::chown(personal.c_str(), 0, 0);
}

}  // namespace
}  // namespace app
