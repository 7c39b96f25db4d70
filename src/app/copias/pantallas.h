// The copy screens: "Copia de Seguridad" (choose a folder, write the copy,
// say where it went) and "Restaurar Copia" (choose a copy, show what it
// holds, ask, restore, say so), their menu entry, and the automatic copy
// taken before a step that destroys data.
#ifndef PRESTADORES_APP_COPIAS_PANTALLAS_H_
#define PRESTADORES_APP_COPIAS_PANTALLAS_H_

#include <QString>
#include <string>

#include "app/app_state.h"

class QMenuBar;

namespace app {

// The installation's `Prestadores` folder, absolute: the one that holds
// the tables' folder `state.CCAMINO`.
std::string CarpetaInstalacion(const AppState& state);

void COPIASEGURIDAD(AppState& state);
void RESTAURACOPIA(AppState& state);

// Adds the "Copias" pull-down with both screens.
void AgregaMenuCopias(QMenuBar* bar, AppState& state);

// Writes an automatic copy before `motivo` ("Eliminar FACSET2026").  When
// it cannot be written the user is told why and asked whether to go on
// without it (default No).  True: go on.
bool CopiaAntesDe(const AppState& state, const std::string& motivo);

}  // namespace app

#endif  // PRESTADORES_APP_COPIAS_PANTALLAS_H_
