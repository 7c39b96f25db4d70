/*
 * Tests TraerDatos, which brings a Prestadores installation's data from another copy into a
 * destination installation; it is driven by direct calls, by the main menu entry and by the
 * command line. SetUp builds one demo installation per test. Each case copies the demo with
 * Origen, reshapes the copy (case changes, a zip, read-only bits, removed indexes, extra or
 * damaged tables), makes a fresh destination with DestinoNuevo and runs the import. Checks cover
 * the returned Traida summaries, the files left in Datos and their permissions, record dumps from
 * an external Python reader, and index states. Refusals compare the destination tree before and
 * after to show that nothing changed.
 */
#include "app/setup/traer.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/setup/install.h"
#include "app/shell/menu.h"
#include "app/shell/traer_linea.h"
#include "app/utiles/dbuse.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

// Every file and folder under `dir`, relative to it.
QStringList Todo(const QString& dir) {
  QStringList all;
  // Hidden entries are included too. Each path keeps its leading '/', because mid(dir.size()) cuts
  // only the prefix: with dir /t, the entry /t/a/b becomes /a/b.
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) all << it.next().mid(dir.size());
  // Sorting lets two listings be compared with EXPECT_EQ whatever order the iterator used.
  all.sort();
  return all;
}

// The records of `dbf` as an independent reader sees them, every field's
// bytes as they are (the integrity codes included).
std::string Registros(const QString& dbf) {
  QProcess p;
  // python3 with dbfread prints each record as the repr of its (field, value) list. latin1 maps
  // each byte to one character, so no field byte is altered or rejected, and a missing memo file
  // is not an error.
  p.start("/usr/bin/python3",
          {"-c",
           "import sys, dbfread\n"
           "for r in dbfread.DBF(sys.argv[1], encoding='latin1', ignore_missing_memofile=True):\n"
           "    print(repr(list(r.items())))\n",
           dbf});
  // Waits at most 30 seconds; the output is read whether or not the process ended.
  p.waitForFinished(30000);
  // Standard error is appended, so a failing reader yields text that cannot match an expected
  // dump; the test uses it to spot a missing module and skip.
  return (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
}

// Renames every entry under `dir` (deepest first) as `nombre` says.
void Renombra(const QString& dir, const std::function<QString(const QString&)>& nombre) {
  QStringList all = Todo(dir);
  // Deepest first: renaming a folder before its contents would leave the stored paths of those
  // contents stale. Depth is the count of '/': /a/b/c.dbf (3) goes before /a/b (2).
  std::sort(all.begin(), all.end(),
            [](const QString& a, const QString& b) { return a.count('/') > b.count('/'); });
  for (const QString& rel : all) {
    const QFileInfo f(dir + rel);
    // Only the last component changes; its parent still has its old name, because parents are
    // shallower and come later.
    QDir().rename(f.filePath(), f.path() + "/" + nombre(f.fileName()));
  }
}

// A .zip of `dir`'s tree whose names use '\' as a separator.
void ZipConBarrasInvertidas(const QString& dir, const QString& zip) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // ASSERT in a void helper only returns from the helper; the caller carries on with no zip.
  ASSERT_EQ(archive_write_open_filename(a, zip.toLocal8Bit().constData()), ARCHIVE_OK);
  for (const QString& rel : Todo(dir)) {
    const QFileInfo f(dir + rel);
    // rel starts with '/', so mid(1) drops it, and then each '/' becomes '\':
    // /Rudizoravudezoreru/Prestadores turns into Rudizoravudezoreru\Prestadores.
    QString name = rel.mid(1);
    name.replace('/', '\\');
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.toLocal8Bit().constData());
    // A folder gets a header-only entry. A file is read whole and written after a header that
    // carries its size.
    if (f.isDir()) {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
      archive_write_header(a, e);
    } else {
      QFile in(f.filePath());
      in.open(QIODevice::ReadOnly);
      const QByteArray bytes = in.readAll();
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, bytes.size());
      archive_write_header(a, e);
      archive_write_data(a, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    archive_entry_free(e);
  }
  // Closing completes the archive on disk before the handle is freed.
  archive_write_close(a);
  archive_write_free(a);
}

// Overwrites the single byte at offset `at` of `file` in place, leaving its size unchanged.
void PonByte(const QString& file, qint64 at, char c) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(at);
  f.write(&c, 1);
}

// Everything lives under a per-test temporary root: the demo, the sources made from it and the
// destination. The current directory is put back after each step that changes it.
class TraerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // The starting directory is saved and restored right after SetupDemo, so later relative paths
    // resolve from where the test began.
    old_cwd_ = QDir::currentPath();
    // One demo installation, copied into each case's source.
    ASSERT_TRUE(SetupDemo((root_.path() + "/demo").toStdString()));
    QDir::setCurrent(old_cwd_);
    demo_datos_ = root_.path() + "/demo/Rudizoravudezoreru/Prestadores/Datos";
    // mes_ is the demo's FAC*.dbf month table without .dbf. entryList sorts by name, so if several
    // matched, the last one would win.
    for (const QString& f : QDir(demo_datos_).entryList({"FAC*.dbf"})) mes_ = f.chopped(4);
    // A demo with no month table stops the test here.
    ASSERT_FALSE(mes_.isEmpty());
    // destino_ is the Prestadores folder of the installation the data is brought into.
    destino_ = root_.path() + "/destino/Rudizoravudezoreru/Prestadores";
  }
  void TearDown() override { QDir::setCurrent(old_cwd_); }

  // A fresh copy of the demo under `dir`; the folder holding
  // Rudizoravudezoreru.
  QString Origen(const QString& dir) {
    const QString base = root_.path() + "/" + dir;
    // Any earlier copy with this name is removed first, so each case starts from the untouched
    // demo.
    QDir(base).removeRecursively();
    // cp -a keeps modes and times. Because base no longer exists, the demo is copied as base
    // rather than inside it.
    QProcess::execute("cp", {"-a", root_.path() + "/demo", base});
    return base;
  }
  // A new installation where the data is brought: what a first start
  // leaves.
  void DestinoNuevo() {
    // Wipes the whole destination tree, recreates the Prestadores folder and runs
    // EnsureInstallation from inside it.
    QDir(root_.path() + "/destino").removeRecursively();
    ASSERT_TRUE(QDir().mkpath(destino_));
    // The current directory is destino_ only for the EnsureInstallation call, and is restored
    // afterwards.
    ASSERT_TRUE(QDir::setCurrent(destino_));
    AppState state;
    EnsureInstallation(state);
    QDir::setCurrent(old_cwd_);
  }

  // The temporary root is removed with its contents when the fixture is destroyed.
  QTemporaryDir root_;
  QString old_cwd_;
  QString demo_datos_;
  QString mes_;
  QString destino_;
};

TEST_F(TraerTest, CopiesFromAnotherComputerArriveWholeUnderTheirOwnNames) {
  // A local copy of the month's name, captured by value by the case that needs it.
  const QString mes = mes_;
  // One variant of the source per case. agregado names a month the register lacks, which the
  // import must add and list; observacion is text the after-summary must contain, or null when it
  // must say "Observaciones: Ninguna".
  struct Caso {
    const char* que;
    // Turns the copy under `base` into the variant; returns what to bring.
    std::function<QString(const QString& base)> prepara;
    const char* agregado;  // a month the register lacked, added by the import
    const char* observacion;
  } casos[] = {
      {"upper case",
       [](const QString& b) {
         Renombra(b, [](const QString& n) { return n.toUpper(); });
         return b;
       },
       nullptr, nullptr},
      {"mixed case, the Prestadores folder named",
       [](const QString& b) {
         Renombra(b, [](const QString& n) {
           // Datos becomes lower case, tables get lower-case names with .DBF, indexes become fully
           // upper case, and other names stay. For example, Archivos.dbf becomes archivos.DBF.
           return n == "Datos"         ? QStringLiteral("datos")
                  : n.endsWith(".dbf") ? n.chopped(4).toLower() + ".DBF"
                  : n.endsWith(".cdx") ? n.toUpper()
                                       : n;
         });
         // This variant brings the Prestadores folder itself rather than the folder above
         // Rudizoravudezoreru.
         return b + "/Rudizoravudezoreru/Prestadores";
       },
       nullptr, nullptr},
      {"zip with backslashes",
       [](const QString& b) {
         // The zip is written beside the copy, and its path is what gets brought.
         ZipConBarrasInvertidas(b, b + ".zip");
         return b + ".zip";
       },
       nullptr, nullptr},
      {"read-only files and folders",
       [](const QString& b) {
         // Write bits are removed for everyone. The loop restores the owner's bit right after the
         // import so the next Origen can delete the copy.
         QProcess::execute("chmod", {"-R", "a-w", b});
         return b;
       },
       nullptr, nullptr},
      {"missing indexes",
       [](const QString& b) {
         // Every .cdx index is removed from the copy's Datos, which is then brought directly; the
         // summary must report the index as rebuilt.
         for (const QFileInfo& f : QDir(b + "/Rudizoravudezoreru/Prestadores/Datos")
                                       .entryInfoList({"*.cdx"}, QDir::Files)) {
           QFile::remove(f.filePath());
         }
         return b + "/Rudizoravudezoreru/Prestadores/Datos";
       },
       nullptr, "Índice Reconstruido"},
      {"a month not in the register",
       [](const QString& b) {
         const QString d = b + "/Rudizoravudezoreru/Prestadores/Datos/";
         // The first month table is duplicated under a name the register does not list, so the
         // import must add FACENE2001 and record it.
         QProcess::execute("cp", {d + QDir(d).entryList({"FAC*.dbf"})[0], d + "facene2001.dbf"});
         return b;
       },
       "FACENE2001", "Agregado al Registro"},
      {"two cases of one name",
       [mes](const QString& b) {
         // An empty month beside the copied one, in another case.
         const QString d = b + "/Rudizoravudezoreru/Prestadores/Datos/";
         // vacio differs from the month's file name only in case, so both can exist side by side
         // on a case-sensitive file system.
         const QString vacio = d + mes.toLower() + ".dbf";
         QFile::copy(d + mes + ".dbf", vacio);
         QFile f(vacio);
         f.open(QIODevice::ReadWrite);
         const QByteArray head = f.read(32);
         // The header length is a little-endian 16-bit value in bytes 8 and 9: bytes 0x41 0x01
         // give 0x0141 = 321.
         const int header_length = static_cast<uint8_t>(head[8]) | static_cast<uint8_t>(head[9])
                                                                       << 8;
         // Cutting to the header plus one byte drops every record. The record count in bytes 4 to
         // 7 is zeroed to match, and the byte after the header becomes 0x1a. The summary must say
         // this table was left aside.
         f.resize(header_length + 1);
         f.seek(4);
         f.write(QByteArray(4, '\0'));
         f.seek(header_length);
         f.write("\x1a", 1);
         return b;
       },
       nullptr, "Se Dejó"},
      {"code page 1252 headers",
       [](const QString& b) {
         const QString d = b + "/Rudizoravudezoreru/Prestadores/Datos/";
         // Offset 29 of every .dbf header is overwritten with 0x03, the header variant this case
         // is named for; the records must still arrive unchanged.
         for (const QString& f : QDir(d).entryList({"*.dbf"})) PonByte(d + f, 29, '\x03');
         return b;
       },
       nullptr, nullptr},
  };
  // Expected dumps come from the untouched demo. Without the Python module the whole test is
  // skipped rather than failed.
  const std::string mes_origen = Registros(demo_datos_ + "/" + mes_ + ".dbf");
  if (mes_origen.find("No module named") != std::string::npos) GTEST_SKIP() << mes_origen;
  const std::string registro_origen = Registros(demo_datos_ + "/Archivos.dbf");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // Each case gets a new destination and a new source, so no case sees another's leftovers.
    DestinoNuevo();
    const QString origen = c.prepara(Origen("origen"));
    QString mostrado;
    // confirma keeps the text it was shown and answers yes; that text must equal t.antes.
    const Traida t = TraerDatos({.origen = origen.toStdString(),
                                 .destino = destino_.toStdString(),
                                 .confirma = [&mostrado](const QString& r) {
                                   mostrado = r;
                                   return true;
                                 }});
    // The owner's write bit comes back before any ASSERT can end the loop early, so the copy stays
    // removable.
    QProcess::execute("chmod", {"-R", "u+w", root_.path() + "/origen"});
    ASSERT_TRUE(t.hecha) << t.error.toStdString();
    EXPECT_EQ(mostrado, t.antes);
    // The before-summary must list the month's name followed by two spaces.
    EXPECT_TRUE(t.antes.contains(mes_ + QStringLiteral("  "))) << t.antes.toStdString();
    // The after-summary must report 60 lines, unless the case adds a month.
    EXPECT_TRUE(t.despues.contains(QStringLiteral("Líneas: 60")) || c.agregado != nullptr)
        << t.despues.toStdString();
    if (c.observacion) {
      EXPECT_TRUE(t.despues.contains(QString::fromUtf8(c.observacion))) << t.despues.toStdString();
    } else {
      EXPECT_TRUE(t.despues.contains(QStringLiteral("Observaciones: Ninguna")))
          << t.despues.toStdString();
    }

    // Datos must hold exactly these names, with this casing, whatever casing the source used.
    const QString datos = destino_ + "/Datos/";
    QStringList esperados = {"Archivos.cdx", "Archivos.dbf", "Diagnos.cdx",
                             "Diagnos.dbf",  mes_ + ".cdx",  mes_ + ".dbf",
                             "Nomencla.cdx", "Nomencla.dbf", "Personal.dbf"};
    if (c.agregado) esperados << QString(c.agregado) + ".cdx" << QString(c.agregado) + ".dbf";
    esperados.sort();
    EXPECT_EQ(QDir(datos).entryList(QDir::Files, QDir::Name), esperados);
    for (const QString& f : esperados) {
      // Masking with 0x7777 keeps the permission flags. Every file must be read-write for its
      // owner only, even when the source was read-only.
      EXPECT_EQ(QFileInfo(datos + f).permissions() & 0x7777,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
          << f.toStdString();
    }
    // The month and the register as an independent reader finds them.
    EXPECT_EQ(Registros(datos + mes_ + ".dbf"), mes_origen);
    // The register must begin with the demo's records unchanged. An added month must follow them
    // with its NOMBRE and 60 in BONOS; otherwise the register must be identical.
    const std::string registro = Registros(datos + "Archivos.dbf");
    EXPECT_EQ(registro.substr(0, registro_origen.size()), registro_origen);
    if (c.agregado) {
      EXPECT_NE(registro.find(std::string("'NOMBRE', '") + c.agregado), std::string::npos)
          << registro;
      EXPECT_NE(registro.find("('BONOS', 60"), std::string::npos) << registro;
    } else {
      EXPECT_EQ(registro, registro_origen);
    }
    // Every index serves the screens.
    AppState state;
    // Each index is checked through a fresh AppState's engine, with the same path given as both
    // table and index.
    for (const QString& tabla :
         {QString("Archivos"), QString("Nomencla"), QString("Diagnos"), mes_}) {
      EXPECT_EQ(
          ESTADOINDICE(state.engine, (datos + tabla).toStdString(), (datos + tabla).toStdString()),
          EstadoIndice::kUtilizable)
          << tabla.toStdString();
    }
    // What was there before is kept.
    ASSERT_FALSE(t.copia.isEmpty());
    // t.copia is where the destination's previous data was kept, so the old Personal.dbf must be
    // found there.
    EXPECT_TRUE(QFile::exists(t.copia + "/Datos/Personal.dbf"));
  }
}

TEST_F(TraerTest, NoInstallationOrADamagedTableChangesNothing) {
  // error is the expected start of t.error; some messages go on with further detail.
  struct Caso {
    const char* que;
    std::function<QString()> prepara;
    QString error;  // how the message starts
  } casos[] = {
      {"an empty folder",
       [this] {
         QDir().mkpath(root_.path() + "/vacia");
         return root_.path() + "/vacia";
       },
       QStringLiteral("No Se Encontró Una Instalación de Prestadores. Se Buscó En:\r\n") +
           root_.path() + "/vacia/Rudizoravudezoreru/Prestadores/Datos"},
      {"a month cut short",
       [this] {
         // The copy's month table loses its last 500 bytes and must be reported as incomplete.
         const QString b = Origen("cortado");
         QFile f(b + "/Rudizoravudezoreru/Prestadores/Datos/" + mes_ + ".dbf");
         f.resize(f.size() - 500);
         return b;
       },
       QStringLiteral("El Archivo ") + root_.path() +
           "/cortado/Rudizoravudezoreru/Prestadores/Datos/" + mes_ +
           QStringLiteral(".dbf\r\nNo Puede Traerse: Está Incompleto")},
      {"not a table",
       [this] {
         const QString b = Origen("basura");
         QFile f(b + "/Rudizoravudezoreru/Prestadores/Datos/Personal.dbf");
         f.open(QIODevice::WriteOnly);
         f.write("no es una tabla");
         return b;
       },
       QStringLiteral("El Archivo ") + root_.path() +
           "/basura/Rudizoravudezoreru/Prestadores/Datos/Personal.dbf\r\nNo Puede Traerse: "},
      {"a missing source", [this] { return root_.path() + "/no"; },
       QStringLiteral("No Existe ") + root_.path() + "/no"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    DestinoNuevo();
    // The destination tree is listed before the import so the listing after it can show nothing
    // changed.
    const QStringList antes = Todo(root_.path() + "/destino");
    bool preguntado = false;
    const Traida t = TraerDatos({.origen = c.prepara().toStdString(),
                                 .destino = destino_.toStdString(),
                                 .confirma = [&preguntado](const QString&) {
                                   preguntado = true;
                                   return true;
                                 }});
    EXPECT_FALSE(t.hecha);
    // Each refusal must happen before the confirmation is asked.
    EXPECT_FALSE(preguntado);
    EXPECT_TRUE(t.error.startsWith(c.error)) << t.error.toStdString();
    EXPECT_EQ(Todo(root_.path() + "/destino"), antes);
  }
}

// A copy dropped in capitals into a new installation's data folder, beside
// the tables the first start made: the import from the installation itself
// keeps the copied data and sets the empty tables aside.
TEST_F(TraerTest, CopyBesideTheFreshTablesIsSettledInPlace) {
  DestinoNuevo();
  const QString datos = destino_ + "/Datos/";
  // Every demo file is copied under an upper-case name beside the tables the first start made:
  // Personal.dbf arrives as PERSONAL.DBF.
  for (const QString& f : QDir(demo_datos_).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::copy(demo_datos_ + "/" + f, datos + f.toUpper()));
  }
  QFile personal(demo_datos_ + "/Personal.dbf");
  ASSERT_TRUE(personal.open(QIODevice::ReadOnly));
  // The copied Personal bytes, which must end up under the proper name.
  const QByteArray copiado = personal.readAll();
  // Source and destination are the same installation, and no confirma is given.
  const Traida t =
      TraerDatos({.origen = destino_.toStdString(), .destino = destino_.toStdString()});
  ASSERT_TRUE(t.hecha) << t.error.toStdString();
  // The fresh one-record Personal.dbf is set aside in favour of the copied PERSONAL.DBF.
  EXPECT_TRUE(
      t.despues.contains(QStringLiteral("Personal.dbf (1 Registros) Se Dejó; Se Trajo "
                                        "PERSONAL.DBF (1 Registros)")))
      << t.despues.toStdString();
  QFile traido(datos + "Personal.dbf");
  ASSERT_TRUE(traido.open(QIODevice::ReadOnly));
  EXPECT_EQ(traido.readAll(), copiado);
  EXPECT_EQ(Registros(datos + "Archivos.dbf"), Registros(demo_datos_ + "/Archivos.dbf"));
  // The upper-case copy must leave Datos and be found in the backup under t.copia.
  EXPECT_FALSE(QFile::exists(datos + "PERSONAL.DBF"));
  EXPECT_TRUE(QFile::exists(t.copia + "/Datos/PERSONAL.DBF"));
}

TEST_F(TraerTest, SayingNoChangesNothing) {
  DestinoNuevo();
  const QStringList antes = Todo(root_.path() + "/destino");
  // confirma answers no, so nothing may be brought and the tree must stay as listed.
  const Traida t = TraerDatos({.origen = Origen("origen").toStdString(),
                               .destino = destino_.toStdString(),
                               .confirma = [](const QString&) { return false; }});
  EXPECT_FALSE(t.hecha);
  EXPECT_EQ(Todo(root_.path() + "/destino"), antes);
}

// From the main menu: the copy is picked (a table of its data folder), its
// summary asked about, and the provider's name brought along.
TEST_F(TraerTest, MenuEntryBringsTheCopyPickedIntoTheInstallationInUse) {
  DestinoNuevo();
  const QString origen = Origen("origen");
  // The menu is built while the current directory is the destination, the installation in use.
  ASSERT_TRUE(QDir::setCurrent(destino_));
  AppState state;
  std::unique_ptr<QMenuBar> bar(BUILDMENU(state));
  QAction* traer = nullptr;
  // The entry is matched by its exact text, ampersand included; if several matched, the last would
  // win.
  for (QAction* top : bar->actions()) {
    for (QAction* a : top->menu()->actions()) {
      if (a->text() == QStringLiteral("&Traer Datos de Otra PC")) traer = a;
    }
  }
  ASSERT_NE(traer, nullptr);
  ui::DialogSeam seam;
  const QString tabla = origen + "/Rudizoravudezoreru/Prestadores/Datos/Personal.dbf";
  // The seam answers the next dialogs in order: the chooser picks Personal.dbf in the copy's
  // Datos, the yes/no summary gets Sí, and the final message gets Return.
  seam.ActOnNext([tabla](QDialog* d) {
    auto* chooser = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(chooser, nullptr);
    chooser->setDirectory(QFileInfo(tabla).path());
    chooser->selectFile(QFileInfo(tabla).fileName());
    d->accept();  // the chooser's own accept, which takes the file
  });
  seam.ClickOnNext(QStringLiteral("&Sí"));
  seam.PressOnNext(Qt::Key_Return);
  traer->trigger();
  // shown() records the chooser, then the question, then the result.
  ASSERT_EQ(seam.shown().size(), 3u);
  EXPECT_EQ(seam.shown()[1].kind, ui::BoxKind::kNoYes);
  EXPECT_TRUE(seam.shown()[1].text.startsWith(QStringLiteral("Se Traerán los Datos de ")));
  EXPECT_TRUE(seam.shown()[2].text.startsWith(QStringLiteral("Datos Traídos a ")))
      << seam.shown()[2].text.toStdString();
  EXPECT_TRUE(QFile::exists(destino_ + "/Datos/" + mes_ + ".dbf"));
  // A provider's name must have been brought, so it may no longer be 30 blanks.
  EXPECT_NE(state.CNOMBRE_PRESTADOR, std::string(30, ' '));
  QDir::setCurrent(old_cwd_);
}

// The command line brings the data into the user's data home, without a
// display, and prints both summaries.
TEST_F(TraerTest, CommandLineBringsIntoTheDataHome) {
  QProcess p;
  // The environment starts empty and gets only these variables. The data home is then under the
  // temporary root, and no display variable is passed.
  QProcessEnvironment env;
  env.insert("HOME", root_.path() + "/home");
  env.insert("XDG_DATA_HOME", root_.path() + "/home/datos");
  env.insert("XDG_RUNTIME_DIR", root_.path());
  env.insert("PATH", qEnvironmentVariable("PATH"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(root_.path());
  // The built program runs with --traer and prints both summaries on standard output.
  p.start(PRESTADORES_PATH, {"--traer", Origen("origen")});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(out.startsWith(QStringLiteral("Se Traerán los Datos de "))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("\nDatos Traídos a "))) << out.toStdString();
  const QString work = root_.path() + "/home/datos/prestadores/Rudizoravudezoreru/Prestadores";
  EXPECT_TRUE(QFile::exists(work + "/Datos/" + mes_ + ".dbf"));
  // The working folder must grant nothing to group or others; 0x0077 masks exactly those flags.
  EXPECT_EQ(QFileInfo(work).permissions() & 0x0077, 0);

  // A second source that holds nothing: refused, status 1, nothing changed.
  const QStringList antes = Todo(work);
  QDir().mkpath(root_.path() + "/vacia");
  // The same QProcess, with the same environment, is reused for the refused source.
  p.start(PRESTADORES_PATH, {"--traer", root_.path() + "/vacia"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError())
                  .contains(QStringLiteral("No Se Encontró Una Instalación")));
  EXPECT_EQ(Todo(work), antes);
}

}  // namespace
}  // namespace app
