// The demo installation's provider and month: enough data to open the
// register, print both reports and generate the submission at once.
#ifndef PRESTADORES_APP_SETUP_MES_DEMO_H_
#define PRESTADORES_APP_SETUP_MES_DEMO_H_

#include <string>

#include "app/app_state.h"

namespace app {

// The month the demo fills: the one before today's, or January in January,
// always of the current year.
int MesDemo();

// Gives `Personal` demo provider data when its CODIGO is still 0.
void PrestadorDemo(AppState& state);

// Creates the demo month (MesDemo() of the current year) through the
// register's creation step and stores its 60 procedure lines, 25 vouchers of
// three localities, through the entry form's store routine, so every line
// carries its integrity code; then writes the count into the register
// record.  Codes and diagnoses are taken from the catalogues among those in
// force.  Needs the provider data and the catalogues; does nothing when the
// month exists already.  Returns false with `error` set when a line could
// not be stored.  Every table it opens is closed again.
bool MesDeDemo(AppState& state, std::string* error);

}  // namespace app

#endif  // PRESTADORES_APP_SETUP_MES_DEMO_H_
