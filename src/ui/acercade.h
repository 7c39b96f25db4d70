// The about box of the program (MUESTROACERCADE), built on the template
// ACERCADE: the fund's bitmap, the system's name and the version text.
#ifndef PRESTADORES_UI_ACERCADE_H_
#define PRESTADORES_UI_ACERCADE_H_

#include <QString>

namespace ui {

// Shows the about box with `version` (for example "Version Noviembre/09"),
// modal and centred, and returns when it is closed.
void MUESTROACERCADE(const QString& version);

}  // namespace ui

#endif  // PRESTADORES_UI_ACERCADE_H_
