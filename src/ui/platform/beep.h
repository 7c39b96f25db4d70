// The warning beep of the screen toolkit.  Every control that signals a
// refused action with a sound calls Beep, so tests can count the beeps.
#ifndef PRESTADORES_UI_PLATFORM_BEEP_H_
#define PRESTADORES_UI_PLATFORM_BEEP_H_

namespace ui {

// Sounds the platform's warning beep and counts it.
void Beep();

// Number of beeps since the program started (or since ResetBeepCount).
int BeepCount();
void ResetBeepCount();

}  // namespace ui

#endif  // PRESTADORES_UI_PLATFORM_BEEP_H_
