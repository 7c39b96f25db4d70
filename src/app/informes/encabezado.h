// What the two billing reports share: the month they print, the provider's
// header lines, the footer, and the opening and closing of the month's file
// under `Factu`.
#ifndef PRESTADORES_APP_INFORMES_ENCABEZADO_H_
#define PRESTADORES_APP_INFORMES_ENCABEZADO_H_

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/mes/mes_actual.h"
#include "ui/report/report.h"

namespace app {

// The document name both reports print under.
inline const QString kDocumentoFacturacion = QStringLiteral("Listado De Facturación");

// Opens the month `nombre` under `Factu` (exclusive; with its index when
// `con_indice`) and selects it.  A name the system does not form is refused
// with a message; a failed opening shows the opening's message.  On failure
// only `Factu` is closed, so the register screen keeps its tables.
bool AbroFactu(AppState& state, const std::string& nombre, bool con_indice);

// Closes `Factu` when open and selects `Archivos` again.
void CierroFactu(storage::Engine& engine);

// The register record's DESCRIP as screen text, without leading and
// trailing blanks.
QString DescripcionDelMes(storage::Engine& engine);

// "Prestador :" with CODIGO right-aligned in 4, " - ", MATRICULA through
// "@E 999,999", " - " and RAZON; then "Fecha: " and today's date.
ui::RptTexts LineasPrestador(storage::Engine& engine);

// "- Confeccionado el " today's date " Hora :" the time " Página: " and the
// page number of `*report` right-aligned in 3, computed when printed.
ui::RptTexts PieDePagina(std::shared_ptr<ui::TReport*> report);

// `picture` ("@E 999,999.99"), widened by whole digits as far as `valor`
// needs ("@E 9,999,999.99" for 1234567.5), so that a total never prints as
// asterisks.  A value that fits keeps the picture as it is.
std::string PictureQueCabe(double valor, const std::string& picture);

// The name a PDF of the report is offered under: `informe`, a blank and the
// month's base name ("Detalle FACSET2026").
QString NombreDeArchivo(const QString& informe, const std::string& nombre);

}  // namespace app

#endif  // PRESTADORES_APP_INFORMES_ENCABEZADO_H_
