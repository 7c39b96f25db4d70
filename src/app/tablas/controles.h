// The control ids of every dialog template in resources/templates, one
// definition each, in a namespace per template named after it.  A screen
// and its tests name a control by what it is (`muestra::kNueva`), never by
// the number the template gives it.
//
// The provider's code, registration number and name sit on the same three
// ids at the top of several templates: they are defined once, in
// `cabecera`, and brought into each template that shows them.
#ifndef PRESTADORES_APP_TABLAS_CONTROLES_H_
#define PRESTADORES_APP_TABLAS_CONTROLES_H_

#include <array>

namespace app {

// The provider's identification above the billing screens.
namespace cabecera {
constexpr int kCodigo = 101;
constexpr int kMatricula = 102;
constexpr int kRazon = 103;
}  // namespace cabecera

// PERSONALES: the provider's own data.
namespace personales {
using cabecera::kCodigo;
using cabecera::kMatricula;
using cabecera::kRazon;
constexpr int kCalle = 104;
constexpr int kNro = 105;
constexpr int kPiso = 106;
constexpr int kDpto = 107;
constexpr int kCodPostal = 108;
constexpr int kLocalidad = 109;
constexpr int kProvincia = 110;
constexpr int kCodArea = 111;
constexpr int kTelefono = 112;
constexpr int kTelefono2 = 113;
constexpr int kEmail = 114;
constexpr int kCodCuil = 115;
constexpr int kNroCuil = 116;
constexpr int kDigCuil = 117;
constexpr int kAcepta = 500;
constexpr int kSalir = 540;
}  // namespace personales

// MUESTRA: the register of billing files.
namespace muestra {
using cabecera::kCodigo;
using cabecera::kMatricula;
using cabecera::kRazon;
constexpr int kLista = 600;
constexpr int kNueva = 500;
constexpr int kModifica = 510;
constexpr int kGeneraArchivo = 520;
constexpr int kImprimeDetalle = 530;
constexpr int kSalir = 540;
constexpr int kElimina = 550;
constexpr int kImprimeResumen = 560;
constexpr int kReorganiza = 570;
constexpr int kRevisar = 580;
}  // namespace muestra

// GENERA: the month and year of a new billing file.
namespace genera {
using cabecera::kCodigo;
using cabecera::kMatricula;
using cabecera::kRazon;
constexpr int kMes = 104;
constexpr int kAno = 105;
constexpr int kAcepta = 500;
constexpr int kSalir = 540;
}  // namespace genera

// MUESTRABUSCA: the vouchers of a month.
namespace muestrabusca {
using cabecera::kCodigo;
using cabecera::kMatricula;
using cabecera::kRazon;
constexpr int kLista = 600;
constexpr int kCodLoc = 400;
constexpr int kNroBono = 401;
constexpr int kAnadir = 500;
constexpr int kModifica = 510;
constexpr int kImportar = 520;
constexpr int kElimina = 530;
constexpr int kSalir = 540;
}  // namespace muestrabusca

// REVISION: the findings of the month's pre-check.
namespace revision {
using cabecera::kCodigo;
using cabecera::kMatricula;
using cabecera::kRazon;
constexpr int kLista = 600;
constexpr int kModificar = 510;
constexpr int kImprimir = 530;
constexpr int kSalir = 540;
}  // namespace revision

// PRACTICAS: the entry form of vouchers and procedures.
namespace practicas {
using cabecera::kCodigo;
using cabecera::kMatricula;
using cabecera::kRazon;
constexpr int kCodLoc = 104;
constexpr int kNroBono = 105;
constexpr int kBarra = 106;
constexpr int kFecha = 107;
constexpr int kHora = 108;
constexpr int kImporte = 109;
constexpr int kPorcentaje = 110;
constexpr int kCodPrescri = 127;
constexpr int kMatPrescri = 128;
constexpr std::array<int, 5> kDiag = {112, 114, 116, 118, 120};
constexpr std::array<int, 5> kBuscaDiag = {111, 113, 115, 117, 119};
constexpr int kDigito = 122;
constexpr int kTipo = 123;
constexpr int kBuscaNomencla = 124;
constexpr int kCodigoPractica = 125;
constexpr int kCant = 126;
constexpr int kCaja1 = 301;  // the permanent-data boxes 1 to 12: 301 to 312
constexpr int kAcepta = 500;
constexpr int kSalir = 540;
constexpr int kLista = 600;
}  // namespace practicas

// BUSCADIAG: the diagnosis look-up.
namespace buscadiag {
constexpr int kClave = 101;
constexpr int kDescrip = 102;
constexpr int kAviso = 199;
constexpr int kAcepta = 500;
constexpr int kImprime = 530;
constexpr int kSalir = 540;
constexpr int kLista = 600;
}  // namespace buscadiag

// BUSCANOMENCLA: the nomenclator look-up.
namespace buscanomencla {
constexpr int kDigito = 101;
constexpr int kCodigo = 102;
constexpr int kDescrip = 103;
constexpr int kAviso = 199;
constexpr int kAcepta = 500;
constexpr int kImprime = 530;
constexpr int kSalir = 540;
constexpr int kLista = 600;
}  // namespace buscanomencla

// CONSULTAFECHAS: how current the catalogues are.
namespace consultafechas {
constexpr int kLogo = 21;
constexpr int kNomenclador = 101;
constexpr int kDiagnosticos = 102;
constexpr int kMarco = 117;
constexpr int kSalir = 540;
}  // namespace consultafechas

// ACERCADE: the about box.
namespace acercade {
constexpr int kLogo = 21;
constexpr int kVersion = 101;
constexpr int kMarco = 117;
constexpr int kSalir = 540;
}  // namespace acercade

}  // namespace app

#endif  // PRESTADORES_APP_TABLAS_CONTROLES_H_
