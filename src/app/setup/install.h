// The installation's tables and folders: what a first run creates when it
// is missing, and the demo installation.
#ifndef PRESTADORES_APP_SETUP_INSTALL_H_
#define PRESTADORES_APP_SETUP_INSTALL_H_

#include <string>

#include "app/app_state.h"

namespace app {

// Creates the data and outgoing folders, `Personal` (one record, CODIGO 0)
// and an empty `Archivos` with its index (tags Nombre, Fecha) when missing.
// Paths are those of `state`, relative to the working folder.
void EnsureInstallation(AppState& state);

// Creates synthetic `Nomencla` and `Diagnos` catalogues with their indexes
// in the data folder of `state`.
void CreateDemoCatalogues(AppState& state);

// Creates a complete demo installation under `root`
// (root/Rudizoravudezoreru/Prestadores): the tables, the catalogues, the
// provider data and one month of lines (see mes_demo.h).  Returns false with a message on
// stderr when it cannot.
bool SetupDemo(const std::string& root);

}  // namespace app

#endif  // PRESTADORES_APP_SETUP_INSTALL_H_
