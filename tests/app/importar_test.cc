// Importing a month's lines from a CSV file: the reader's format faults, the
// entry form's refusals with their texts, storing all or nothing exactly as
// the form stores, a file imported twice, a cancel and a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <random>

#include "app/importar/desde_linea.h"
#include "app/importar/importacion.h"
#include "app/practicas/grabo.h"
#include "app/tablas/catalogo.h"
#include "practicas_fixture.h"

namespace app {
namespace {

// Field names in the order of a typed line.
constexpr char kEncabezado[] =
    "CODLOC;NROBONO;BARRA;FECHA;HORA;IMPORTE;PORCENTAJE;CODPRESCRI;MATPRESCRI;"
    "DIAG1;DIAG2;DIAG3;DIAG4;DIAG5;DIGITO;CODIGO;CANT\n";
// A line every check passes (procedure 4-420101, diagnoses of the fixture).
constexpr char kBuena[] = "12;1234;3;05/10/2009;930;150,00;12,5;77;4321;A01;;B02;;;4;420101;2";

// Returns kBuena with the value of one named column replaced. It splits on ';' into the seventeen
// values in header order, swaps the one at the column's position and joins them again. An unknown
// column name returns kBuena unchanged, and an empty value leaves an empty cell:
// ConBuena("NROBONO", "") gives "12;;3;...".
std::string ConBuena(const std::string& campo, const std::string& valor) {
  static const std::vector<std::string> campos = {
      "CODLOC",     "NROBONO",    "BARRA",      "FECHA",  "HORA",  "IMPORTE",
      "PORCENTAJE", "CODPRESCRI", "MATPRESCRI", "DIAG1",  "DIAG2", "DIAG3",
      "DIAG4",      "DIAG5",      "DIGITO",     "CODIGO", "CANT"};
  // Starts with one empty value, so characters before the first separator have somewhere to go;
  // each ';' opens the next value.
  std::vector<std::string> v(1);
  for (char c : std::string(kBuena)) {
    if (c == ';') {
      v.emplace_back();
    } else {
      v.back() += c;
    }
  }
  for (size_t i = 0; i < campos.size(); ++i) {
    if (campos[i] == campo) v[i] = valor;
  }
  std::string out;
  // Joined with no separator before the first value.
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ";" : "") + v[i];
  return out;
}

// The fixture closes the areas OpenMonth opened and reopens only the month table, unshared, under
// the Factu alias.
class ImportarTest : public PracticasFixture {
 protected:
  void SetUp() override {
    PracticasFixture::SetUp();
    OpenMonth();
    // The import holds the month alone.
    storage::Engine& e = state_.engine;
    for (const char* alias : {kAliasFactu, kAliasFactuaux}) {
      e.DBSELECTAREA(alias);
      e.DBCLOSEAREA();
    }
    AbreMesExclusivo();
  }
  void AbreMesExclusivo() {
    // The last argument false opens the table unshared.
    ASSERT_TRUE(state_.engine.DBUSEAREA(true, "", Tabla(), kAliasFactu, false));
  }
  void CierraMes() {
    state_.engine.DBSELECTAREA(kAliasFactu);
    state_.engine.DBCLOSEAREA();
  }
  std::string Tabla() { return Data(std::string(kMes) + ".dbf"); }
  // Keeps the parsed file in archivo_ so ArchivoParaCorregir can rebuild refused rows from it
  // later. The review's result is dereferenced directly, so every call here expects it to hold a
  // value.
  Revision Revisa(const std::string& csv, Codificacion c = Codificacion::kDetectar) {
    archivo_ = LeeCsv(csv, c, 850);
    return *RevisaImportacion(state_.engine, state_.engine.Area(kAliasFactu), archivo_);
  }
  // GrabaImportacion works on the table by its path, so the month is closed first and reopened
  // unshared afterwards. Any error text fails the test.
  Grabacion Graba(const Revision& r, const Avance& avance = {}) {
    CierraMes();
    std::string error;
    const Grabacion g = GrabaImportacion(&state_.engine.context(), Tabla(),
                                         PrestadorDe(state_.engine.Area(kAliasPersonal)),
                                         r.aceptadas, avance, &error);
    EXPECT_TRUE(error.empty()) << error;
    AbreMesExclusivo();
    return g;
  }
  // Reads a data file whole, so the cancel test can compare the table and index bytes before and
  // after.
  QByteArray Bytes(const std::string& f) {
    QFile q(QString::fromStdString(Data(f)));
    EXPECT_TRUE(q.open(QIODevice::ReadOnly));
    return q.readAll();
  }
  ArchivoCsv archivo_;
};

// Each case is a single data row after the header. The review must count one line, refuse it as
// row 2 (the header is row 1), give exactly the expected message and keep the row's text as
// written.
TEST_F(ImportarTest, EachFaultAndEachCheckRefusesWithItsOwnMessage) {
  struct Caso {
    std::string fila;
    std::string mensaje;
  };
  const Caso casos[] = {
      // Format faults.
      {ConBuena("FECHA", "31/02/2009"),
       "La fecha \"31/02/2009\" no es válida (se espera dd/mm/aaaa o aaaa-mm-dd)"},
      {ConBuena("FECHA", "2009/10/05"),
       "La fecha \"2009/10/05\" no es válida (se espera dd/mm/aaaa o aaaa-mm-dd)"},
      {ConBuena("NROBONO", "12A4"), "NROBONO: \"12A4\" no es un número"},
      {ConBuena("IMPORTE", "-5"), "IMPORTE: \"-5\" no es un número"},
      {ConBuena("NROBONO", "123456789"),
       "NROBONO: \"123456789\" tiene demasiadas cifras para NROBONO (hasta 8 enteras)"},
      {ConBuena("IMPORTE", "1,234"),
       "IMPORTE: \"1,234\" tiene demasiadas cifras para IMPORTE (hasta 6 enteras y 2 decimales)"},
      {ConBuena("DIAG2", "A0123"), "El diagnóstico \"A0123\" de DIAG2 tiene más de 4 caracteres"},
      {"12;1234;3", "La fila tiene 3 valores y el encabezado 17 columnas"},
      // The entry form's checks, in its order.
      {ConBuena("BARRA", "36"), "Barra de Adherente Inválida"},
      {ConBuena("DIAG2", "Z99"), "Este Código de Diagnóstico NO Existe"},
      {ConBuena("DIGITO", "7"), "Digito de Prestación, Inválido"},
      {ConBuena("CODIGO", "999"), "Este Código de Practica, NO Existe"},
      {ConBuena("CODLOC", "0"), "Código de Localidad No Puede Ser Cero"},
      {ConBuena("NROBONO", ""), "Número de Bono No Puede Ser Cero"},
      {ConBuena("FECHA", ""), "Fecha de Práctica Inválida"},
      {ConBuena("HORA", "2530"), "Hora de Practica Inválida"},
      {ConBuena("HORA", "1060"), "Minutos de la Practica Inválidos"},
      {ConBuena("DIAG1", ""), "Este Bono No Tiene Diagnóstico"},
      {ConBuena("CANT", "0"), "Cantidad de Practicas No Puede Ser Cero"},
      {ConBuena("CODIGO", "0"), "Código de Practica Es Igual a Cero"},
      // A bad diagnosis is met before a zero locality, as in the form.
      {"0" + ConBuena("DIAG1", "Q11").substr(2), "Este Código de Diagnóstico NO Existe"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fila);
    // SCOPED_TRACE names the row when a case fails.
    const Revision r = Revisa(std::string(kEncabezado) + c.fila + "\n");
    EXPECT_EQ(r.lineas, 1);
    EXPECT_TRUE(r.aceptadas.empty());
    ASSERT_EQ(r.rechazadas.size(), 1u);
    EXPECT_EQ(r.rechazadas[0].fila, 2);
    EXPECT_EQ(r.rechazadas[0].mensaje, c.mensaje);
    EXPECT_EQ(r.rechazadas[0].texto, c.fila);
  }
}

// Faults in the header or in the text encoding refuse the whole file: the reader returns no rows
// and a single fault with its row number.
TEST_F(ImportarTest, HeaderAndCodePageFaultsRefuseTheWholeFile) {
  struct Caso {
    std::string csv;
    Codificacion codificacion;
    int fila;
    std::string mensaje;
  };
  std::string sin_cant = kEncabezado;
  // Removes ";CANT", five characters, so the header lacks its last column.
  sin_cant.replace(sin_cant.find(";CANT"), 5, "");
  std::string doble = kEncabezado;
  // Renames DIAG5 to DIAG4, so that column appears twice.
  doble.replace(doble.find("DIAG5"), 5, "DIAG4");
  // In the last case the byte string is split into two literals so the hex escape does not take in
  // the digits after it. With UTF-8 forced, row 3 fails, and even the valid row 2 is not returned.
  const Caso casos[] = {
      {sin_cant + "1\n", Codificacion::kDetectar, 1, "Falta la columna CANT en el encabezado"},
      {"OBRA;" + std::string(kEncabezado), Codificacion::kDetectar, 1,
       "Columna desconocida en el encabezado: \"OBRA\""},
      {doble, Codificacion::kDetectar, 1, "La columna DIAG4 está dos veces en el encabezado"},
      {"", Codificacion::kDetectar, 1, "El archivo está vacío: falta la fila de encabezado"},
      {std::string(kEncabezado) + kBuena + "\n" +
           ConBuena("DIAG1",
                    "\xD1"
                    "01") +
           "\n",
       Codificacion::kUtf8, 3,
       "El archivo no está escrito en UTF-8 (fila 3): elija la codificación Windows-1252 o cp850"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.csv);
    // LeeCsv runs without the review, so only reading faults can appear.
    const ArchivoCsv a = LeeCsv(c.csv, c.codificacion, 850);
    EXPECT_TRUE(a.filas.empty());
    ASSERT_EQ(a.fallas.size(), 1u);
    EXPECT_EQ(a.fallas[0].fila, c.fila);
    EXPECT_EQ(a.fallas[0].mensaje, c.mensaje);
  }
}

// Captions, a comma separator with quoted decimals, ISO dates, a Windows-1252
// file found out, a blank row and a line end inside quotes.
TEST_F(ImportarTest, CaptionsSeparatorsDatesAndCodePagesAreRead) {
  // The header uses captions instead of field names and a comma as separator, and holds single
  // bytes above 0x7F that are not valid UTF-8. The blank row is skipped, so the data row is row 3.
  // Quoted fields keep their commas and, in the fifth diagnosis, a line end.
  const std::string csv =
      "Cod.Loc.,Nro Bono,Adher.,Fecha,Hora,Importe,Porcentaje,Codigo Prescriptor,"
      "Matricula Prescriptor,Diagn\xF3stico 1,Diag2,Diag3,Diag4,Diag5,Tipo,Pr\xE1"
      "ctica,Cant.\r\n"
      "\r\n"
      "12,1234,3,2009-10-05,930,\"1.150,5\",\"12,5\",77,4321,a01,,,,\"b\n02\",4,420101,2\r\n";
  const ArchivoCsv a = LeeCsv(csv, Codificacion::kDetectar, 850);
  EXPECT_EQ(a.codificacion, Codificacion::kWindows1252);
  // On failure, the first fault's message is printed.
  ASSERT_TRUE(a.fallas.empty()) << a.fallas[0].mensaje;
  ASSERT_EQ(a.filas.size(), 1u);
  EXPECT_EQ(a.filas[0].fila, 3);
  const LineaPractica& l = a.filas[0].linea;
  EXPECT_EQ(l.fecha, (storage::Date{2009, 10, 5}));
  // "1.150,5" is read with a dot as thousands separator and a comma as decimal separator.
  EXPECT_EQ(l.importe, 1150.5);
  EXPECT_EQ(l.porcentaje, 12.5);
  // Diagnoses are uppercased and padded to four characters.
  EXPECT_EQ(l.diag[0], "A01 ");
  EXPECT_EQ(l.diag[4], "B\n02");  // too odd to pass the checks, but read as written
  EXPECT_EQ(l.codigo, 420101);
}

// Rows 2 and 4 pass; row 3 fails the form's locality check and row 5 a number check. The review
// writes nothing; only Graba stores the two accepted lines.
TEST_F(ImportarTest, AMixedFileStoresNothingUntilAskedAndThenLinesAsTheFormDoes) {
  const std::string csv = std::string(kEncabezado) + kBuena + "\n" + ConBuena("CODLOC", "0") +
                          "\n" + ConBuena("NROBONO", "5000") + "\n" + ConBuena("HORA", "x") + "\n";
  const Revision r = Revisa(csv);
  EXPECT_EQ(r.lineas, 4);
  ASSERT_EQ(r.aceptadas.size(), 2u);
  ASSERT_EQ(r.rechazadas.size(), 2u);
  EXPECT_EQ(RechazoEnUnaLinea(r.rechazadas[0]), "Fila 3: Código de Localidad No Puede Ser Cero");
  EXPECT_EQ(RechazoEnUnaLinea(r.rechazadas[1]), "Fila 5: HORA: \"x\" no es un número");
  // ArchivoParaCorregir writes the header, without its newline, and then the given refused rows,
  // each line ending in CR LF.
  EXPECT_EQ(ArchivoParaCorregir(archivo_, {r.rechazadas[0].texto, r.rechazadas[1].texto}),
            std::string(kEncabezado).substr(0, std::strlen(kEncabezado) - 1) + "\r\n" +
                ConBuena("CODLOC", "0") + "\r\n" + ConBuena("HORA", "x") + "\r\n");
  EXPECT_EQ(RecordsOnDisk(), 0);

  ASSERT_EQ(Graba(r), Grabacion::kGrabada);
  ASSERT_EQ(RecordsOnDisk(), 2);
  // The same line typed and stored by the form gives the same bytes.
  CierraMes();
  // Reopened shared so GRABO can append as the entry form does. Record 3 must then match record 1
  // byte for byte.
  ASSERT_TRUE(state_.engine.DBUSEAREA(true, "", Tabla(), kAliasFactu, true));
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, r.aceptadas[0].linea, lista));
  EXPECT_EQ(RecordOnDisk(3), RecordOnDisk(1));
  EXPECT_EQ(Field(RecordOnDisk(1), "DIAG2"), "B02 ");
  EXPECT_EQ(Field(RecordOnDisk(2), "NROBONO"), "    5000");
  // The index holds every line, in key order.
  storage::WorkArea& factu = state_.engine.Area(kAliasFactu);
  // The index file is named after the table, without ".dbf".
  factu.DBSETINDEX(Tabla().substr(0, Tabla().size() - 4));
  // The key is CODLOC padded to 4 and NROBONO padded to 8: here "  12" and "    5000".
  EXPECT_TRUE(factu.DBSEEK("  12    5000", false));
  EXPECT_EQ(factu.RECNO(), 2u);
  // No working file under any of these names remains after a successful store.
  for (const char* f :
       {"FACOCT2009_IMP.dbf", "FACOCT2009_IMP.cdx", "FACOCT2009.dbf.new", "FACOCT2009.cdx.new"}) {
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Data(f)))) << f;
  }
}

// After three lines are stored, reviewing the same file again finds all three already in the month
// and says so in one message.
TEST_F(ImportarTest, AFileImportedTwiceIsCaught) {
  const std::string csv = std::string(kEncabezado) + kBuena + "\n" + ConBuena("NROBONO", "77") +
                          "\n" + ConBuena("NROBONO", "78") + "\n";
  Revision r = Revisa(csv);
  EXPECT_EQ(r.repetidas, 0);
  ASSERT_EQ(Graba(r), Grabacion::kGrabada);
  r = Revisa(csv);
  EXPECT_EQ(r.repetidas, 3);
  EXPECT_EQ(MensajeRepetidas(r),
            "Estas líneas ya fueron importadas: 3 de las 3 líneas que pasan ya están en el mes.");
  // A line twice in the file and once in the month counts once.
  r = Revisa(std::string(kEncabezado) + kBuena + "\n" + kBuena + "\n");
  // The count is of distinct lines, so the two equal rows make one.
  EXPECT_EQ(r.repetidas, 1);
}

// Three thousand lines. The progress callback returns true on its first call and false on its
// second, which cancels the store.
TEST_F(ImportarTest, ACancelLeavesTheMonthUntouched) {
  std::string csv = kEncabezado;
  for (int i = 1; i <= 3000; ++i) csv += ConBuena("NROBONO", std::to_string(i)) + "\n";
  const Revision r = Revisa(csv);
  ASSERT_EQ(r.aceptadas.size(), 3000u);
  CierraMes();
  // Both files' bytes are taken with the month closed.
  const QByteArray dbf = Bytes("FACOCT2009.dbf"), cdx = Bytes("FACOCT2009.cdx");
  AbreMesExclusivo();
  int llamadas = 0;
  EXPECT_EQ(Graba(r, [&](int, int) { return ++llamadas < 2; }), Grabacion::kCancelada);
  CierraMes();
  // After the cancel, the table and index are byte-identical and the import's working table is
  // gone.
  EXPECT_EQ(Bytes("FACOCT2009.dbf"), dbf);
  EXPECT_EQ(Bytes("FACOCT2009.cdx"), cdx);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Data("FACOCT2009_IMP.dbf"))));
}

// A process killed at a random moment of the store leaves the month with
// none or all of the lines, and an index that finds each of them.
TEST_F(ImportarTest, AKillDuringTheStoreLeavesTheOldMonthOrTheWholeImport) {
  // Four thousand lines, each with its own bono from 1 to 4000.
  std::string csv = kEncabezado;
  for (int i = 1; i <= 4000; ++i) csv += ConBuena("NROBONO", std::to_string(i)) + "\n";
  const Revision r = Revisa(csv);
  ASSERT_EQ(r.aceptadas.size(), 4000u);
  // The provider is read in the parent before the month closes, since the child only gets a fresh
  // Engine.
  const Prestador prestador = PrestadorDe(state_.engine.Area(kAliasPersonal));
  CierraMes();
  // A fixed seed gives the same kill delays on every run.
  std::mt19937 azar(26);
  int antes = 0, todas = 0;
  for (int vuelta = 0; vuelta < 12; ++vuelta) {
    // The child stores with its own Engine and leaves through _exit, which skips the parent's exit
    // handlers and test teardown.
    const pid_t hijo = fork();
    ASSERT_NE(hijo, -1);
    if (hijo == 0) {
      storage::Engine e;
      std::string error;
      GrabaImportacion(&e.context(), Tabla(), prestador, r.aceptadas, {}, &error);
      _exit(0);
    }
    // The kill comes at a random moment between 0 and 250 milliseconds.
    usleep(std::uniform_int_distribution<useconds_t>(0, 250000)(azar));
    kill(hijo, SIGKILL);
    int status = 0;
    waitpid(hijo, &status, 0);
    // Opening the month settles what the kill left.
    storage::Engine e;
    // Opened unshared, as the import's own users would open it.
    ASSERT_TRUE(e.DBUSEAREA(true, "", Tabla(), "M", false));
    storage::WorkArea& m = e.Current();
    const uint32_t n = m.RECCOUNT();
    // The count must be 0 or a whole import, never part of one. Each round starts empty, so n is 0
    // or 4000.
    ASSERT_EQ(n % 4000, 0u) << "vuelta " << vuelta;
    (n == 0 ? antes : todas) += 1;
    if (n > 0) {
      // When the lines are there, the CLAVE order must find the last line's key, and a full walk
      // must see as many records as RECCOUNT reports.
      m.DBSETINDEX(Data("FACOCT2009"));
      ASSERT_EQ(m.ORDNAME(), "CLAVE");
      EXPECT_TRUE(m.DBSEEK("  12    4000", false));
      size_t vistas = 0;
      for (m.DBGOTOP(); !m.DBEOF(); m.DBSKIP(1)) ++vistas;
      EXPECT_EQ(vistas, n);
    }
    // Back to an empty month for the next round.
    if (n > 0) {
      e.DBCLOSEAREA();
      std::vector<storage::FieldDef> f = MonthlyFields();
      e.DBCREATE(Tabla(), f, {.replace_existing = true});
      ASSERT_TRUE(e.DBUSEAREA(true, "", Tabla(), "M", false));
      RebuildTags(e.Current(), Data("FACOCT2009.cdx"), MonthlyTags());
    }
  }
  // The two counters go to the test report, showing how many rounds ended each way.
  RecordProperty("antes", antes);
  RecordProperty("todas", todas);
}

// The command line: refusals printed with exit 1, the count stored with 0,
// a second run stopped unless forced, a sent month left alone.
TEST_F(ImportarTest, TheCommandLineImportsOrSaysWhyNot) {
  // The command line opens the data files itself.
  state_.engine.DBCLOSEALL();
  const std::string csv = Data("lineas.csv");
  const auto escribe = [&](const std::string& texto) {
    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.data(), static_cast<qint64>(texto.size()));
  };
  // Runs the command with both output and errors sent to one temporary file, and returns its exit
  // code. Only the first 4096 bytes are read back.
  const auto corre = [&](const std::string& mes, bool forzar, std::string* salida) {
    std::FILE* out = std::tmpfile();
    const int rc = ImportarDesdeLinea(
        {.datos = state_.CCAMINO, .mes = mes, .archivo = csv, .forzar = forzar}, out, out);
    std::rewind(out);
    char buf[4096];
    salida->assign(buf, std::fread(buf, 1, sizeof buf, out));
    std::fclose(out);
    return rc;
  };
  std::string salida;
  escribe(std::string(kEncabezado) + kBuena + "\n" + ConBuena("CODIGO", "999") + "\n");
  // One refused row gives exit 1, the refusal and a summary, and nothing is stored.
  EXPECT_EQ(corre("10/2009", false, &salida), 1);
  EXPECT_EQ(salida,
            "Fila 3: Este Código de Practica, NO Existe\n"
            "2 líneas, 1 pasan, 1 rechazadas: no se grabó ninguna.\n");
  EXPECT_EQ(RecordsOnDisk(), 0);

  escribe(std::string(kEncabezado) + kBuena + "\n");
  // The month can be given as mm/yyyy, as yyyy-mm or as the table name.
  EXPECT_EQ(corre("2009-10", false, &salida), 0);
  EXPECT_EQ(salida, "1 líneas grabadas en FACOCT2009.\n");
  EXPECT_EQ(corre("FACOCT2009", false, &salida), 1);
  // 34 bytes cover the message's first 33 characters, because "í" takes two bytes in UTF-8.
  EXPECT_EQ(salida.substr(0, 34), "Estas líneas ya fueron importadas");
  EXPECT_EQ(RecordsOnDisk(), 1);
  // forzar stores the repeated line anyway, making two records.
  EXPECT_EQ(corre("10/2009", true, &salida), 0);
  EXPECT_EQ(RecordsOnDisk(), 2);
  // Exit 2 marks a month that cannot be used: an invalid month number, or a month missing from the
  // register.
  EXPECT_EQ(corre("13/2009", false, &salida), 2);
  EXPECT_EQ(corre("11/2009", false, &salida), 2);
  EXPECT_EQ(salida, "prestadores: la facturación FACNOV2009 no está en el registro\n");

  // Once the month is marked sent, even a forced import is refused and the table keeps its two
  // records.
  OpenRegister();
  MarkSent();
  state_.engine.DBCLOSEALL();
  EXPECT_EQ(corre("10/2009", true, &salida), 2);
  EXPECT_EQ(salida, "prestadores: la facturación FACOCT2009 ya fue enviada a Varenta\n");
  EXPECT_EQ(RecordsOnDisk(), 2);
}

}  // namespace
}  // namespace app
