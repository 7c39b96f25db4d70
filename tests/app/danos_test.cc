// Installations whose files are missing, copied in another letter case, cut
// short or of another structure: the screens say so in Spanish and no month
// loses a line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <map>
#include <string>

#include "app/bonos/bonos.h"
#include "app/envio/envio.h"
#include "app/facturacion/elimino.h"
#include "app/facturacion/facturacion.h"
#include "app/setup/mes_demo.h"
#include "app/setup/revisa.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "facturacion_fixture.h"
#include "storage/path.h"

namespace app {
namespace {

using Files = std::map<QString, QByteArray>;

class DanosTest : public FacturacionFixture {
 protected:
  void SetUp() override {
    FacturacionFixture::SetUp();
    std::string error;
    ASSERT_TRUE(MesDeDemo(state_, &error)) << error;  // FACOCT2009, 60 lines
  }
  QString Datos() const { return QString::fromStdString(Data("")); }
  // Every file of the data folder with its bytes.
  Files Snapshot() const {
    Files files;
    for (const QString& name : QDir(Datos()).entryList(QDir::Files)) {
      QFile f(Datos() + name);
      if (f.open(QIODevice::ReadOnly)) files[name] = f.readAll();
    }
    return files;
  }
  QByteArray Bytes(const QString& name) const { return Snapshot()[name]; }
  // Runs "&Nueva" from the register for October 2009; `answer` queues what
  // answers the box the creation step shows.
  void NuevaOctubre(const std::function<void()>& answer) {
    OnNext([this, answer](ScreenDriver& s) {
      OnNext([](ScreenDriver& g) {
        g.Type("10");
        g.Type("2009");
        if (g.dialog().active()) g.Key(Qt::Key_Escape);
      });
      answer();
      s.Click(muestra::kNueva);
      s.Click(muestra::kSalir);
    });
    FACTURACION(state_);
  }
  // The register's names, upper case, with their line counts.
  std::map<std::string, double> Registro() {
    std::map<std::string, double> names;
    storage::Engine e;
    EXPECT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    for (e.Current().DBGOTOP(); !e.Current().DBEOF(); e.Current().DBSKIP()) {
      std::string n = e.Current().GetText("NOMBRE");
      n.erase(n.find_last_not_of(' ') + 1);
      names[n] = e.Current().GetNumber("BONOS");
    }
    return names;
  }
  void RenombraEnRegistro(const std::string& nombre) {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", false));
    e.Current().FieldPut("NOMBRE", nombre);
  }
  void BorraRegistro() {
    ASSERT_TRUE(QFile::remove(Datos() + "Archivos.dbf"));
    ASSERT_TRUE(QFile::remove(Datos() + "Archivos.cdx"));
  }
};

// "&Nueva" on a month whose table is there never empties it: the register is
// searched in any letter case, and a table the register does not list is
// offered to it as it is.
TEST_F(DanosTest, NuevaNeverEmptiesAMonth) {
  const QByteArray month = Bytes("FACOCT2009.dbf");
  ASSERT_EQ(month.size(), 674 + 60 * 108 + 1);
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* answer;  // to the question, nullptr when a stop box is expected
    QString text;
    std::map<std::string, double> registro;
  } cases[] = {
      {"register entry in lower case",
       [this] { RenombraEnRegistro("facoct2009"); },
       nullptr,
       QStringLiteral("Nombre de Archivo YA Existe\r\nFACOCT2009"),
       {{"facoct2009", 60}}},
      {"register lost, table added",
       [this] {
         BorraRegistro();
         EnsureInstallation(state_);
       },
       "&Sí",
       QStringLiteral("Se Encontró el Archivo FACOCT2009 Con 60 Líneas. ¿Desea Incorporarlo al "
                      "Registro?"),
       {{"FACOCT2009", 60}}},
      {"register lost, table left out",
       [this] {
         BorraRegistro();
         EnsureInstallation(state_);
       },
       "&No",
       QStringLiteral("Se Encontró el Archivo FACOCT2009 Con 60 Líneas. ¿Desea Incorporarlo al "
                      "Registro?"),
       {}},
      {"table copied in upper case without its index",
       [this] {
         BorraRegistro();
         EnsureInstallation(state_);
         QFile::rename(Datos() + "FACOCT2009.dbf", Datos() + "FACOCT2009.DBF");
         QFile::remove(Datos() + "FACOCT2009.cdx");
       },
       "&Sí",
       QStringLiteral("Se Encontró el Archivo FACOCT2009 Con 60 Líneas. ¿Desea Incorporarlo al "
                      "Registro?"),
       {{"FACOCT2009", 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    QDir(Datos()).removeRecursively();
    SetUp();
    c.damage();
    seam_.Clear();
    NuevaOctubre([&] {
      if (c.answer != nullptr) {
        seam_.ClickOnNext(QString::fromUtf8(c.answer));
      } else {
        seam_.PressOnNext(Qt::Key_Return);
      }
    });
    ASSERT_EQ(seam_.shown().size(), 3u);  // the register, "Nueva", the box
    EXPECT_EQ(seam_.shown()[2].text, c.text);
    EXPECT_EQ(seam_.shown()[2].kind, c.answer ? ui::BoxKind::kYesNo : ui::BoxKind::kStop);
    const Files after = Snapshot();
    const QString dbf = after.count("FACOCT2009.dbf") ? "FACOCT2009.dbf" : "FACOCT2009.DBF";
    EXPECT_EQ(after.at(dbf), month);
    EXPECT_EQ(Registro(), c.registro);
    if (!c.registro.empty()) {
      // The month opens with its lines.
      storage::Engine e;
      ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACOCT2009", "F", true));
      e.Current().DBSETINDEX(state_.CCAMINO + "FACOCT2009");
      EXPECT_EQ(e.Current().ORDNAME(), "CLAVE");
      EXPECT_EQ(e.Current().RECCOUNT(), 60u);
    }
  }
}

// Start-up makes the installation's tables silently only for a new
// installation; otherwise what is missing is said, and the register is
// rebuilt from the month tables only when the user says so.
TEST_F(DanosTest, StartUpReportsMissingTablesAndRebuildsTheRegisterOnlyWhenAsked) {
  const QByteArray month = Bytes("FACOCT2009.dbf");
  BorraRegistro();
  // A submission file of the month: the rebuilt entry is marked sent.
  QDir().mkpath(QString::fromStdString(storage::ResolvePath(state_.CCAMINO_ENVIO)));
  QFile sent(QString::fromStdString(storage::ResolvePath(state_.CCAMINO_ENVIO)) +
             "/025001234FACOCT200900060.DBF");
  ASSERT_TRUE(sent.open(QIODevice::WriteOnly));
  sent.close();

  seam_.ClickOnNext(QStringLiteral("&No"));
  EXPECT_FALSE(RevisaInstalacion(state_));
  ASSERT_EQ(seam_.shown().size(), 1u);
  const QString question = seam_.shown()[0].text;
  EXPECT_TRUE(question.startsWith(QStringLiteral("No Se Encontró el Registro de Facturaciones")))
      << question.toStdString();
  EXPECT_TRUE(question.contains(QStringLiteral("FACOCT2009  Octubre 2009  60 Líneas  Enviado")))
      << question.toStdString();
  EXPECT_FALSE(QFile::exists(Datos() + "Archivos.dbf"));

  seam_.ClickOnNext(QStringLiteral("&Sí"));
  EXPECT_TRUE(RevisaInstalacion(state_));
  EXPECT_EQ(Registro(), (std::map<std::string, double>{{"FACOCT2009", 60}}));
  {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    EXPECT_EQ(std::get<bool>(e.Current().FieldGet("ENVIADO")), true);
  }
  EXPECT_EQ(Bytes("FACOCT2009.dbf"), month);

  // The provider table gone: said, and made anew only when the user says so.
  ASSERT_TRUE(QFile::remove(Datos() + "Personal.dbf"));
  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);  // No, the default
  EXPECT_FALSE(RevisaInstalacion(state_));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.startsWith(
      QStringLiteral("No Se Encontró el Archivo de Datos Personales")));
  EXPECT_FALSE(QFile::exists(Datos() + "Personal.dbf"));

  // A link to nothing under a table's name is said and left as it is.
  ASSERT_TRUE(QFile::link(Datos() + "nowhere.dbf", Datos() + "Personal.dbf"));
  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);
  EXPECT_FALSE(RevisaInstalacion(state_));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.contains(
      QStringLiteral("No Puede Usarse: Es Un Enlace a Un Archivo Que No Existe")))
      << seam_.shown()[0].text.toStdString();
  EXPECT_TRUE(QFileInfo(Datos() + "Personal.dbf").isSymLink());
}

// A table copied in beside the installation's own under another letter case
// stops the start-up, naming both: neither is taken silently.
TEST_F(DanosTest, TwoCasesOfOneNameStopTheStartUp) {
  ASSERT_TRUE(QFile::copy(Datos() + "Personal.dbf", Datos() + "PERSONAL.DBF"));
  const Files before = Snapshot();
  seam_.PressOnNext(Qt::Key_Return);
  EXPECT_FALSE(RevisaInstalacion(state_));
  ASSERT_EQ(seam_.shown().size(), 1u);
  const QString text = seam_.shown()[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "En la Carpeta de Datos Hay Archivos Con el Mismo Nombre en Mayúsculas y Minúsculas:\r\n"
      "PERSONAL.DBF  ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nPersonal.dbf  ") +
                            QString::number(before.at("Personal.dbf").size()) +
                            QStringLiteral(" Bytes  ")))
      << text.toStdString();
  EXPECT_EQ(Snapshot(), before);
}

// A month cut in the middle of a line keeps its count and its bytes: the
// voucher list refuses it, and the submission goes on only once the user
// accepts, knowingly, the lines it holds.
TEST_F(DanosTest, ACutMonthIsNeverTrimmedUnseen) {
  QByteArray bytes = Bytes("FACOCT2009.dbf");
  bytes.truncate(674 + 29 * 108 + 41);
  {
    QFile f(Datos() + "FACOCT2009.dbf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  const Files before = Snapshot();
  const QString damage = QStringLiteral(
      "El Archivo FACOCT2009 Está Dañado:\r\nSu Cabecera Indica 60 Registros, Pero Contiene "
      "Sólo 29 Completos.\r\n\r\n");
  std::vector<TableDesc> abase = TablasDelRegistro(state_);
  ASSERT_TRUE(DBUSE_(state_.engine, abase));
  state_.engine.DBSELECTAREA(kAliasArchivos);
  state_.engine.Current().DBGOTOP();

  seam_.PressOnNext(Qt::Key_Return);
  BONOS(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].text,
            damage + QStringLiteral("No Se Modificó. Restaure Una Copia del Archivo, o Acepte "
                                    "Los Registros Que Contiene Desde \"Genera Archivo\"."));
  EXPECT_EQ(Snapshot(), before);

  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);  // No, the default
  ENVIO(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kNoYes);
  EXPECT_EQ(seam_.shown()[0].text,
            damage + QStringLiteral("¿Acepta Los 29 Registros Que Contiene y Desea Continuar?\r\n"
                                    "(Si No, Restaure Una Copia del Archivo)"));
  EXPECT_EQ(Snapshot(), before);

  // Accepted: the register's count (60) is questioned next; No there leaves
  // the month unsent, counting the 29 lines it holds.
  seam_.Clear();
  seam_.ClickOnNext(QStringLiteral("&Sí"));
  seam_.PressOnNext(Qt::Key_Return);
  ENVIO(state_);
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].text,
            QStringLiteral("El Registro Indica 60 Líneas Para Facturación Mensual Octubre 2009, "
                           "Pero el Archivo Contiene 29.\r\n\r\n¿Desea Generar el Archivo Con 29 "
                           "Líneas?"));
  storage::Engine e;
  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACOCT2009", "F", true, true));
  EXPECT_EQ(e.Current().stated_count(), 29u);
  EXPECT_EQ(e.Current().missing_records(), 0u);
}

// Two register entries for one month: said when the register opens; once
// the month is sent through one, the other opens no way to change it; and
// deleting one keeps the table the other names.
TEST_F(DanosTest, TwoEntriesForOneMonth) {
  {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    storage::WorkArea& a = e.Current();
    a.DBGOTOP();
    ASSERT_TRUE(a.RLOCK());
    a.FieldPut("ENVIADO", true);
    a.DBUNLOCK();
    a.DBAPPEND();
    a.FieldPut("NOMBRE", std::string("FACOCT2009"));
    a.FieldPut("ANO", 2009.0);
    a.FieldPut("MES", 10.0);
    a.DBUNLOCK();
  }
  const QByteArray month = Bytes("FACOCT2009.dbf");
  seam_.PressOnNext(Qt::Key_Return);
  OnNext([](ScreenDriver& s) { s.Click(muestra::kSalir); });
  FACTURACION(state_);
  ASSERT_GE(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.startsWith(
      QStringLiteral("El Registro Tiene Más de Una Entrada Para:\r\nFACOCT2009")))
      << seam_.shown()[0].text.toStdString();

  std::vector<TableDesc> abase = TablasDelRegistro(state_);
  ASSERT_TRUE(DBUSE_(state_.engine, abase));
  storage::WorkArea& archivos = state_.engine.Area(kAliasArchivos);
  archivos.ORDSETFOCUS(0);
  archivos.DBGOTO(2);  // the entry that is not marked sent
  // The voucher list on the second entry: "&Añadir" does nothing.
  seam_.Clear();
  OnNext([](ScreenDriver& s) {
    s.Click(muestrabusca::kAnadir);
    s.Click(muestrabusca::kSalir);
  });
  BONOS(state_);
  EXPECT_EQ(seam_.shown().size(), 1u);  // the list alone: no entry form
  // Deleting the second entry keeps the table.
  seam_.Clear();
  seam_.ClickOnNext(QStringLiteral("&Sí"));
  seam_.ClickOnNext(QStringLiteral("&Sí"));
  seam_.PressOnNext(Qt::Key_Return);
  ELIMINO_FACTURACION(state_);
  ASSERT_EQ(seam_.shown().size(), 3u);
  EXPECT_EQ(seam_.shown()[2].text,
            QStringLiteral("El Registro Tenía Otra Entrada Para FACOCT2009: Se Eliminó Esta "
                           "Entrada y el Archivo Se Conserva."));
  EXPECT_EQ(Bytes("FACOCT2009.dbf"), month);
  EXPECT_TRUE(QFile::exists(Datos() + "FACOCT2009.cdx"));
}

// Tables of the wrong structure and indexes that lack a tag are refused by
// name, in Spanish, before any screen reads them.
TEST_F(DanosTest, ForeignTablesAndIndexesWithoutTheirTagsAreRefusedByName) {
  // The month's index with its tag renamed.
  QByteArray cdx = Bytes("FACOCT2009.cdx");
  const int at = cdx.indexOf("CLAVE");
  ASSERT_GE(at, 0);
  cdx.replace(at, 5, "OTRAS");
  {
    QFile f(Datos() + "FACOCT2009.cdx");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cdx);
  }
  seam_.PressOnNext(Qt::Key_Return);
  std::vector<TableDesc> month = {
      {state_.CCAMINO + "FACOCT2009", kAliasFactu, true, state_.CCAMINO + "FACOCT2009"}};
  EXPECT_FALSE(DBUSE_(state_.engine, month));
  state_.engine.DBCLOSEALL();
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.startsWith(
      QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\nFACTU")));

  // A table of another structure in place of Personal.
  ASSERT_TRUE(QFile::remove(Datos() + "Personal.dbf"));
  {
    storage::Engine e;
    e.DBCREATE(state_.CCAMINO + "Personal", {{"CODIGO", 'N', 3, 0}, {"OTRO", 'C', 5, 0}});
  }
  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);
  std::vector<TableDesc> personal = {{state_.CCAMINO + "Personal", kAliasPersonal, false, ""}};
  EXPECT_FALSE(DBUSE_(state_.engine, personal));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam_.shown()[0].text,
            QStringLiteral("No Pudo Abrirse PERSONAL\r\nNo Tiene la Estructura Esperada: el "
                           "Campo MATRICULA Falta o Es de Otro Tipo"));
  EXPECT_TRUE(state_.engine.Areas().empty());

  // A register that names a month whose table is gone.
  ASSERT_TRUE(QFile::remove(Datos() + "FACOCT2009.dbf"));
  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);
  month = {{state_.CCAMINO + "FACOCT2009", kAliasFactu, true, state_.CCAMINO + "FACOCT2009"}};
  EXPECT_FALSE(DBUSE_(state_.engine, month));
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("No Pudo Abrirse FACOCT2009\r\nNo Existe"));
}

// Foreseeable damage to a table a screen opens gets a stop box in Spanish
// that names the table and what is wrong with it; the file stays as it was.
TEST_F(DanosTest, DamagedTablesAreNamedWithTheirFault) {
  const QString path = Datos() + "Personal.dbf";
  const QByteArray good = Bytes("Personal.dbf");
  auto write = [&](const QByteArray& bytes) {
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  QByteArray past_end = good, no_width = good;
  past_end[8] = char(0x88);
  past_end[9] = char(0x13);  // a header of 5000 bytes
  no_width[32 + 16] = 0;     // CODIGO 0 characters wide
  struct Case {
    const char* what;
    std::function<void()> damage;
    QString reason;
  } cases[] = {
      {"empty file", [&] { write({}); }, QStringLiteral("Está Dañado")},
      {"header cut", [&] { write(good.left(40)); }, QStringLiteral("Está Dañado")},
      {"header past the end", [&] { write(past_end); }, QStringLiteral("Está Dañado")},
      {"field of width 0", [&] { write(no_width); }, QStringLiteral("Está Dañado")},
      {"a folder",
       [&] {
         QFile::remove(path);
         QDir().mkdir(path);
       },
       QStringLiteral("Es Una Carpeta, No Un Archivo")},
      {"a pipe",
       [&] {
         QFile::remove(path);
         ASSERT_EQ(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
       },
       QStringLiteral("No Es Un Archivo Común")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir().rmdir(path);
    c.damage();
    const Files before = Snapshot();
    seam_.Clear();
    seam_.PressOnNext(Qt::Key_Return);
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    EXPECT_FALSE(DBUSE_(state_.engine, abase));
    EXPECT_TRUE(state_.engine.Areas().empty());
    ASSERT_EQ(seam_.shown().size(), 1u);
    EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("No Pudo Abrirse PERSONAL\r\n") + c.reason);
    EXPECT_EQ(Snapshot(), before);
  }
}

}  // namespace
}  // namespace app
