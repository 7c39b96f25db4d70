/*
 * Tests generating the submission file for a billing month. A run passes through the pre-check of
 * altered lines, a question with the count of live lines, a pack of the month, the write into the
 * outgoing folder and the marking of the month as sent. Mes builds March 2009 with chosen lines
 * and their integrity codes, and Genera drives the register screen through FACTURACION with queued
 * answers. Cajas, Enviado and RegistrosDelMes then read what the run left. The file is compared
 * byte by byte with the month's own DBF and read back by an outside reader. EnvioFallaTest breaks
 * the run at chosen points and checks that an earlier file of the same name and the register entry
 * stay as they were.
 */
#include "app/envio/envio.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/copias/archivo_copia.h"
#include "app/envio/archivo_envio.h"
#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "facturacion_fixture.h"
#include "sin_privilegio.h"
#include "storage/path.h"
#include "storage/write_seam.h"

namespace app {
namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Little-endian 32-bit read from `at`; the top byte is cast first, since shifting a promoted int
// by 24 could leave the int range. For bytes 56, 0, 0, 0 it gives 56.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class EnvioTest : public FacturacionFixture {
 protected:
  // One line of the month by locality and voucher, alive with an amount of 150 unless stated.
  struct Linea {
    double codloc, nrobono;
    bool borrada = false;
    double importe = 150;
  };
  // The procedure 4-420101 and the diagnosis "A01" the months' lines carry,
  // added to the demo catalogues so that the pre-check finds nothing in
  // them but what a test puts there.
  void CataloguesHoldTheLines() {
    // Each catalogue gets one record through its own index; the areas close when `e` goes out of
    // scope.
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Nomencla", "N", false));
    e.Current().DBSETINDEX(state_.CCAMINO + "Nomencla");
    e.Current().DBAPPEND();
    e.Current().FieldPut("DIGITO", 4.0);
    e.Current().FieldPut("CODIGO", 420101.0);
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Diagnos", "D", false));
    e.Current().DBSETINDEX(state_.CCAMINO + "Diagnos");
    e.Current().DBAPPEND();
    e.Current().FieldPut("CLAVE", std::string("A01"));
  }
  // March 2009 with `lineas`, stored in the given order with their codes.
  void Mes(const std::vector<Linea>& lineas) {
    CataloguesHoldTheLines();
    // The month is created with today fixed on 2 April 2009, then today moves to 20 November 2009,
    // the date the header and the sent date later carry.
    storage::FixToday(storage::Date{2009, 4, 2});
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 3, 2009);
    state_.engine.DBCLOSEALL();
    storage::FixToday(storage::Date{2009, 11, 20});
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", Mensual(), "F", true));
    storage::WorkArea& f = e.Current();
    f.DBSETINDEX(Mensual());
    for (const Linea& l : lineas) {
      f.DBAPPEND();
      f.FieldPut("CODLOC", l.codloc);
      f.FieldPut("NROBONO", l.nrobono);
      f.FieldPut("BARRA", 1.0);
      f.FieldPut("FECHA", storage::Date{2009, 3, 5});
      f.FieldPut("HORA", 930.0);
      f.FieldPut("CANT", 1.0);
      f.FieldPut("DIGITO", 4.0);
      f.FieldPut("CODIGO", 420101.0);
      f.FieldPut("IMPORTE", l.importe);
      f.FieldPut("PORCENTAJE", 12.5);
      f.FieldPut("DIAG1", std::string("A01"));
      f.FieldPut("CODPRE", 25.0);
      f.FieldPut("MATPRE", 1234.0);
      // The code is computed from voucher, time 930, amount and code 420101; changing any of these
      // afterwards without a new code makes the line altered for the pre-check.
      f.FieldPut("CRC", CodigoIntegridad(l.nrobono, 930, l.importe, 420101));
      if (l.borrada) f.DBDELETE();
      // Each appended line is released before the next one is added.
      f.DBUNLOCK();
    }
    // The register counts the live lines, as closing the voucher list leaves it.
    double vivas = 0;
    // For {3,500} and a deleted {2,99} this gives 1, the count the question later shows.
    for (const Linea& l : lineas) vivas += l.borrada ? 0 : 1;
    PonerLineasEnRegistro(vivas);
  }
  void PonerLineasEnRegistro(double lineas) {
    storage::Engine r;
    // Walks every register entry and writes BONOS only into FACMAR2009's, under a record lock.
    ASSERT_TRUE(r.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    storage::WorkArea& a = r.Current();
    for (a.DBGOTOP(); !a.DBEOF(); a.DBSKIP()) {
      if (a.GetText("NOMBRE") != "FACMAR2009") continue;
      ASSERT_TRUE(a.RLOCK());
      a.FieldPut("BONOS", lineas);
      a.DBUNLOCK();
    }
  }
  std::string Mensual() const { return state_.CCAMINO + "FACMAR2009"; }
  std::string Enviados(const std::string& name = {}) const {
    // With no name this is the folder itself, ending in a slash, which QDir and mkpath take as is.
    return (work_ + "/../../Rudizoravudezoreru/Prestadores/Enviados/").toStdString() + name;
  }
  QStringList ArchivosEnviados() const {
    return QDir(QString::fromStdString(Enviados())).entryList(QDir::Files);
  }
  // Opens the register and presses "&Genera Archivo" once, the boxes that
  // follow answered in turn by a click on the named button or, for "Enter",
  // the Enter key.
  void Genera(const std::vector<QString>& respuestas) {
    OnNext([this, respuestas](ScreenDriver& s) {
      for (const QString& r : respuestas) {
        if (r == QStringLiteral("Enter")) {
          seam_.PressOnNext(Qt::Key_Return);
        } else {
          seam_.ClickOnNext(r);
        }
      }
      s.Click(muestra::kGeneraArchivo);
      s.Click(muestra::kSalir);
    });
    // After the screen closes, every queued answer must have been used and every area closed.
    FACTURACION(state_);
    EXPECT_EQ(seam_.unanswered(), 0);
    EXPECT_EQ(seam_.pending(), 0u);
    EXPECT_TRUE(state_.engine.Areas().empty());
  }
  // ENVIADO and FECHA_ENV of the month's register record.
  std::pair<bool, storage::Date> Enviado() {
    // Reads the record the register area opens on.
    storage::Engine e;
    EXPECT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    storage::WorkArea& a = e.Current();
    return {a.GetLogical("ENVIADO"), a.GetDate("FECHA_ENV")};
  }
  // Records in the month's file, deleted ones included.
  uint32_t RegistrosDelMes() {
    storage::Engine e;
    EXPECT_TRUE(e.DBUSEAREA(true, "", Mensual(), "F", true));
    // RECCOUNT counts deleted records too, so a value below the lines added shows the month was
    // packed.
    return e.Current().RECCOUNT();
  }
  // The texts of the boxes shown after the register screen itself.
  std::vector<QString> Cajas() {
    std::vector<QString> texts;
    for (size_t i = 1; i < seam_.shown().size(); ++i) texts.push_back(seam_.shown()[i].text);
    return texts;
  }
  // The pre-check's offer before the submission.
  static QString Oferta(int observaciones) {
    // For 1 the text reads "El Mes Tiene 1 Observaciones. ..."; it is the first box when any line
    // is altered.
    return QStringLiteral("El Mes Tiene ") + QString::number(observaciones) +
           QStringLiteral(" Observaciones. ¿Desea Verlas Antes de Generar el Archivo?");
  }
  static QString Pregunta(const char* registros) {
    // `registros` is passed already padded as the box shows it, seven wide, such as "      3".
    return QStringLiteral(
               "Desea Generar El Archivo de la Facturación\r\n\r\nFacturación Mensual Marzo 2009 "
               "Con ") +
           QString::fromLatin1(registros) +
           QStringLiteral(
               " Registros\r\n\r\nLa Cual Debe Enviar Por Correo Electronico a la Varenta ?");
  }
};

TEST_F(EnvioTest, WritesTheLiveLinesInVoucherOrderAndMarksTheMonthSent) {
  // Entered as locality 3 voucher 500, 3/20 and 1/7, with a deleted line.
  Mes({{3, 500}, {2, 99, true}, {3, 20, false, 1234.5}, {1, 7}});
  Genera({"&Sí", "Enter"});

  // NombreEnvio builds it from 25 and 1234 padded to three and six digits, the month's name and
  // the line count 3 padded to five.
  const std::string name = "025001234FACMAR200900003.DBF";
  ASSERT_EQ(Cajas().size(), 2u);
  EXPECT_EQ(Cajas()[0], Pregunta("      3"));
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kNoYes);
  EXPECT_EQ(Cajas()[1],
            QStringLiteral("Se Generó El Archivo \r\n\r\n025001234FACMAR200900003.DBF\r\n\r\n"
                           "En el Directorio '") +
                QDir(work_).absoluteFilePath(QStringLiteral("Enviados")) + QStringLiteral("'"));
  EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kAlert);
  EXPECT_EQ(ArchivosEnviados(), QStringList{QString::fromStdString(name)});
  EXPECT_EQ(Enviado(), std::make_pair(true, storage::Date{2009, 11, 20}));
  EXPECT_EQ(RegistrosDelMes(), 3u);  // the deleted line is gone for good
  // ... but for the copy taken before the pack, which still holds it.
  const QStringList copias = QDir(work_ + "/Copias").entryList(QDir::Files);
  ASSERT_EQ(copias.size(), 1);
  EXPECT_TRUE(copias[0].endsWith(" Antes de Generar FACMAR2009.tar.gz"));
  const auto copia = copias::LeeCopia((work_ + "/Copias/" + copias[0]).toStdString());
  ASSERT_TRUE(std::holds_alternative<copias::Contenido>(copia));
  uint64_t antes = 0;
  for (const auto& e : std::get<copias::Contenido>(copia).archivos) {
    if (QString::fromStdString(e.nombre).endsWith("/FACMAR2009.dbf", Qt::CaseInsensitive)) {
      antes = e.bytes;
    }
  }
  // The copy's DBF is larger than the packed month because it still holds the deleted line.
  EXPECT_GT(antes,
            static_cast<uint64_t>(QFileInfo(QString::fromStdString(Mensual() + ".dbf")).size()));

  // What an independent reader finds, field by field.
  const std::string script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp850')
show = lambda v: v.isoformat() if hasattr(v, 'isoformat') else repr(v)
for r in t:
    print('|'.join(show(v) for k, v in r.items() if k != 'CRC'), r['CRC'].encode('cp850').hex())
)";
  // The script is written into the outgoing folder, run with python3 and removed; stderr is merged
  // so a missing module shows up in `out`.
  const std::string file = Enviados("leer.py");
  std::ofstream(file) << script;
  std::string out;
  FILE* r = ::popen(("/usr/bin/python3 '" + file + "' '" + Enviados(name) + "' 2>&1").c_str(), "r");
  ASSERT_NE(r, nullptr);
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, r)) > 0;) out.append(buf, n);
  ::pclose(r);
  std::remove(file.c_str());
  ASSERT_EQ(out.find("No module named"), std::string::npos)
      << "python3-dbfread is missing: scripts/setup.sh installs it\n"
      << out;
  // Builds the expected CRC column: each byte of CodigoIntegridad as two lower-case hex digits,
  // the form the script prints.
  auto crc = [](double nrobono, double importe) {
    std::string hex;
    char b[3];
    for (unsigned char c : CodigoIntegridad(nrobono, 930, importe, 420101)) {
      std::snprintf(b, sizeof b, "%02x", c);
      hex += b;
    }
    return hex;
  };
  // BARRA 1, the date, HORA 930, CANT 1, DIGITO 4 and CODIGO 420101 are the same on every line;
  // `rest` ends with MATPRE and the space print puts before the CRC.
  const std::string fixed = "|1|2009-03-05|930|1|4|420101|";
  const std::string rest = "|12.5|'A01'|''|''|''|''|None|None|25|1234 ";
  // Lines come in locality then voucher order (1/7, 3/20, 3/500), and the deleted 2/99 is absent.
  EXPECT_EQ(out, "1|7" + fixed + "150.0" + rest + crc(7, 150) + "\n" + "3|20" + fixed + "1234.5" +
                     rest + crc(20, 1234.5) + "\n" + "3|500" + fixed + "150.0" + rest +
                     crc(500, 150) + "\n");
}

TEST_F(EnvioTest, FileOfFiftySixLinesIsTheMonthByteForByte) {
  std::vector<Linea> lineas;
  for (int i = 1; i <= 56; ++i) lineas.push_back({1, static_cast<double>(i)});
  Mes(lineas);
  const std::vector<uint8_t> mes = Bytes(Data("FACMAR2009.dbf"));
  Genera({"&Sí", "Enter"});
  const std::vector<uint8_t> b = Bytes(Enviados("025001234FACMAR200900056.DBF"));
  // 674 header bytes plus 56 records of 108 plus the end mark: 674 + 6048 + 1 = 6723.
  ASSERT_EQ(b.size(), 6723u);
  // Following the dBASE header layout, byte 0 is 3 and bytes 1 to 3 are year minus 1900, month and
  // day of the fixed today: 109, 11, 20.
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1, b.begin() + 4),
            (std::vector<uint8_t>{109, 11, 20}));
  EXPECT_EQ(U32(b, 4), 56u);
  // Header length 674 and record length 108, each a 16-bit little-endian value.
  EXPECT_EQ(b[8] | b[9] << 8, 674);
  EXPECT_EQ(b[10] | b[11] << 8, 108);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 12, b.begin() + 32), std::vector<uint8_t>(20, 0));
  // Descriptors as the month's, then 13, 0, the records and the end mark.
  EXPECT_TRUE(std::equal(b.begin() + 32, b.begin() + 674, mes.begin() + 32));
  EXPECT_EQ(b[672], 13);
  EXPECT_EQ(b[673], 0);
  EXPECT_TRUE(std::equal(b.begin() + 674, b.end() - 1, mes.begin() + 674));
  EXPECT_EQ(b.back(), 26);
  // The twentieth descriptor (index 19) is CRC: its type byte at offset 11 is 'C' and its length
  // at offset 16 is 10.
  EXPECT_EQ(b[32 + 32 * 19 + 11], 'C');  // CRC
  EXPECT_EQ(b[32 + 32 * 19 + 16], 10);
  // Only the DBF goes out; no index file is written beside it.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Enviados("025001234FACMAR200900056.CDX"))));
}

// Bytes 12 to 31 stay zero when the month's table carries a code-page mark
// (byte 29); everything after them is the month's, byte for byte.
TEST_F(EnvioTest, HeaderBytes12To31AreZeroWhateverCodePageMarkTheMonthCarries) {
  Mes({{3, 500}, {1, 7}});
  // Each mark is written into byte 29 of the month's own file before a fresh generation of the
  // same month.
  for (const uint8_t marca : {uint8_t{0x02}, uint8_t{0x03}, uint8_t{0xC8}}) {
    SCOPED_TRACE(static_cast<int>(marca));
    {
      std::fstream f(Data("FACMAR2009.dbf"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(29);
      f.put(static_cast<char>(marca));
    }
    const std::vector<uint8_t> mes = Bytes(Data("FACMAR2009.dbf"));
    ASSERT_EQ(mes[29], marca);
    seam_.Clear();
    Genera({"&Sí", "Enter"});
    const std::vector<uint8_t> b = Bytes(Enviados("025001234FACMAR200900002.DBF"));
    // 674 + 2 * 108 + 1 = 891 bytes for the two lines.
    ASSERT_EQ(b.size(), 674u + 2 * 108 + 1);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 12, b.begin() + 32), std::vector<uint8_t>(20, 0));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 32, b.begin() + 674),
              std::vector<uint8_t>(mes.begin() + 32, mes.begin() + 674));
    EXPECT_EQ(b[10] | b[11] << 8, 108);
    // Each generation marks the month sent again, even though it was already sent by the case
    // before.
    EXPECT_TRUE(Enviado().first);
  }
}

// What a generation cut short leaves in the outgoing folder goes at the
// next one; any other file, however close its name, stays.
TEST_F(EnvioTest, LeftoversOfAnInterruptedGenerationGoAtTheNextOneAndNothingElse) {
  // Names the cleanup must remove: temporary names of this or another month and provider, with an
  // optional .new suffix, in either letter case.
  const std::vector<std::string> restos = {
      "~025001234FACMAR200900002.TMP", "~025001234FACMAR200900002.TMP.new",
      "~999000001FACSET202612345.TMP", "~025001234facmar200900002.tmp.NEW"};
  // Near misses that must stay: another extension, a short year or count, a letter O for a zero, a
  // prefix before the tilde, an unknown or doubled suffix.
  const std::vector<std::string> ajenos = {
      "025001234FACFEB200900002.DBF",          "~025001234FACMAR200900002.TMP.bak",
      "~025001234FACMAR20090002.TMP",          "~025001234FACXYZ200900002.TMP",

      "x~025001234FACMAR200900002.TMP",        "~0250O1234FACMAR200900002.TMP",
      "~025001234FACMAR200900002.TMP.new.new", "notas.txt"};
  Mes({{3, 500}, {1, 7}});
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Enviados())));
  for (const auto& n : restos) std::ofstream(Enviados(n)) << std::string(700, 'x');
  for (const auto& n : ajenos) std::ofstream(Enviados(n)) << "ajeno";
  // A directory bearing a leftover's name is not a file, so it stays.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Enviados("~025001234FACMAR200900003.TMP"))));

  // EsRestoDeEnvio is checked on its own before the generation relies on it.
  for (const auto& n : restos) EXPECT_TRUE(EsRestoDeEnvio(n)) << n;
  for (const auto& n : ajenos) EXPECT_FALSE(EsRestoDeEnvio(n)) << n;

  Genera({"&Sí", "Enter"});
  QStringList quedan;
  for (const auto& n : ajenos) quedan << QString::fromStdString(n);
  quedan << QStringLiteral("025001234FACMAR200900002.DBF");
  quedan.sort();
  // Only the near misses and the new file remain in the outgoing folder.
  EXPECT_EQ(ArchivosEnviados(), quedan);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Enviados("~025001234FACMAR200900003.TMP"))).isDir());
}

// A month already sent cannot be stored again from "Modifica": the question
// about altered lines says so instead of advising it.
TEST_F(EnvioTest, AlteredLinesOfASentMonthAreNotSentBackToModifica) {
  Mes({{3, 500}, {1, 7}});
  Genera({"&Sí", "Enter"});
  ASSERT_TRUE(Enviado().first);
  {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", Mensual(), "F", true));
    // Changes the amount of the record the month opens on without a new code, so that line becomes
    // altered.
    ASSERT_TRUE(e.Current().RLOCK());
    e.Current().FieldPut("IMPORTE", 999.0);
    e.Current().DBUNLOCK();
  }
  seam_.Clear();
  Genera({"&No", "Enter"});  // the pre-check's offer first
  ASSERT_EQ(Cajas().size(), 2u);
  EXPECT_EQ(Cajas()[0], Oferta(1));
  EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kNoYes);
  // For a month already sent the question must not point to Modifica, since its lines can no
  // longer be stored again.
  EXPECT_FALSE(Cajas()[1].contains(QStringLiteral("\"Modifica\""))) << Cajas()[1].toStdString();
  EXPECT_TRUE(Cajas()[1].endsWith(QStringLiteral(
      "\r\n\r\nEste Mes Ya Fue Enviado y Sus Líneas No Se Pueden Volver a Grabar:\r\n"
      "Si Genera El Archivo, Estas Líneas Van Con el Código Que Tienen Ahora.\r\n\r\n"
      "Desea Generar El Archivo de Todos Modos ?")))
      << Cajas()[1].toStdString();
}

TEST_F(EnvioTest, NoLeavesEverythingAsItWas) {
  for (bool enter : {true, false}) {
    SCOPED_TRACE(enter);
    // Each pass builds the month anew; the files removed below and the reinstallation let the next
    // Mes start from the same state.
    Mes({{3, 500}, {2, 99, true}});
    // Return and a click on No both decline the question.
    Genera({enter ? QStringLiteral("Enter") : QStringLiteral("&No")});
    EXPECT_EQ(Cajas(), std::vector<QString>{Pregunta("      1")});
    EXPECT_TRUE(ArchivosEnviados().isEmpty());
    EXPECT_EQ(Enviado(), std::make_pair(false, storage::Date{}));
    // The month was not packed: the deleted line is still counted.
    EXPECT_EQ(RegistrosDelMes(), 2u);
    seam_.Clear();
    QFile::remove(QString::fromStdString(Data("FACMAR2009.dbf")));
    QFile::remove(QString::fromStdString(Data("FACMAR2009.cdx")));
    QFile::remove(QString::fromStdString(Data("Archivos.dbf")));
    QFile::remove(QString::fromStdString(Data("Archivos.cdx")));
    EnsureInstallation(state_);
  }
}

TEST_F(EnvioTest, EmptyMonthWritesNothing) {
  // The only line is deleted, so nothing is left to send and a stop box says so.
  Mes({{2, 99, true}});
  Genera({"Enter"});
  EXPECT_EQ(Cajas(),
            std::vector<QString>{QStringLiteral("El Archivo Facturación Mensual Marzo 2009\r\n\r\n"
                                                "No Contiene Registros a Enviar")});
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kStop);
  EXPECT_TRUE(ArchivosEnviados().isEmpty());
  // The pack comes after this check, so the deleted line stays in the month.
  EXPECT_EQ(RegistrosDelMes(), 1u);  // not packed
  EXPECT_EQ(Enviado().first, false);
}

TEST_F(EnvioTest, NamesThatDoNotFitAreRefusedBeforeAnythingChanges) {
  // With a provider code of 1000 no name can be built, and the stop box comes before the pack.
  SetProvider(1000);
  Mes({{3, 500}, {2, 99, true}});
  Genera({"Enter"});
  ASSERT_EQ(Cajas().size(), 1u);
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kStop);
  EXPECT_TRUE(Cajas()[0].contains(QStringLiteral("Código de Prestador 1000")));
  EXPECT_EQ(RegistrosDelMes(), 2u);
  EXPECT_TRUE(ArchivosEnviados().isEmpty());

  // The count has five digits, so 100000 gives an empty name; the month name's trailing space is
  // dropped and 0 becomes 00000; 1000000 does not fit the second number's six digits.
  EXPECT_EQ(NombreEnvio(25, 1234, "FACMAR2009", 99999), "025001234FACMAR200999999.DBF");
  EXPECT_EQ(NombreEnvio(25, 1234, "FACMAR2009", 100000), "");
  EXPECT_EQ(NombreEnvio(999, 999999, "FACMAR2009 ", 0), "999999999FACMAR200900000.DBF");
  EXPECT_EQ(NombreEnvio(25, 1000000, "FACMAR2009", 1), "");
}

TEST_F(EnvioTest, AlteredLinesAreListedAndSentOnlyWhenAccepted) {
  Mes({{3, 500}, {1, 7}});
  {
    // Another program changes an amount without a new code.
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", Mensual(), "F", true));
    ASSERT_TRUE(e.Current().RLOCK());
    e.Current().FieldPut("IMPORTE", 999.0);
    e.Current().DBUNLOCK();
  }
  // The first box declined is the offer to view the observations; Return then declines the
  // altered-lines question.
  Genera({"&No", "Enter"});  // the pre-check's offer first
  ASSERT_EQ(Cajas().size(), 2u);
  EXPECT_EQ(Cajas()[0], Oferta(1));
  EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kNoYes);
  EXPECT_TRUE(Cajas()[1].contains(
      QStringLiteral("\r\nLoc.    3  Bono      500  Fecha 05/03/2009  Código 4-420101\r\n")))
      << Cajas()[1].toStdString();
  // Voucher 7 kept its code, so it is not listed among the altered lines.
  EXPECT_FALSE(Cajas()[1].contains(QStringLiteral("Bono        7")));
  EXPECT_TRUE(Cajas()[1].endsWith(QStringLiteral(
      "\r\n\r\nVolviendo a Grabarlas Desde \"Modifica\" Reciben Un Código Nuevo.\r\n\r\n"
      "Desea Generar El Archivo de Todos Modos ?")));
  EXPECT_TRUE(ArchivosEnviados().isEmpty());

  seam_.Clear();
  // No to the offer, yes to send with altered lines, yes to the count question, Return on the
  // final box: four boxes.
  Genera({"&No", "&Sí", "&Sí", "Enter"});
  ASSERT_EQ(Cajas().size(), 4u);
  EXPECT_EQ(Cajas()[2], Pregunta("      2"));
  EXPECT_EQ(ArchivosEnviados(), QStringList{"025001234FACMAR200900002.DBF"});
  EXPECT_TRUE(Enviado().first);
}

TEST_F(EnvioTest, RegisterLockRefusedWritesNothingAndSaysSo) {
  Mes({{3, 500}, {1, 7}});
  storage::Engine otro;
  // Another engine locks the register record, so the month cannot be marked and nothing is
  // written.
  ASSERT_TRUE(otro.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
  ASSERT_TRUE(otro.Current().RLOCK());
  Genera({"&Sí", "Enter"});
  ASSERT_EQ(Cajas().size(), 2u);
  EXPECT_TRUE(Cajas()[1].endsWith(
      QStringLiteral(" Está Siendo Usado Por Otro Proceso\r\n\r\nNo Se Generó El Archivo")));
  EXPECT_TRUE(ArchivosEnviados().isEmpty());
  // Released before Enviado reads the entry and before the second run.
  otro.Current().DBUNLOCK();
  EXPECT_EQ(Enviado().first, false);

  // Once the entry is free the month goes out and is marked.
  Genera({"&Sí", "Enter"});
  EXPECT_EQ(ArchivosEnviados(), QStringList{"025001234FACMAR200900002.DBF"});
  EXPECT_EQ(Enviado().first, true);
}

TEST_F(EnvioTest, MonthWithoutItsIndexKeepsTheRegisterOpen) {
  Mes({{3, 500}});
  ASSERT_TRUE(QFile::remove(QString::fromStdString(Data("FACMAR2009.cdx"))));
  // Inside the screen: the error box names the month's alias FACTU, that area is closed, the
  // register's stays open and its list can still repaint before leaving.
  OnNext([this](ScreenDriver& s) {
    seam_.PressOnNext(Qt::Key_Return);
    s.Click(muestra::kGeneraArchivo);
    EXPECT_TRUE(seam_.shown().back().text.startsWith(
        QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\nFACTU")));
    EXPECT_EQ(state_.engine.Find(kAliasFactu), nullptr);
    EXPECT_NE(state_.engine.Find(kAliasArchivos), nullptr);
    auto* list = s.dialog().WidgetOf(muestra::kLista);
    list->repaint();
    s.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_TRUE(ArchivosEnviados().isEmpty());
}

// A failure half-way leaves no file under the final name, an earlier file of
// that name as it was, the month not sent and the reason in a box.
class EnvioFallaTest : public EnvioTest {
 protected:
  // Each failing case starts from a two-line month and a file holding "anterior" under the name
  // the run would give.
  void SetUp() override {
    EnvioTest::SetUp();
    Mes({{3, 500}, {1, 7}});
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Enviados())));
    std::ofstream(Enviados(kNombre)) << "anterior";
  }
  void TearDown() override {
    // The hook is cleared so it does not reach later tests.
    FijarGanchoEnvio({});
    EnvioTest::TearDown();
  }
  void GeneraYFalla(const char* motivo) {
    Genera({"&Sí", "Enter"});
    ASSERT_EQ(Cajas().size(), 2u);
    EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kStop);
    EXPECT_TRUE(Cajas()[1].startsWith(
        QStringLiteral("No Se Pudo Generar El Archivo \r\n\r\n025001234FACMAR200900002.DBF")));
    EXPECT_TRUE(Cajas()[1].contains(QString::fromUtf8(motivo))) << Cajas()[1].toStdString();
    EXPECT_TRUE(Cajas()[1].endsWith(QStringLiteral("El Mes No Fue Marcado Como Enviado")));
    EXPECT_EQ(ArchivosEnviados(), QStringList{kNombre});
    std::ifstream in(Enviados(kNombre));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "anterior");
    EXPECT_EQ(Enviado(), std::make_pair(false, storage::Date{}));
  }
  static constexpr const char* kNombre = "025001234FACMAR200900002.DBF";
};

TEST_F(EnvioFallaTest, AByteChangedBeforeVerification) {
  // Offset 4 falls in the header's record count, 674 + 108 + 5 inside the second record, and 674 +
  // 2 * 108 on the end mark.
  struct Caso {
    long offset;
    const char* motivo;
  } casos[] = {{4, "Encabezado del Archivo Escrito Difiere en el Byte 4"},
               {674 + 108 + 5, "El Registro 2 del Archivo Escrito No Coincide"},
               {674 + 2 * 108, "Le Falta la Marca de Fin"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motivo);
    // The hook runs at each stage but alters one byte of the temporary file only once it is
    // written, before the check that reads it back.
    FijarGanchoEnvio([&c](EtapaEnvio etapa, const std::string& temporal) {
      if (etapa != EtapaEnvio::kEscrito) return;
      FILE* f = std::fopen(temporal.c_str(), "r+b");
      std::fseek(f, c.offset, SEEK_SET);
      std::fputc('9', f);
      std::fclose(f);
    });
    seam_.Clear();
    GeneraYFalla(c.motivo);
  }
}

// Killed at any change while the file is written: the earlier file of that
// name is there as it was, or the new one whole.
TEST_F(EnvioFallaTest, CutAtAnyChangeLeavesTheEarlierFileOrTheWholeNewOne) {
  // EscribeEnvio is called directly on the month opened through its index with order Clave, with
  // the folder, name, line count and date the screen would pass.
  storage::Engine e;
  ASSERT_TRUE(e.DBUSEAREA(true, "", Mensual(), "F", false));
  e.Current().DBSETINDEX(Mensual());
  e.Current().ORDSETFOCUS("Clave");
  const DatosEnvio datos{
      .carpeta = Enviados(), .nombre = kNombre, .lineas = 2, .fecha = {2009, 11, 20}};
  const std::vector<uint8_t> anterior = Bytes(Enviados(kNombre));
  std::vector<std::vector<uint8_t>> nuevos;
  // Each pass stops the writes after `corte` changes, one more than the pass before, until a pass
  // runs to its end; every file found under the final name must be the earlier one or the final
  // one whole.
  for (int64_t corte = 0;; ++corte) {
    SCOPED_TRACE("cut after " + std::to_string(corte) + " changes");
    // Leftovers of the cut pass are removed and the earlier file restored first, so each pass
    // starts alike.
    BorraRestosDeEnvio(Enviados());
    { std::ofstream(Enviados(kNombre), std::ios::trunc) << "anterior"; }
    storage::write_seam::StopAfter(corte);
    const std::optional<std::string> falla = EscribeEnvio(e.context(), e.Current(), datos);
    const bool terminado = !storage::write_seam::Stopped();
    storage::write_seam::Reset();
    const std::vector<uint8_t> queda = Bytes(Enviados(kNombre));
    if (queda != anterior) nuevos.push_back(queda);
    if (terminado) {
      EXPECT_FALSE(falla) << *falla;
      break;
    }
  }
  ASSERT_GE(nuevos.size(), 2u);  // the new file also when only the folder's sync was lost
  for (const auto& n : nuevos) EXPECT_EQ(n, nuevos.back());
  EXPECT_EQ(nuevos.back().size(), 674u + 2 * 108 + 1);
  EXPECT_EQ(ArchivosEnviados(), QStringList{kNombre});
}

TEST_F(EnvioFallaTest, ReadOnlyOutgoingFolder) {
  // Mode 0555 makes the outgoing folder read-only; it is given back 0755 once the scope ends.
  ASSERT_EQ(::chmod(Enviados().c_str(), 0555), 0);
  {
    SinPrivilegioDeEscritura sin;
    GeneraYFalla("No Hay Permiso de Escritura en el Directorio");
  }
  ::chmod(Enviados().c_str(), 0755);
}

// A data folder this user may not write (a copied installation): the pack
// cannot make the month anew; a stop box says so, the program goes on and
// the month keeps its bytes.
TEST_F(EnvioFallaTest, ReadOnlyDataFolder) {
  // The data folder is made read-only so the pack cannot rewrite the month; the month's bytes are
  // compared afterwards.
  const std::string datos = storage::ResolvePath(state_.CCAMINO);
  const std::vector<uint8_t> antes = Bytes(storage::ResolvePath(Mensual(), ".dbf"));
  ASSERT_EQ(::chmod(datos.c_str(), 0555), 0);
  {
    SinPrivilegioDeEscritura sin;
    GeneraYFalla("No Tiene Permiso Para Usarlo");
  }
  ::chmod(datos.c_str(), 0755);
  EXPECT_EQ(Bytes(storage::ResolvePath(Mensual(), ".dbf")), antes);
}

TEST_F(EnvioFallaTest, FileSizeLimit) {
  struct rlimit antes;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  // SIGXFSZ is ignored so that passing the limit makes the write fail instead of ending the
  // process.
  auto* senal = ::signal(SIGXFSZ, SIG_IGN);
  // Only the submission file is written while the limit holds.
  FijarGanchoEnvio([](EtapaEnvio etapa, const std::string&) {
    if (etapa != EtapaEnvio::kAntesDeEscribir) return;
    struct rlimit limite;
    ::getrlimit(RLIMIT_FSIZE, &limite);
    // 700 bytes is below the 891 the two-line file needs.
    limite.rlim_cur = 700;
    ::setrlimit(RLIMIT_FSIZE, &limite);
  });
  GeneraYFalla("Se Superó el Tamaño Máximo de Archivo Permitido");
  ::setrlimit(RLIMIT_FSIZE, &antes);
  ::signal(SIGXFSZ, senal);
}

// A file-size limit met while the month is packed: the program is not
// ended by the signal, the failure is said, and the month stays as it was.
TEST_F(EnvioTest, FileSizeLimitDuringThePack) {
  std::vector<Linea> lineas;
  // 300 lines with every thirtieth deleted, so the pack has ten lines to drop and must rewrite the
  // month.
  for (int i = 1; i <= 300; ++i) lineas.push_back({1, static_cast<double>(i), i % 30 == 0});
  Mes(lineas);
  const std::string antes = [&] {
    std::ifstream in(Mensual() + ".dbf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  struct rlimit limite_antes;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limite_antes), 0);
  auto* senal = ::signal(SIGXFSZ, SIG_IGN);  // as the program's start-up sets it
  struct rlimit limite = limite_antes;
  limite.rlim_cur = 20000;  // the month takes 31 KB
  // The month takes 674 + 300 * 108 bytes, beyond the limit of 20000, so the pack fails part way
  // through.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  Genera({"&Sí", "Enter"});
  ::setrlimit(RLIMIT_FSIZE, &limite_antes);
  ::signal(SIGXFSZ, senal);
  ASSERT_EQ(Cajas().size(), 2u);
  EXPECT_TRUE(
      Cajas()[1].contains(QStringLiteral("Se Superó el Tamaño Máximo de Archivo Permitido")))
      << Cajas()[1].toStdString();
  EXPECT_TRUE(ArchivosEnviados().isEmpty());
  EXPECT_EQ(Enviado().first, false);
  std::ifstream in(Mensual() + ".dbf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), antes);
}

// A register entry written in lower case (a copy from another computer):
// the submission file carries the name in upper case all the same.
TEST_F(EnvioTest, TheFileNameIsUpperCaseWhateverTheRegisterSays) {
  Mes({{1, 7}});
  {
    storage::Engine r;
    ASSERT_TRUE(r.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", false));
    // The register's first record gets its name in lower case, written directly.
    r.Current().FieldPut("NOMBRE", std::string("facmar2009"));
  }
  Genera({"&Sí", "Enter"});
  EXPECT_EQ(ArchivosEnviados(), QStringList{"025001234FACMAR200900001.DBF"});
}

TEST_F(EnvioTest, FullDisk) {
  std::vector<Linea> lineas;
  for (int i = 1; i <= 300; ++i) lineas.push_back({1, static_cast<double>(i)});
  Mes(lineas);
  // A file system of 16 KiB under the outgoing folder; the file needs 33.
  const std::string enviados = Enviados();
  // Mounting needs privileges; without them the test is skipped.
  if (::mount("tmpfs", enviados.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "a small file system cannot be mounted here";
  }
  // Detaches the small file system when the test leaves, a failed assertion included.
  struct Desmonta {
    std::string path;
    ~Desmonta() { ::umount2(path.c_str(), MNT_DETACH); }
  } desmonta{enviados};
  // 300 live lines need 674 + 300 * 108 + 1 = 33075 bytes, more than the 16 KiB available.
  const char* nombre = "025001234FACMAR200900300.DBF";
  std::ofstream(Enviados(nombre)) << "anterior";
  Genera({"&Sí", "Enter"});
  ASSERT_EQ(Cajas().size(), 2u);
  EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kStop);
  EXPECT_TRUE(Cajas()[1].contains(QStringLiteral("Disco Lleno"))) << Cajas()[1].toStdString();
  EXPECT_EQ(ArchivosEnviados(), QStringList{nombre});
  std::ifstream in(Enviados(nombre));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "anterior");
  EXPECT_EQ(Enviado().first, false);
}

TEST_F(EnvioTest, MissingOutgoingFolderIsCreatedAndAnEarlierFileReplaced) {
  Mes({{3, 500}});
  // With the folder gone, the first run must create it and the second must replace the file the
  // first left.
  ASSERT_TRUE(QDir(QString::fromStdString(Enviados())).removeRecursively());
  for (int vez = 0; vez < 2; ++vez) {
    Genera({"&Sí", "Enter"});
  }
  EXPECT_EQ(ArchivosEnviados(), QStringList{"025001234FACMAR200900001.DBF"});
  // 674 + 108 + 1 = 783 bytes for a single line.
  EXPECT_EQ(Bytes(Enviados("025001234FACMAR200900001.DBF")).size(), 674u + 108 + 1);
}

}  // namespace
}  // namespace app
