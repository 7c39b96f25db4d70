// The register's tables open on a month (October 2009) whose file is open as
// `Factuaux` and `Factu`, as the voucher list has them, for the tests of the
// entry form and of storing lines.  The catalogues carry a few entries of
// known codes besides the demo ones.
#ifndef PRESTADORES_TESTS_APP_PRACTICAS_FIXTURE_H_
#define PRESTADORES_TESTS_APP_PRACTICAS_FIXTURE_H_

#include <QFile>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "facturacion_fixture.h"

namespace app {

class PracticasFixture : public FacturacionFixture {
 protected:
  static constexpr const char* kMes = "FACOCT2009";

  void SetUp() override {
    FacturacionFixture::SetUp();
    AddCatalogueEntries();
  }

  // Opens the register's tables and creates the month.
  void OpenRegister() {
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 10, 2009);
  }
  // ... and opens the month's file as the voucher list does.
  void OpenMonth() {
    OpenRegister();
    const std::string path = state_.CCAMINO + kMes;
    std::vector<TableDesc> abase = {{path, kAliasFactuaux, true, path},
                                    {path, kAliasFactu, true, path}};
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    state_.engine.Area(kAliasNomencla).ORDSETFOCUS("Codigo");
  }
  void MarkSent() {
    storage::WorkArea& a = state_.engine.Area(kAliasArchivos);
    ASSERT_TRUE(a.RLOCK());
    a.FieldPut("ENVIADO", true);
    a.DBUNLOCK();
  }

  // The record `recno` of the month's file as it stands on disk, deletion
  // mark first (header 674 bytes, records 108).
  std::string RecordOnDisk(int recno) {
    QFile f(QString::fromStdString(Data(std::string(kMes) + ".dbf")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    f.seek(674 + (recno - 1) * 108);
    return f.read(108).toStdString();
  }
  // Number of records in the month's file, from its header.
  int RecordsOnDisk() {
    QFile f(QString::fromStdString(Data(std::string(kMes) + ".dbf")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(8);
    return static_cast<uint8_t>(h[4]) | static_cast<uint8_t>(h[5]) << 8 |
           static_cast<uint8_t>(h[6]) << 16 | static_cast<uint8_t>(h[7]) << 24;
  }
  // Field bytes of a record read by RecordOnDisk, by the monthly layout.
  static std::string Field(const std::string& record, const char* name) {
    struct F {
      const char* name;
      int offset, width;
    };
    static constexpr F kLayout[] = {
        {"CODLOC", 1, 4},      {"NROBONO", 5, 8},     {"BARRA", 13, 2},  {"FECHA", 15, 8},
        {"HORA", 23, 4},       {"CANT", 27, 4},       {"DIGITO", 31, 2}, {"CODIGO", 33, 8},
        {"IMPORTE", 41, 11},   {"PORCENTAJE", 52, 6}, {"DIAG1", 58, 4},  {"DIAG2", 62, 4},
        {"DIAG3", 66, 4},      {"DIAG4", 70, 4},      {"DIAG5", 74, 4},  {"CODPRESCRI", 78, 4},
        {"MATPRESCRI", 82, 6}, {"CODPRE", 88, 4},     {"MATPRE", 92, 6}, {"CRC", 98, 10}};
    for (const F& f : kLayout) {
      if (std::string(name) == f.name) return record.substr(f.offset, f.width);
    }
    ADD_FAILURE() << name;
    return {};
  }

  // The integrity code worked out here from its definition: the sum in ten
  // characters with two decimals, each byte XOR 10 and rotated left by its
  // position mod 8.
  static std::string ExpectedCrc(double nrobono, double hora, double importe, double codigo) {
    const double total = nrobono + hora + importe + codigo;
    char text[64];
    // to_chars: a point whatever the locale the tests run under.
    const auto end =
        std::to_chars(text, text + sizeof text, total, std::chars_format::fixed, 2).ptr;
    std::string s(text, end);
    s = s.size() <= 10 ? std::string(10 - s.size(), ' ') + s : std::string(10, '*');
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned x = static_cast<uint8_t>(s[i]) ^ 10u;
      const unsigned r = i % 8;
      s[i] = static_cast<char>(((x << r) | (x >> (8 - r))) & 0xFF);
    }
    return s;
  }

 private:
  // Procedures (4, 420101) and (3, 330101); diagnoses A01, B02, C03 and D04.
  void AddCatalogueEntries() {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Nomencla", "N", false));
    storage::WorkArea& n = e.Current();
    n.DBSETINDEX(state_.CCAMINO + "Nomencla");
    for (auto [digito, codigo] : {std::pair{4.0, 420101.0}, std::pair{3.0, 330101.0}}) {
      n.DBAPPEND();
      n.FieldPut("DIGITO", digito);
      n.FieldPut("CODIGO", codigo);
      n.FieldPut("DESCRIP", std::string("PRACTICA DE PRUEBA"));
    }
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Diagnos", "D", false));
    storage::WorkArea& d = e.Current();
    d.DBSETINDEX(state_.CCAMINO + "Diagnos");
    for (const char* clave : {"A01 ", "B02 ", "C03 ", "D04 "}) {
      d.DBAPPEND();
      d.FieldPut("CLAVE", std::string(clave));
      d.FieldPut("DESCRIP", std::string("DIAGNOSTICO DE PRUEBA"));
    }
  }
};

}  // namespace app

#endif  // PRESTADORES_TESTS_APP_PRACTICAS_FIXTURE_H_
