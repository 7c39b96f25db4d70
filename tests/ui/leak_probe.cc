// A button whose action leaks one block, clicked once under the offscreen
// platform. Run under the leak checker with the screen tests' suppressions,
// the report must name the block: a suppression that matched anything under
// a Qt callback would hide every leak made by a button's action.
#include <QApplication>
#include <QPushButton>
#include <cstdlib>

namespace {
// Written through a volatile so the compiler keeps the allocation.
char* volatile g_sink = nullptr;

void LeakOneBlock() {
  g_sink = new char[96];
  g_sink = nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QPushButton button(QStringLiteral("Aceptar"));
  QObject::connect(&button, &QPushButton::clicked, &LeakOneBlock);
  button.show();
  button.click();
  return 0;
}
