// The import run from the command line, without a display:
//   prestadores --importar MES ARCHIVO.csv [--forzar]
// in the installation whose data folder is `datos`.  MES is mm/aaaa,
// aaaa-mm or the month's file name (FACOCT2009).
//
// The month must be in the register and not sent.  Every line is read and
// checked (importacion.h); any refusal is printed as "Fila N: message" and
// nothing is stored.  Lines the month already holds stop the import too,
// unless `forzar`.  Otherwise every line is stored and the count printed.
// Returns the exit status: 0 stored, 1 refused or nothing stored, 2 a
// problem with the installation, the month or the file.
#ifndef PRESTADORES_APP_IMPORTAR_DESDE_LINEA_H_
#define PRESTADORES_APP_IMPORTAR_DESDE_LINEA_H_

#include <cstdio>
#include <string>

#include "app/importar/csv.h"

namespace app {

struct PedidoImportar {
  std::string datos;    // the installation's Datos folder, ending in '/'
  std::string mes;      // as typed
  std::string archivo;  // the CSV file
  bool forzar = false;
  Codificacion codificacion = Codificacion::kDetectar;
};

int ImportarDesdeLinea(const PedidoImportar& pedido, std::FILE* out, std::FILE* err);

// The month's file name for MES as typed; empty when MES names no month.
std::string MesDeLinea(const std::string& mes);

}  // namespace app

#endif  // PRESTADORES_APP_IMPORTAR_DESDE_LINEA_H_
