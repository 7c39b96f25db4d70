#include "ui/platform/beep.h"

#include <QApplication>

namespace ui {
namespace {
int beeps = 0;
}  // namespace

void Beep() {
  ++beeps;
  QApplication::beep();
}

int BeepCount() { return beeps; }
void ResetBeepCount() { beeps = 0; }

}  // namespace ui
