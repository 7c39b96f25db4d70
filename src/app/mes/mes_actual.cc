/*
 * Reads the current month from the Archivos register, and checks a month table's name and
 * completeness before screens work on it. MesCompleto may let the user accept a short table, and
 * then rebuilds that table's index.
 */
#include "app/mes/mes_actual.h"

#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "storage/path.h"
#include "storage/work_area.h"
#include "ui/message/msg_box.h"

namespace app {

std::string MesActual(storage::Engine& engine) {
  storage::WorkArea* archivos = engine.Find(kAliasArchivos);
  if (archivos == nullptr || archivos->DBEOF()) return {};
  std::string nombre = archivos->GetText("NOMBRE");
  // When NOMBRE is all blanks, find_last_not_of gives npos, npos + 1 is 0, and the whole text is
  // erased.
  nombre.erase(nombre.find_last_not_of(' ') + 1);
  return nombre;
}

bool NombreDeMesValido(storage::Engine& engine, const std::string& nombre) {
  if (IsMonthlyBaseName(nombre)) return true;
  storage::WorkArea* archivos = engine.Find(kAliasArchivos);
  // Without an open register, the name is shown in code page 850.
  const int cp = archivos != nullptr ? archivos->codepage() : 850;
  ui::MSGSTOP(QStringLiteral("El Registro No Corresponde a Un Archivo de Facturación:\r\n") +
                  TablaTexto(nombre, cp),
              ui::kAtencion);
  return false;
}

bool MesCompleto(storage::Engine& engine, const char* alias, const std::string& nombre,
                 bool ofrecer_aceptar) {
  storage::WorkArea& factu = engine.Area(alias);
  const uint32_t faltan = factu.missing_records();
  // A whole table returns at once, with no message.
  if (faltan == 0) return true;
  const QString cabecera = QString::number(factu.stated_count());
  // Example: a header of 60 with 3 records missing shows 60 and 57.
  const QString enteros = QString::number(factu.stated_count() - faltan);
  const QString dano = QStringLiteral("El Archivo ") + QString::fromLatin1(nombre.c_str()) +
                       QStringLiteral(" Está Dañado:\r\nSu Cabecera Indica ") + cabecera +
                       QStringLiteral(" Registros, Pero Contiene Sólo ") + enteros +
                       QStringLiteral(" Completos.\r\n\r\n");
  if (!ofrecer_aceptar) {
    ui::MSGSTOP(dano + QStringLiteral("No Se Modificó. Restaure Una Copia del Archivo, o Acepte "
                                      "Los Registros Que Contiene Desde \"Genera Archivo\"."),
                ui::kAtencion);
    return false;
  }
  if (!ui::MSGNOYES(dano + QStringLiteral("¿Acepta Los ") + enteros +
                        QStringLiteral(" Registros Que Contiene y Desea Continuar?\r\n"
                                       "(Si No, Restaure Una Copia del Archivo)"),
                    ui::kAtencion)) {
    return false;
  }
  // If accepting fails, false is returned and the index is left as it was.
  if (!factu.AcceptHeldRecords()) return false;
  // Its index knew the records that are gone: it is built again from the
  // ones that stay.
  const std::string& tabla = factu.path();
  // The index file sits beside the table, under the table's base name with .cdx.
  RebuildTags(factu, storage::DirName(tabla) + storage::BaseName(tabla) + ".cdx", MonthlyTags());
  return true;
}

}  // namespace app
