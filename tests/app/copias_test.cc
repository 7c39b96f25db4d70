// The copy screens through real widgets, the automatic copy before a month
// is deleted, and the copy commands run as a scheduled job would, without a
// display.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/copias/pantallas.h"
#include "facturacion_fixture.h"

namespace app {
namespace {

// Every file under `dir` with its bytes.
std::map<QString, QByteArray> Archivos(const QString& dir) {
  // Keys are paths relative to `dir`, so two trees under different roots compare equal when their
  // files and bytes match. Hidden files and subfolders are included.
  std::map<QString, QByteArray> all;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    all[path.mid(dir.size())] = f.readAll();
  }
  return all;
}

QStringList Copias(const QString& dir) {
  // Lists only the archives directly in `dir`, sorted by name.
  return QDir(dir).entryList({QStringLiteral("*.tar.gz")}, QDir::Files, QDir::Name);
}

class CopiasPantallaTest : public FacturacionFixture {
 protected:
  // Answers the next file dialog with `path`, pressing its `boton`.
  void Elige(const QString& path, const QString& boton) {
    // The action runs on the next modal dialog. It fails the test if that dialog is not a file
    // dialog, or if it has no button whose text is exactly `boton`, mnemonic included.
    seam_.ActOnNext([path, boton](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      ASSERT_NE(fd, nullptr);
      fd->selectFile(path);
      QPushButton* aceptar = nullptr;
      for (auto* b : fd->findChildren<QPushButton*>()) {
        if (b->text() == boton) aceptar = b;
      }
      ASSERT_NE(aceptar, nullptr);
      QTest::mouseClick(aceptar, Qt::LeftButton);
    });
  }
  QString Datos() const { return work_ + QStringLiteral("/Datos"); }
};

TEST_F(CopiasPantallaTest, ACopyFromTheMenuRestoresTheSameTables) {
  const QString carpeta = root_.path() + QStringLiteral("/pendrive");
  ASSERT_TRUE(QDir().mkpath(carpeta));
  // This is taken before the copy, so the restored tree can be compared byte for byte.
  const auto antes = Archivos(Datos());
  Elige(carpeta, QStringLiteral("&Elegir"));
  // Return closes the box that reports the written copy.
  seam_.PressOnNext(Qt::Key_Return);
  COPIASEGURIDAD(state_);
  const QStringList hechas = Copias(carpeta);
  ASSERT_EQ(hechas.size(), 1);
  EXPECT_TRUE(hechas[0].startsWith(QStringLiteral("Prestadores "))) << hechas[0].toStdString();
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_TRUE(seam_.shown()[1].text.startsWith(
      QStringLiteral("Copia de Seguridad Escrita y Verificada en\r\n") + carpeta + "/"));

  // The data goes; the copy brings it back, after saying what it holds.
  for (const auto& [nombre, bytes] : antes) ASSERT_TRUE(QFile::remove(Datos() + nombre));
  QFile(Datos() + QStringLiteral("/Personal.dbf")).open(QIODevice::WriteOnly);  // a stand-in
  // Clear forgets the boxes recorded so far, so the restore's boxes are counted from zero.
  seam_.Clear();
  Elige(carpeta + "/" + hechas[0], QStringLiteral("&Abrir"));
  // Together with the file dialog, these answers make up the three dialogs shown: the replacement
  // question is second and the result is third.
  seam_.ClickOnNext(QStringLiteral("&Sí"));
  seam_.PressOnNext(Qt::Key_Return);
  RESTAURACOPIA(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  ASSERT_EQ(seam_.shown().size(), 3u);
  EXPECT_TRUE(seam_.shown()[1].text.contains(
      QStringLiteral("¿Desea Reemplazar los Datos Actuales Por los de Esta Copia?")));
  EXPECT_TRUE(seam_.shown()[2].text.startsWith(QStringLiteral("La Copia Fue Restaurada")))
      << seam_.shown()[2].text.toStdString();
  EXPECT_EQ(Archivos(Datos()), antes);
  EXPECT_EQ(Copias(work_ + QStringLiteral("/Copias")).size(), 1);  // the data it replaced
}

TEST_F(CopiasPantallaTest, AnAutomaticCopyIsKeptOrTheUserDecides) {
  const std::string antes = "Antes de Eliminar";
  // The reason text is appended to the archive name after a space, as the suffix check below
  // shows.
  ASSERT_TRUE(CopiaAntesDe(state_, antes + " FACENE2009"));
  const QStringList hechas = Copias(work_ + QStringLiteral("/Copias"));
  ASSERT_EQ(hechas.size(), 1);
  EXPECT_TRUE(hechas[0].endsWith(QStringLiteral(" Antes de Eliminar FACENE2009.tar.gz")));

  // Without a place for it, the user decides; the default keeps the data.
  QDir(work_ + QStringLiteral("/Copias")).removeRecursively();
  // A plain file now sits where the Copias folder was, so the copy fails and the user is asked
  // whether to continue.
  QFile(work_ + QStringLiteral("/Copias")).open(QIODevice::WriteOnly);
  seam_.PressOnNext(Qt::Key_Return);
  // Return takes the default answer, under which CopiaAntesDe returns false.
  EXPECT_FALSE(CopiaAntesDe(state_, antes));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.contains(QStringLiteral("¿Desea Continuar Sin Copia?")));
}

// Like every command-line job: no display, the result printed, 0 or 1.
TEST(CopiasLineaTest, CopyAndRestoreRunWithoutADisplay) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // The relative path below the installation root is what the restore must recreate under the
  // destination.
  const QString origen = root.path() + QStringLiteral("/origen/Rudizoravudezoreru/Prestadores");
  ASSERT_TRUE(QDir().mkpath(origen + QStringLiteral("/Datos")));
  ASSERT_TRUE(QDir().mkpath(origen + QStringLiteral("/Enviados")));
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/run")));
  for (const char* nombre : {"/Datos/Personal.dbf", "/Datos/FACENE2009.DBF", "/Enviados/e.dbf"}) {
    QFile f(origen + QString::fromLatin1(nombre));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each file holds its own name after the padding, so every file's contents differ and a
    // swapped file would be caught.
    f.write(QByteArray(40, 'x') + nombre);
  }
  // The fresh environment holds only HOME, XDG_RUNTIME_DIR and PATH. It leaves out any display
  // variable, so the binary runs as a job would.
  QProcessEnvironment env;
  env.insert("HOME", root.path());
  env.insert("XDG_RUNTIME_DIR", root.path() + "/run");
  env.insert("PATH", qEnvironmentVariable("PATH"));
  // Runs the built program with `args` and waits up to 20 seconds. It then checks the exit code,
  // and checks that stdout plus stderr contains `dice`.
  auto corre = [&](const QStringList& args, int estado, const QString& dice) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(PRESTADORES_PATH, args);
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString salida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), estado) << salida.toStdString();
    EXPECT_TRUE(salida.contains(dice)) << salida.toStdString();
  };
  const QString archivo = root.path() + QStringLiteral("/copia.tar.gz");
  corre({"--instalacion", origen, "--copia", archivo}, 0,
        QStringLiteral("Copia de Seguridad Escrita y Verificada en\n") + archivo);
  const QString destino = root.path() + QStringLiteral("/destino");
  // Restoring into a folder that does not exist yet must recreate the Datos folder with the same
  // bytes.
  corre({"--instalacion", destino, "--restaurar", archivo}, 0,
        QStringLiteral("Copia Restaurada en"));
  EXPECT_EQ(Archivos(destino + QStringLiteral("/Rudizoravudezoreru/Prestadores/Datos")),
            Archivos(origen + QStringLiteral("/Datos")));
  // A missing archive and an installation with no data both end with exit code 1 and a message
  // saying why.
  corre({"--instalacion", destino, "--restaurar", root.path() + "/no.tar.gz"}, 1,
        QStringLiteral("No existe"));
  corre({"--instalacion", root.path() + "/vacia", "--copia", archivo}, 1,
        QStringLiteral("No Hay Datos Para Copiar"));
}

}  // namespace
}  // namespace app
