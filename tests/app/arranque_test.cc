#include "app/shell/arranque.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "app/setup/install.h"
#include "app_test_util.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

TEST(LeeLineaTest, ReadsWhatTheCommandLineAsks) {
  struct Case {
    std::vector<std::string> args;
    Pedido pedido;
    std::string carpeta;
  } cases[] = {
      {{}, Pedido::kPrograma, ""},
      {{"--help"}, Pedido::kAyuda, ""},
      {{"--instalacion", "/x", "--help"}, Pedido::kAyuda, ""},
      {{"--version"}, Pedido::kVersion, ""},
      {{"--instalacion", "copia"}, Pedido::kPrograma, "copia"},
      {{"--instalacion=/srv/p"}, Pedido::kPrograma, "/srv/p"},
      {{"--setup-demo", "build/demo"}, Pedido::kDemo, "build/demo"},
      {{"--instalacion"}, Pedido::kUsoErroneo, ""},
      {{"--instalacion="}, Pedido::kUsoErroneo, ""},
      {{"--setup-demo"}, Pedido::kUsoErroneo, ""},
      {{"--otra"}, Pedido::kUsoErroneo, ""},
      {{"carpeta"}, Pedido::kUsoErroneo, ""},
      {{"--instalacion", "/x", "--copia", "/c"}, Pedido::kCopia, "/x"},
      {{"--restaurar", "c.tar.gz"}, Pedido::kRestaurar, ""},
      {{"--restaurar"}, Pedido::kUsoErroneo, ""},
      {{"--copia", "a", "--restaurar", "b"}, Pedido::kUsoErroneo, ""},
      {{"--instalacion", "c", "--importar", "10/2009", "a.csv", "--forzar"},
       Pedido::kImportar,
       "c"},
      {{"--importar", "10/2009"}, Pedido::kUsoErroneo, ""},
      {{"--forzar"}, Pedido::kUsoErroneo, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    const Linea linea = LeeLinea(c.args);
    EXPECT_EQ(linea.pedido, c.pedido) << shown;
    EXPECT_EQ(linea.carpeta, c.carpeta) << shown;
    EXPECT_EQ(linea.error.empty(), c.pedido != Pedido::kUsoErroneo) << shown;
  }
  const Linea importar = LeeLinea({"--importar", "10/2009", "a.csv", "--forzar"});
  EXPECT_EQ(importar.mes, "10/2009");
  EXPECT_EQ(importar.archivo, "a.csv");
  EXPECT_TRUE(importar.forzar);
  EXPECT_NE(TextoDeUso().find("--importar MES ARCHIVO.csv"), std::string::npos);
  EXPECT_NE(TextoDeUso().find("--instalacion CARPETA"), std::string::npos);
  EXPECT_NE(TextoDeUso().find("PRESTADORES_INSTALACION"), std::string::npos);
}

// Every file and folder under `dir`.
QStringList Everything(const QString& dir) {
  QStringList all;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) all << it.next().mid(dir.size());
  all.sort();
  return all;
}

TEST(EligeCarpetaTest, OptionThenCurrentInstallationThenEnvironmentThenDataHome) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::string r = root.path().toStdString();
  for (const char* folder : {"a/Rudizoravudezoreru/Prestadores", "b/Rudizoravudezoreru/Prestadores",
                             "o/Rudizoravudezoreru/Prestadores", "m/RUDIZORAVUDEZORERU/prestadores",
                             "u/copia/Rudizoravudezoreru/Prestadores", "m/Prestadores"}) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(r + "/" + folder)));
  }
  const std::string inst = r + "/a/Rudizoravudezoreru/Prestadores";
  const std::string home = r + "/u";
  const std::string propia = home + "/.local/share/prestadores/Rudizoravudezoreru/Prestadores";
  struct Case {
    const char* what;
    std::string opcion;
    Entorno entorno;
    Origen origen;
    std::string carpeta;
  } cases[] = {
      {"default", "", {.actual = home, .home = home}, Origen::kPropia, propia},
      {"XDG_DATA_HOME",
       "",
       {.actual = home, .xdg_data_home = "/d/x", .home = home},
       Origen::kPropia,
       "/d/x/prestadores/Rudizoravudezoreru/Prestadores"},
      {"relative XDG_DATA_HOME is ignored",
       "",
       {.actual = home, .xdg_data_home = "x", .home = home},
       Origen::kPropia,
       propia},
      {"current installation",
       "",
       {.actual = inst, .instalacion = "/e", .home = home},
       Origen::kActual,
       inst},
      {"current installation in other case",
       "",
       {.actual = r + "/m/RUDIZORAVUDEZORERU/prestadores", .home = home},
       Origen::kActual,
       r + "/m/RUDIZORAVUDEZORERU/prestadores"},
      {"a folder named Prestadores elsewhere is no installation",
       "",
       {.actual = r + "/m/Prestadores", .home = home},
       Origen::kPropia,
       propia},
      {"option over current installation",
       r + "/b",
       {.actual = inst, .home = home},
       Origen::kOpcion,
       r + "/b/Rudizoravudezoreru/Prestadores"},
      {"option naming the Prestadores folder",
       "../b/Rudizoravudezoreru/Prestadores/",
       {.actual = r + "/a", .home = home},
       Origen::kOpcion,
       r + "/b/Rudizoravudezoreru/Prestadores"},
      {"option holding an installation in other case",
       r + "/m",
       {.actual = "/", .home = home},
       Origen::kOpcion,
       r + "/m/RUDIZORAVUDEZORERU/prestadores"},
      {"environment",
       "",
       {.actual = home, .instalacion = "copia", .home = home},
       Origen::kEntorno,
       home + "/copia/Rudizoravudezoreru/Prestadores"},
      {"option over environment",
       r + "/o",
       {.actual = home, .instalacion = "/e"},
       Origen::kOpcion,
       r + "/o/Rudizoravudezoreru/Prestadores"},
  };
  for (const Case& c : cases) {
    const Destino d = EligeCarpeta(Linea{.carpeta = c.opcion}, c.entorno);
    EXPECT_EQ(d.origen, c.origen) << c.what;
    EXPECT_EQ(d.carpeta, c.carpeta) << c.what;
    EXPECT_TRUE(d.buscado.empty()) << c.what;
  }
}

TEST(EligeCarpetaTest, DataHomeCopiedInAnotherCaseIsUsedNotDuplicated) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString copia = root.path() + "/prestadores/RUDIZORAVUDEZORERU/PRESTADORES";
  ASSERT_TRUE(QDir().mkpath(copia + "/DATOS"));
  ASSERT_TRUE(QDir().mkpath(copia + "/ENVIADOS"));
  const Destino d = EligeCarpeta(
      {}, Entorno{.actual = "/", .xdg_data_home = root.path().toStdString(), .home = "/"});
  EXPECT_EQ(d.carpeta, copia.toStdString());
  const QString old_cwd = QDir::currentPath();
  const mode_t old_umask = ::umask(022);
  ASSERT_TRUE(EntraEnCarpeta(d));
  QDir::setCurrent(old_cwd);
  ::umask(old_umask);
  EXPECT_EQ(QDir(root.path() + "/prestadores").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{"RUDIZORAVUDEZORERU"});
  EXPECT_EQ(QDir(copia).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList{"DATOS", "ENVIADOS"}));
}

TEST(EligeCarpetaTest, NamedFolderWithoutInstallationIsRefusedSayingWhereItLooked) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::string r = root.path().toStdString();
  // A Prestadores folder copied without its parent, an empty folder, a
  // folder that is not there.
  ASSERT_TRUE(QDir().mkpath(root.path() + "/suelta/Prestadores/Datos"));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/vacia"));
  for (const std::string& dir : {r + "/suelta/Prestadores", r + "/vacia", r + "/no",
                                 r + "/no/Rudizoravudezoreru/Prestadores"}) {
    for (const bool por_entorno : {false, true}) {
      const Destino d =
          por_entorno ? EligeCarpeta({}, Entorno{.actual = "/", .instalacion = dir, .home = r})
                      : EligeCarpeta(Linea{.carpeta = dir}, Entorno{.actual = "/", .home = r});
      ASSERT_FALSE(d.buscado.empty()) << dir;
      EXPECT_EQ(d.buscado[0], dir) << dir;
      ui::DialogSeam seam;
      seam.PressOnNext(Qt::Key_Return);
      const QString old_cwd = QDir::currentPath();
      EXPECT_FALSE(EntraEnCarpeta(d)) << dir;
      EXPECT_EQ(QDir::currentPath(), old_cwd);
      ASSERT_EQ(seam.shown().size(), 1u);
      EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
      EXPECT_TRUE(seam.shown()[0].text.startsWith(
          QStringLiteral("No Se Encontró Una Instalación de Prestadores. Se Buscó En:\r\n") +
          QString::fromStdString(dir) + QStringLiteral("\r\n")))
          << seam.shown()[0].text.toStdString();
    }
  }
  EXPECT_EQ(Everything(root.path()),
            (QStringList{"/suelta", "/suelta/Prestadores", "/suelta/Prestadores/Datos", "/vacia"}));
}

// The process-wide state the start-up changes: the current folder and the
// umask.
class EntraEnCarpetaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    old_cwd_ = QDir::currentPath();
    old_umask_ = ::umask(022);
  }
  void TearDown() override {
    QDir::setCurrent(old_cwd_);
    ::umask(old_umask_);
  }
  std::string Path(const QString& rel) const { return (root_.path() + "/" + rel).toStdString(); }
  static int Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  Destino Propia() const {
    return EligeCarpeta(
        {}, Entorno{.actual = Path("home"), .xdg_data_home = Path("datos"), .home = Path("home")});
  }

  QTemporaryDir root_;
  QString old_cwd_;
  mode_t old_umask_ = 022;
};

TEST_F(EntraEnCarpetaTest, DataHomeIsMadePrivateWhateverTheUmask) {
  // A folder left open by an earlier run is closed too.
  ASSERT_TRUE(QDir().mkpath(root_.path() + "/datos/prestadores"));
  ::chmod(Path("datos/prestadores").c_str(), 0755);
  const Destino d = Propia();
  ASSERT_TRUE(EntraEnCarpeta(d));
  EXPECT_EQ(QDir::currentPath().toStdString(), d.carpeta);
  for (const char* folder : {"datos/prestadores", "datos/prestadores/Rudizoravudezoreru",
                             "datos/prestadores/Rudizoravudezoreru/Prestadores",
                             "datos/prestadores/Rudizoravudezoreru/Prestadores/Datos",
                             "datos/prestadores/Rudizoravudezoreru/Prestadores/Enviados"}) {
    EXPECT_EQ(Mode(Path(folder)), 0700) << folder;
  }
  // The tables the first start makes, and any file of the run, are the
  // user's alone.
  AppState state;
  EnsureInstallation(state);
  std::ofstream("Error.log") << "x";
  for (const char* file :
       {"Datos/Personal.dbf", "Datos/Archivos.dbf", "Datos/Archivos.cdx", "Error.log"}) {
    EXPECT_EQ(Mode(d.carpeta + "/" + file), 0600) << file;
  }
}

TEST_F(EntraEnCarpetaTest, ChosenInstallationKeepsItsPermissions) {
  const QString work = root_.path() + "/copia/Rudizoravudezoreru/Prestadores";
  ASSERT_TRUE(QDir().mkpath(work + "/Datos"));
  ::chmod(work.toLocal8Bit().constData(), 0755);
  const Destino d = EligeCarpeta(Linea{.carpeta = Path("copia")}, Entorno{.actual = "/"});
  ASSERT_EQ(d.carpeta, work.toStdString());
  ASSERT_TRUE(EntraEnCarpeta(d));
  EXPECT_EQ(QDir::currentPath(), work);
  EXPECT_EQ(Mode(work.toStdString()), 0755);
  std::ofstream("Error.log") << "x";
  EXPECT_EQ(Mode(work.toStdString() + "/Error.log"), 0644);  // the umask it had
}

TEST_F(EntraEnCarpetaTest, UnusableDataHomeStopsWithOneBoxSayingWhy) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string folder;  // under datos/prestadores/Rudizoravudezoreru/Prestadores
    QString motivo;
    bool needs_non_root;
  } cases[] = {
      {"a file where the data home goes",
       [this] { std::ofstream(Path("datos/prestadores")) << "x"; }, "",
       QStringLiteral("Hay un archivo donde debería haber una carpeta"), false},
      {"a file named Datos",
       [this] {
         QDir().mkpath(root_.path() + "/datos/prestadores/Rudizoravudezoreru/Prestadores");
         std::ofstream(Path("datos/prestadores/Rudizoravudezoreru/Prestadores/Datos")) << "x";
       },
       "/Datos", QStringLiteral("Hay un archivo donde debería haber una carpeta"), false},
      {"no permission on the data folder",
       [this] {
         QDir().mkpath(root_.path() + "/datos");
         ::chmod(Path("datos").c_str(), 0500);
       },
       "", QStringLiteral("Permiso denegado"), true},
  };
  for (const Case& c : cases) {
    if (c.needs_non_root && ::geteuid() == 0) continue;  // root may write anywhere
    QDir(root_.path() + "/datos").removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root_.path() + "/datos"));
    c.prepare();
    const Destino d = Propia();
    ui::DialogSeam seam;
    seam.PressOnNext(Qt::Key_Return);
    EXPECT_FALSE(EntraEnCarpeta(d)) << c.what;
    ASSERT_EQ(seam.shown().size(), 1u) << c.what;
    EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop) << c.what;
    EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!")) << c.what;
    EXPECT_EQ(seam.shown()[0].text,
              QStringLiteral("No Se Puede Usar la Carpeta de Datos\r\n") +
                  QString::fromStdString(d.carpeta + c.folder) + QStringLiteral("\r\n\r\n") +
                  c.motivo + QStringLiteral("\r\n\r\nCorríjalo y Vuelva a Iniciar el Aplicativo."))
        << c.what;
    EXPECT_EQ(QDir::currentPath(), old_cwd_) << c.what;
    ::chmod(Path("datos").c_str(), 0700);
  }
}

class ProgramaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkpath("home"));
    ASSERT_TRUE(QDir(root_.path()).mkpath("run"));
    env_.insert("HOME", root_.path() + "/home");
    env_.insert("XDG_DATA_HOME", root_.path() + "/home/datos");
    env_.insert("XDG_RUNTIME_DIR", root_.path() + "/run");
    env_.insert("PATH", qEnvironmentVariable("PATH"));
    env_.insert("LANG", "es_AR.UTF-8");
  }
  QProcess* Start(const QStringList& args) {
    program_.setProcessEnvironment(env_);
    program_.setWorkingDirectory(root_.path() + "/home");
    program_.start(PRESTADORES_PATH, args);
    EXPECT_TRUE(program_.waitForStarted());
    return &program_;
  }

  QTemporaryDir root_;
  QProcessEnvironment env_;  // no display: a window would fail
  QProcess program_;
};

TEST_F(ProgramaTest, HelpVersionAndBadOptionsPrintAndTouchNothing) {
  struct Case {
    QStringList args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {{{"--help"}, 0, "--instalacion CARPETA", ""},
               {{"--version"}, 0, "prestadores ", ""},
               {{"--otra"}, 2, "", "Uso: prestadores"},
               {{"--instalacion"}, 2, "", "Uso: prestadores"}};
  for (const Case& c : cases) {
    QProcess* p = Start(c.args);
    ASSERT_TRUE(p->waitForFinished(10000)) << c.args[0].toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), c.status) << c.args[0].toStdString();
    EXPECT_TRUE(QString::fromUtf8(p->readAllStandardOutput()).contains(QString::fromUtf8(c.out)));
    EXPECT_TRUE(QString::fromUtf8(p->readAllStandardError()).contains(QString::fromUtf8(c.err)));
    EXPECT_EQ(Everything(root_.path()), (QStringList{"/home", "/run"})) << c.args[0].toStdString();
  }
}

TEST_F(ProgramaTest, StartedFromHomeItWorksInTheDataHomeAlone) {
  env_.insert("QT_QPA_PLATFORM", "offscreen");
  Start({});
  const QString work = root_.path() + "/home/datos/prestadores/Rudizoravudezoreru/Prestadores";
  bool ready = false;
  for (int i = 0; i < 200 && !ready; ++i) {
    QTest::qWait(50);
    ready = QFile::exists(work + "/Datos/Archivos.cdx");
  }
  QTest::qWait(300);
  program_.kill();
  program_.waitForFinished();
  ASSERT_TRUE(ready);
  QStringList made = Everything(root_.path());
  made.removeIf([](const QString& f) { return f.startsWith("/run/"); });  // the lock
  const QString base = "/home/datos/prestadores/Rudizoravudezoreru/Prestadores";
  EXPECT_EQ(made, (QStringList{"/home", "/home/datos", "/home/datos/prestadores",
                               "/home/datos/prestadores/Rudizoravudezoreru", base, base + "/Datos",
                               base + "/Datos/Archivos.cdx", base + "/Datos/Archivos.dbf",
                               base + "/Datos/Personal.dbf", base + "/Enviados", "/run"}));
}

}  // namespace
}  // namespace app
