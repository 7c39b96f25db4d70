// Bringing the data of an installation copied from another computer into
// this one ("Traer Datos de Otra PC", `prestadores --traer ORIGEN`).
//
// ORIGEN is a folder or a .zip file (names with '\' as separator included)
// holding an installation: its `Rudizoravudezoreru\Prestadores\Datos`, its
// `Prestadores\Datos`, or the `Datos` folder itself, every name in any
// letter case.  Nothing of the destination changes until the source has
// passed every check:
//   - every table opens with the table layer and holds every record its
//     header counts; a damaged table refuses the whole import, naming it;
//   - a name present in two letter cases keeps the table with data over an
//     empty one (a provider table with code 0 is empty), then the one with
//     more records, then the newer; the summary says which was left;
//   - the program's tables take their usual names (Personal.dbf,
//     FACNOV2026.cdx, ...); other files keep theirs;
//   - every index missing, refused by the layer or lacking a tag is built
//     again; months on disk that the register lacks are added to it with
//     their line counts.
// The new `Datos` and `Enviados` are prepared beside the installation's,
// which then move whole into `Copias\Antes de Traer <fecha>` and give way to
// them; the source's submission files join those already sent.  Every file
// brought is writable by this user alone.
#ifndef PRESTADORES_APP_SETUP_TRAER_H_
#define PRESTADORES_APP_SETUP_TRAER_H_

#include <QString>
#include <functional>
#include <string>

namespace app {

struct Traida {
  bool hecha = false;
  QString error = {};    // why nothing was brought (names the file); empty when done
  QString antes = {};    // what the source holds, shown before anything changes
  QString despues = {};  // what the installation holds once it is done
  QString copia = {};    // where the previous data went
};

struct OpcionesTraer {
  std::string origen = {};   // the folder or .zip to bring
  std::string destino = {};  // the installation's `Prestadores` folder (made when missing)
  // Asked with the summary of the source before anything changes; false
  // stops with nothing changed.  Absent: yes.
  std::function<bool(const QString& resumen)> confirma = {};
};

// Brings the data (see the top of this file).  Shows nothing; needs no
// display.
Traida TraerDatos(const OpcionesTraer& opciones);

}  // namespace app

#endif  // PRESTADORES_APP_SETUP_TRAER_H_
