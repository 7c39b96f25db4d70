// The about box of the program (MUESTROACERCADE), built on the template
// ACERCADE: the fund's bitmap, the system's name and the version text.
#ifndef PRESTADORES_APP_SHELL_ACERCADE_H_
#define PRESTADORES_APP_SHELL_ACERCADE_H_

#include <QString>

namespace app {

// Shows the about box with `version` (for example "Version Noviembre/09"),
// modal and centred, and returns when it is closed.
void MUESTROACERCADE(const QString& version);

}  // namespace app

#endif  // PRESTADORES_APP_SHELL_ACERCADE_H_
