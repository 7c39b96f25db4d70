/*
 * Tests DBUSE_, which opens a list of table entries (path, alias, shared choice, index) in one
 * storage engine, and also NOMBREMES and LOCALIZA. Each DbuseTest starts from a fresh
 * installation. A ui::DialogSeam records every message box DBUSE_ shows and answers it with the
 * keys queued beforehand. The cases check what stays open when an entry fails. A missing or
 * refused index keeps the tables opened so far, and a table held by another engine closes them
 * all. Only faults that DBUSE_ does not foresee reach the engine's error handler.
 */
#include "app/utiles/dbuse.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app_state.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app_test_util.h"
#include "storage/path.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

class DbuseTest : public InstallationTest {
 protected:
  // EnsureInstallation runs on state_ after the base SetUp, so each test begins with the installed
  // tables and their index files in place.
  void SetUp() override {
    InstallationTest::SetUp();
    EnsureInstallation(state_);
  }
  AppState state_;
};

TEST_F(DbuseTest, OpensEveryEntryWithItsIndexAndNamesEntriesByAlias) {
  ui::DialogSeam seam;
  // Each entry is path, alias, shared choice and index file; the third gives no shared choice and,
  // as checked below, comes out shared, while the first, given false, does not.
  std::vector<TableDesc> abase = {
      {state_.CCAMINO + "Personal", kAliasPersonal, false, ""},
      {state_.CCAMINO + "Archivos", kAliasBuscoarch, true, state_.CCAMINO + "Archivos"},
      {state_.CCAMINO + "Archivos", kAliasArchivos, std::nullopt, state_.CCAMINO + "Archivos"}};
  ASSERT_TRUE(DBUSE_(state_.engine, abase));
  EXPECT_TRUE(seam.shown().empty());
  EXPECT_EQ(abase[0].path, "Personal");
  EXPECT_EQ(abase[2].path, "Archivos");
  // After the call the current area is the last entry's, ARCHIVOS, so callers can work on it
  // without selecting it again.
  EXPECT_EQ(state_.engine.SELECT(), state_.engine.SELECT(kAliasArchivos));
  // An entry opened with an index has NOMBRE as its order name; PERSONAL, opened with an empty
  // index, has an empty order name.
  EXPECT_EQ(state_.engine.Area(kAliasArchivos).ORDNAME(), "NOMBRE");
  EXPECT_TRUE(state_.engine.Area(kAliasArchivos).shared());
  EXPECT_FALSE(state_.engine.Area(kAliasPersonal).shared());
  EXPECT_EQ(state_.engine.Area(kAliasPersonal).ORDNAME(), "");
}

TEST_F(DbuseTest, MissingIndexFileStopsWithReorganiseMessageLeavingTablesOpen) {
  // Only the index file is erased; the table itself still opens, so the failure comes from the
  // index alone.
  ASSERT_EQ(storage::FERASE(state_.CCAMINO + "Archivos.cdx"), 0);
  ui::DialogSeam seam;
  // Return is queued before the call because the stop box appears inside DBUSE_ and must be
  // answered there.
  seam.PressOnNext(Qt::Key_Return);
  std::vector<TableDesc> abase = {
      {state_.CCAMINO + "Personal", kAliasPersonal, false, ""},
      {state_.CCAMINO + "Archivos", kAliasBuscoarch, true, state_.CCAMINO + "Archivos"}};
  EXPECT_FALSE(DBUSE_(state_.engine, abase));
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atencion !!"));
  // The box names the failing entry by its alias in upper case, BUSCOARCH, not by the file name.
  EXPECT_EQ(seam.shown()[0].text,
            QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\nBUSCOARCH\r\n\r\n"
                           "Por Lo Cual, Debe Ser Reorganizado\r\n\r\n"
                           "Con La Opción de Reorganizar Archivos"));
  // Both areas stay open, the failing one included: DBUSE_ reports the bad index without closing
  // what it already opened.
  EXPECT_NE(state_.engine.SELECT(kAliasPersonal), 0);
  EXPECT_NE(state_.engine.SELECT(kAliasBuscoarch), 0);
}

// An index file the table layer refuses (damaged, or not an index at all)
// gets the same message as a missing one, never the run-time error window.
TEST_F(DbuseTest, RefusedIndexFileStopsWithReorganiseMessage) {
  // The three contents are written one after another over the same index file, truncating it each
  // time, and each must give the reorganise message.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"empty file", ""},
               {"zeros", std::string(1536, '\0')},
               {"not an index", std::string(1536, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(storage::ResolvePath(state_.CCAMINO + "Archivos.cdx"),
                  std::ios::binary | std::ios::trunc)
        << c.bytes;
    // Counts calls to the engine's error handler, which asks for a throw; the refused index and
    // the missing table must both leave it at zero.
    int handled = 0;
    state_.engine.SetErrorHandler([&](const storage::Error&) {
      ++handled;
      return storage::ErrorAction::kThrow;
    });
    ui::DialogSeam seam;
    seam.PressOnNext(Qt::Key_Return);
    std::vector<TableDesc> abase = {
        {state_.CCAMINO + "Personal", kAliasPersonal, false, ""},
        {state_.CCAMINO + "Archivos", kAliasBuscoarch, true, state_.CCAMINO + "Archivos"}};
    EXPECT_FALSE(DBUSE_(state_.engine, abase));
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(seam.shown().size(), 1u);
    EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atencion !!"));
    EXPECT_EQ(seam.shown()[0].text,
              QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\nBUSCOARCH\r\n\r\n"
                             "Por Lo Cual, Debe Ser Reorganizado\r\n\r\n"
                             "Con La Opción de Reorganizar Archivos"));
    // A missing table is foreseen too: a stop box that says why.
    state_.engine.DBCLOSEALL();
    seam.PressOnNext(Qt::Key_Return);
    // No table named Nada exists in the installation, so its alias NADA appears in the stop box.
    std::vector<TableDesc> missing = {{state_.CCAMINO + "Nada", "NADA", true, ""}};
    EXPECT_FALSE(DBUSE_(state_.engine, missing));
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(seam.shown().size(), 2u);
    EXPECT_EQ(seam.shown()[1].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam.shown()[1].text, QStringLiteral("No Pudo Abrirse NADA\r\nNo Existe"));
    // The program's handler still gets what nobody foresees: here, a list
    // that names one alias twice.
    std::vector<TableDesc> twice = {{state_.CCAMINO + "Personal", "UNO", true, ""},
                                    {state_.CCAMINO + "Personal", "UNO", true, ""}};
    // The second entry with alias UNO is not foreseen, so the handler is called once and its
    // kThrow answer makes DBUSE_ throw StorageError.
    EXPECT_THROW(DBUSE_(state_.engine, twice), storage::StorageError);
    EXPECT_EQ(handled, 1);
    state_.engine.DBCLOSEALL();
    // The handler captures `handled` by reference, so it is removed before that counter goes out
    // of scope at the end of the case.
    state_.engine.SetErrorHandler({});
  }
}

TEST_F(DbuseTest, MissingCatalogueSaysWhereToCopyIt) {
  ui::DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  std::vector<TableDesc> abase = {
      {state_.CCAMINO + "Personal", kAliasPersonal, false, ""},
      {state_.CCAMINO + "Nomencla", kAliasNomencla, true, state_.CCAMINO + "Nomencla"}};
  // The installation has no NOMENCLA table, so the second entry fails after PERSONAL has been
  // opened.
  EXPECT_FALSE(DBUSE_(state_.engine, abase));
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_TRUE(seam.shown()[0].text.startsWith(
      QStringLiteral("No Se Encuentra El Archivo NOMENCLA.DBF\r\n")));
  // The folder as the file manager shows it, not the relative path.
  EXPECT_TRUE(seam.shown()[0].text.endsWith(QStringLiteral("Carpeta\r\n") + work_ + "/Datos"))
      << seam.shown()[0].text.toStdString();
  // Nothing is left open under the missing alias: SELECT gives 0 for it.
  EXPECT_EQ(state_.engine.SELECT(kAliasNomencla), 0);
}

TEST_F(DbuseTest, HeldTableOnThirdEntryClosesTheEarlierOnes) {
  storage::Engine other;
  // A second engine holds ARCHIVOS for the whole test, so every attempt by state_.engine to open
  // it fails.
  ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "HELD", false));
  struct Case {
    size_t entries;
  } cases[] = {{1}, {3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    ui::DialogSeam seam;
    seam.PressOnNext(Qt::Key_Return);
    std::vector<TableDesc> abase = {
        {state_.CCAMINO + "Personal", kAliasPersonal, true, ""},
        {state_.CCAMINO + "Personal", "Otro", std::nullopt, ""},
        {state_.CCAMINO + "Archivos", kAliasArchivos, true, state_.CCAMINO + "Archivos"}};
    // Keeps the last c.entries entries: with 1 only ARCHIVOS is left, with 3 it comes after two
    // entries that open first.
    abase.erase(abase.begin(), abase.end() - c.entries);
    EXPECT_FALSE(DBUSE_(state_.engine, abase));
    ASSERT_EQ(seam.shown().size(), 1u);
    // This is an alert, not a stop box, and its caption carries an accent, unlike the caption of
    // the bad-index message.
    EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kAlert);
    EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(seam.shown()[0].text,
              QStringLiteral("No Pudo Abrirse Archivos"
                             "\r\nEstá En Uso Por Otra Copia del Programa (Otro Usuario u Otro "
                             "Puesto).\r\nSe Podrá Abrir Cuando el Otro Deje Esta Pantalla."));
    // With three entries, the two areas opened before the held table are closed too, so no area
    // remains in either case.
    EXPECT_TRUE(state_.engine.Areas().empty());
  }
}

TEST(NombremesTest, NamesAndOutOfRange) {
  const char* expected[] = {"Enero", "Febrero", "Marzo",     "Abril",   "Mayo",      "Junio",
                            "Julio", "Agosto",  "Setiembre", "Octubre", "Noviembre", "Diciembre"};
  // Months 1 to 12 map in order to the names in `expected`, whose ninth is spelled Setiembre.
  for (int m = 1; m <= 12; ++m) {
    std::string name;
    NOMBREMES(m, name);
    EXPECT_EQ(name, expected[m - 1]);
  }
  // Months outside 1 to 12 leave the string untouched, so Marzo survives both 13 and 0.
  std::string kept = "Marzo";
  NOMBREMES(13, kept);
  NOMBREMES(0, kept);
  EXPECT_EQ(kept, "Marzo");
}

// As the three calls show, the search text loses its last character before the seek on NOMBRE:
// FACSS looks for FACS, FACXX for FACX and F for the empty text, which lands on the lowest key.
TEST_F(DbuseTest, LocalizaMovesToPrefixOrStaysPut) {
  storage::Engine& e = state_.engine;
  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", kAliasArchivos, false));
  storage::WorkArea& wa = e.Current();
  // The index must be set before the appends so that the seek finds the three names in key order.
  wa.DBSETINDEX(state_.CCAMINO + "Archivos");
  for (const char* n : {"FACENE2009", "FACGRI2009", "FACSET2009"}) {
    wa.DBAPPEND();
    wa.FieldPut("NOMBRE", std::string(n));
  }
  wa.DBCOMMIT();
  wa.DBGOTOP();
  LOCALIZA(e, "FACSS");  // "FACS" is there
  EXPECT_EQ(wa.GetText("NOMBRE").substr(0, 10), "FACSET2009");
  LOCALIZA(e, "FACXX");  // nothing starts with "FACX": stays
  EXPECT_EQ(wa.GetText("NOMBRE").substr(0, 10), "FACSET2009");
  LOCALIZA(e, "F");  // the empty text: the first key
  EXPECT_EQ(wa.GetText("NOMBRE").substr(0, 10), "FACENE2009");
}

}  // namespace
}  // namespace app
