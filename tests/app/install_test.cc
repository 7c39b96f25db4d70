/*
 * Checks that EnsureInstallation builds the folder tree and the Personal and Archivos tables, and
 * that SetupDemo lays down a complete demo folder. The first test runs the installer three times
 * on one AppState: on an empty root, again over existing data, and again after Personal has been
 * recreated empty, so the order of its steps matters. Each step closes every area before the
 * installer runs again.
 */
#include "app/setup/install.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/tablas/catalogo.h"
#include "app_test_util.h"
#include "storage/cdx_file.h"
#include "storage/path.h"

namespace app {
namespace {

class InstallTest : public InstallationTest {};

TEST_F(InstallTest, FirstRunCreatesFoldersPersonalAndArchivosWithItsTags) {
  AppState state;
  // On a fresh root the installer creates the relative folder tree as well as the tables below
  // CCAMINO.
  EnsureInstallation(state);
  EXPECT_TRUE(QDir("../../Rudizoravudezoreru/Prestadores/Enviados").exists());
  storage::Engine& e = state.engine;
  ASSERT_TRUE(e.DBUSEAREA(true, "", state.CCAMINO + "Personal", kAliasPersonal, false));
  EXPECT_EQ(e.Current().RECCOUNT(), 1u);
  EXPECT_EQ(e.Current().GetNumber("CODIGO"), 0);
  ASSERT_TRUE(e.DBUSEAREA(true, "", state.CCAMINO + "Archivos", kAliasArchivos, false));
  // The tags can only be listed after the compound index of the same name is attached.
  e.Current().DBSETINDEX(state.CCAMINO + "Archivos");
  EXPECT_EQ(e.Current().RECCOUNT(), 0u);
  std::vector<std::string> tags;
  for (storage::CdxFile* f : e.Current().Indexes()) {
    for (storage::CdxTag* t : f->Tags()) tags.push_back(t->name() + "=" + t->expression());
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"NOMBRE=NOMBRE", "FECHA=STR(ANO,4)+STR(MES,2)"}));
  e.DBCLOSEALL();

  // A second run leaves what is there alone.
  ASSERT_TRUE(e.DBUSEAREA(true, "", state.CCAMINO + "Personal", kAliasPersonal, false));
  // Twelve marks the record, so a second run that rewrote Personal would show up as code 0.
  e.Current().FieldPut("CODIGO", 12.0);
  e.DBCLOSEALL();
  EnsureInstallation(state);
  ASSERT_TRUE(e.DBUSEAREA(true, "", state.CCAMINO + "Personal", kAliasPersonal, false));
  EXPECT_EQ(e.Current().GetNumber("CODIGO"), 12);
  e.DBCLOSEALL();

  // A Personal left without its record gets it back, with code 0.
  storage::FERASE(state.CCAMINO + "Personal.dbf");
  // Personal is rebuilt with its two fields and no records, leaving the file present but empty.
  e.DBCREATE(state.CCAMINO + "Personal", {{"CODIGO", 'N', 4, 0}, {"RAZON", 'C', 30, 0}});
  EnsureInstallation(state);
  ASSERT_TRUE(e.DBUSEAREA(true, "", state.CCAMINO + "Personal", kAliasPersonal, false));
  EXPECT_EQ(e.Current().RECCOUNT(), 1u);
  EXPECT_EQ(e.Current().GetNumber("CODIGO"), 0);
  // Only the area opened just above is in use, so the installer left nothing open.
  EXPECT_TRUE(e.Areas().size() == 1u);
}

TEST_F(InstallTest, DemoInstallationIsComplete) {
  ASSERT_TRUE(SetupDemo(root_.filePath("demo").toStdString()));
  // The paths are relative, so these checks pass only if the working directory is the demo folder
  // once SetupDemo returns.
  for (const char* f : {"Logo.bmp", "Fondo.bmp", "Logo.ico", "manual de uso.pdf",
                        "Datos/Nomencla.dbf", "Datos/Nomencla.cdx", "Datos/Diagnos.dbf",
                        "Datos/Diagnos.cdx", "Datos/Personal.dbf", "Datos/Archivos.cdx"}) {
    EXPECT_TRUE(QFile::exists(f)) << f;
  }
  // The user's manual is the committed one, byte for byte.
  QFile written(QStringLiteral("manual de uso.pdf"));
  QFile committed(QStringLiteral(MANUAL_PDF_PATH));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll() == committed.readAll());
  storage::Engine e;
  ASSERT_TRUE(e.DBUSEAREA(true, "", "Datos\\NOMENCLA", "N", true));
  e.Current().DBSETINDEX("Datos\\Nomencla");
  EXPECT_GE(e.Current().RECCOUNT(), 200u);
  // With the index attached, the controlling order is the CODIGO tag.
  EXPECT_EQ(e.Current().ORDNAME(), "CODIGO");
}

}  // namespace
}  // namespace app
