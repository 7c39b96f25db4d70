/*
 * Creates what a first run finds missing and builds the demo installation. EnsureInstallation
 * makes the data and outgoing folders, creates Personal with one record or gives that record back
 * to an existing empty table, and creates Archivos with its tags. SetupDemo moves into a new
 * working folder and runs several steps in order: EnsureInstallation, the synthetic catalogues
 * when Nomencla.dbf is missing, the demo provider and the demo month. Each later step opens tables
 * that an earlier one made. Only when all of them succeed does it write the bitmaps and the PDF
 * manual.
 */
#include "app/setup/install.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

#include "app/setup/mes_demo.h"
#include "app/tablas/catalogo.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "ui/window/bitmaps.h"

namespace app {

namespace {

// Resolves the path, then creates it with every missing parent; the result of mkpath is not
// checked, so a folder that cannot be made shows up only when a table is later created in it.
void MakeFolder(const std::string& path) {
  QDir().mkpath(QString::fromStdString(storage::ResolvePath(path)));
}

// Leaves the new table with exactly one record, CODIGO 0, and closes the area so the alias
// PERSONAL is free again.
void CreatePersonal(storage::Engine& engine, const std::string& path) {
  engine.DBCREATE(path, PersonalFields());
  engine.DBUSEAREA(true, "", path, "PERSONAL", false);
  storage::WorkArea& wa = engine.Current();
  wa.DBAPPEND();
  wa.FieldPut("CODIGO", 0.0);
  engine.DBCLOSEAREA();
}

// The register is created empty but with its index tags, so later opens can set the index at once.
void CreateArchivos(storage::Engine& engine, const std::string& path) {
  engine.DBCREATE(path, ArchivosFields());
  engine.DBUSEAREA(true, "", path, "ARCHIVOS", false);
  storage::WorkArea& wa = engine.Current();
  CreateTags(wa, path, ArchivosTags());
  engine.DBCLOSEAREA();
}

// Twenty names in each array; the catalogue loops pick from them with a modulo 20 index, so both
// must keep at least twenty entries.
const char* const kProcedures[] = {"CONSULTA MEDICA",
                                   "CONSULTA ESPECIALISTA",
                                   "ELECTROCARDIOGRAMA",
                                   "RADIOGRAFIA DE TORAX",
                                   "ECOGRAFIA ABDOMINAL",
                                   "HEMOGRAMA COMPLETO",
                                   "GLUCEMIA",
                                   "UREMIA",
                                   "ORINA COMPLETA",
                                   "COLESTEROL TOTAL",
                                   "TRIGLICERIDOS",
                                   "CURACION SIMPLE",
                                   "INYECCION INTRAMUSCULAR",
                                   "NEBULIZACION",
                                   "SUTURA SIMPLE",
                                   "EXTRACCION DENTARIA",
                                   "OBTURACION SIMPLE",
                                   "LIMPIEZA DENTAL",
                                   "KINESIOLOGIA SESION",
                                   "FONOAUDIOLOGIA SESION"};
const char* const kDiagnoses[] = {"HIPERTENSION ARTERIAL",
                                  "DIABETES MELLITUS",
                                  "ASMA BRONQUIAL",
                                  "GASTRITIS",
                                  "LUMBALGIA",
                                  "CEFALEA",
                                  "FARINGITIS AGUDA",
                                  "OTITIS MEDIA",
                                  "BRONQUITIS",
                                  "ANEMIA",
                                  "ARTROSIS",
                                  "DERMATITIS",
                                  "CARIES DENTAL",
                                  "CONJUNTIVITIS",
                                  "SINUSITIS",
                                  "HIPOTIROIDISMO",
                                  "OBESIDAD",
                                  "INFECCION URINARIA",
                                  "ESGUINCE",
                                  "CONTROL DE SALUD"};

// Fills Nomencla with 7 kinds (DIGITO 0 to 6) of 40 codes each, 280 records, and Diagnos with 300
// keys, giving a few of each a FECHA_BAJA; the tags are built after the records are in.
void CreateCatalogues(storage::Engine& engine, const std::string& data) {
  const std::string nomencla = data + "Nomencla";
  engine.DBCREATE(nomencla, NomenclaFields());
  engine.DBUSEAREA(true, "", nomencla, "NOMENCLA", false);
  storage::WorkArea& n = engine.Current();
  int count = 0;
  for (int digito = 0; digito <= 6; ++digito) {
    for (int i = 0; i < 40; ++i, ++count) {
      n.DBAPPEND();
      n.FieldPut("DIGITO", static_cast<double>(digito));
      // Codes stay distinct within a DIGITO because i*101 grows by 101 a step; DIGITO 2, i 3 gives
      // 10101 + 303 + 14 = 10418.
      n.FieldPut("CODIGO", static_cast<double>(10101 + i * 101 + digito * 7));
      std::string d = std::string(kProcedures[(i + digito) % 20]) + " NIVEL " +
                      std::to_string(i / 20 + 1) + " TIPO " + std::to_string(digito);
      n.FieldPut("DESCRIP", d);
      // Counts 7, 30, 53 and so on up to 260, twelve records, get a 2008 withdrawal date; count 7
      // gives the first of August.
      if (count % 23 == 7) n.FieldPut("FECHA_BAJA", storage::Date{2008, 1 + count % 12, 1});
    }
  }
  // Written after the loop, this lands on the current record, the last one appended (DIGITO 6, i
  // 39).
  n.FieldPut("FECHA_BAJA", storage::Date{2009, 10, 15});  // the catalogue's update date
  CreateTags(n, nomencla, NomenclaTags());
  engine.DBCLOSEAREA();

  const std::string diagnos = data + "Diagnos";
  engine.DBCREATE(diagnos, DiagnosFields());
  engine.DBUSEAREA(true, "", diagnos, "DIAGNOS", false);
  storage::WorkArea& g = engine.Current();
  for (int i = 0; i < 300; ++i) {
    g.DBAPPEND();
    char key[8];
    // i stays below 300, so the letter runs from A to O, changing every 20 keys, and the number is
    // i itself; i 45 gives C045. The 8-byte buffer holds the four characters and the terminator.
    std::snprintf(key, sizeof key, "%c%03d", 'A' + i / 20 % 26, i % 1000);
    g.FieldPut("CLAVE", std::string(key));
    g.FieldPut("DESCRIP", std::string(kDiagnoses[i % 20]) + " GRADO " + std::to_string(i / 20 + 1));
    // Keys at i 5, 42, 79 and so on, eight in all, get a 2007 withdrawal date on day 10; i 5 gives
    // June.
    if (i % 37 == 5) g.FieldPut("FECHA_BAJA", storage::Date{2007, 1 + i % 12, 10});
  }
  CreateTags(g, diagnos, DiagnosTags());
  engine.DBCLOSEAREA();
}

// Draws the title centred in a band 800 device units high, then the numbered steps word-wrapped
// from 1000 units down; the page is finished when the painter goes out of scope.
void WriteManual(const QString& file) {
  QPdfWriter pdf(file);
  pdf.setTitle(QStringLiteral("Manual de Uso"));
  QPainter p(&pdf);
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(20);
  p.setFont(f);
  p.drawText(QRect(0, 0, pdf.width(), 800), Qt::AlignCenter,
             QStringLiteral("Prestadores - Varenta\nManual de Uso del Sistema"));
  f.setPointSize(11);
  p.setFont(f);
  p.drawText(QRect(0, 1000, pdf.width(), pdf.height() - 1000), Qt::TextWordWrap,
             QStringLiteral("1. Cargue sus datos con \"Datos Personales\".\n"
                            "2. Abra \"Facturacion a Varenta\" y cree el archivo del mes.\n"
                            "3. Cargue los bonos y practicas del mes.\n"
                            "4. Imprima el detalle y el resumen.\n"
                            "5. Genere el archivo de envio y mandelo por correo a Varenta.\n\n"
                            "Cambio de computadora: copie la carpeta Rudizoravudezoreru de la "
                            "computadora anterior (o un archivo .zip de ella) y use \"Traer "
                            "Datos de Otra PC\" en el menu Prestador, o el comando "
                            "prestadores --traer CARPETA. El programa revisa cada tabla, "
                            "muestra un resumen antes de cambiar nada y guarda los datos que "
                            "habia en la carpeta Copias."));
}

}  // namespace

void EnsureInstallation(AppState& state) {
  MakeFolder(state.CCAMINO);
  MakeFolder(state.CCAMINO_ENVIO);
  if (!storage::FILE_EXISTS(state.CCAMINO + "Personal.dbf")) {
    CreatePersonal(state.engine, state.CCAMINO + "Personal");
  } else {
    // The provider data screen works on the table's one record: a table
    // left without it gets it back, with code 0.
    // A table that cannot be opened or written is left as it is: the
    // start-up's own open says why, in a stop box.
    storage::Engine& engine = state.engine;
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      // Opened under its own alias PERSONAL_; a false return leaves the table untouched.
      if (engine.DBUSEAREA(true, "", state.CCAMINO + "Personal", "PERSONAL_", false)) {
        storage::WorkArea& personal = engine.Current();
        // A record is added only to a table that has none and has a CODIGO field; any other table
        // is not changed.
        if (personal.RECCOUNT() == 0 && personal.FieldIndex("CODIGO") >= 0) {
          personal.DBAPPEND();
          personal.FieldPut("CODIGO", 0.0);
        }
        engine.DBCLOSEAREA();
      }
    } catch (const storage::StorageError&) {
      // An error after the open leaves the alias in use; it is selected and closed so the start-up
      // can open the table again.
      if (engine.Find("PERSONAL_") != nullptr) {
        engine.DBSELECTAREA("PERSONAL_");
        engine.DBCLOSEAREA();
      }
    }
  }
  if (!storage::FILE_EXISTS(state.CCAMINO + "Archivos.dbf")) {
    CreateArchivos(state.engine, state.CCAMINO + "Archivos");
  }
}

void CreateDemoCatalogues(AppState& state) { CreateCatalogues(state.engine, state.CCAMINO); }

bool SetupDemo(const std::string& root) {
  QDir base(QString::fromStdString(root));
  // The paths in AppState are relative, so after changing into this folder the tables, bitmaps and
  // manual all land inside it.
  const QString work = base.absoluteFilePath(QStringLiteral("Rudizoravudezoreru/Prestadores"));
  if (!QDir().mkpath(work) || !QDir::setCurrent(work)) {
    std::fprintf(stderr, "prestadores: cannot create %s\n", work.toLocal8Bit().constData());
    return false;
  }
  AppState state;
  try {
    EnsureInstallation(state);
    // Existing catalogues are kept; only a missing Nomencla.dbf makes both synthetic tables,
    // Diagnos included.
    if (!storage::FILE_EXISTS(state.CCAMINO + "Nomencla.dbf"))
      CreateCatalogues(state.engine, state.CCAMINO);
    PrestadorDemo(state);
    std::string error;
    if (!MesDeDemo(state, &error)) {
      std::fprintf(stderr, "prestadores: %s\n", error.c_str());
      return false;
    }
  } catch (const storage::StorageError& e) {
    std::fprintf(stderr, "prestadores: %s\n", e.what());
    return false;
  }
  // Written only after the tables succeed; the save results are not checked.
  ui::ResourceBitmap(QStringLiteral("LOGO.BMP")).save(QStringLiteral("Logo.bmp"), "BMP");
  ui::ResourceBitmap(QStringLiteral("FONDO.BMP")).save(QStringLiteral("Fondo.bmp"), "BMP");
  ui::ResourceBitmap(QStringLiteral("LOGO.ICO")).save(QStringLiteral("Logo.ico"), "ICO");
  WriteManual(QStringLiteral("manual de uso.pdf"));
  // On success the working folder is printed on stdout; every failure above goes to stderr and
  // returns false.
  std::printf("%s\n", work.toLocal8Bit().constData());
  return true;
}

}  // namespace app
