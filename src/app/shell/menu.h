// The program: start-up (MENU), the main window with its bars and menu, the
// blue gradient (FILLBLUE) and the orderly exit (SALIR).
#ifndef PRESTADORES_APP_SHELL_MENU_H_
#define PRESTADORES_APP_SHELL_MENU_H_

#include <QColor>
#include <QString>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/shell/single_instance.h"

class QMenuBar;
class QPainter;
class QRect;
class QWidget;

namespace app {

// "Prestadores - Varenta  Trabajando Con El Prestador  " + the name.
QString TitleText(const AppState& state);

// Windows colour number of gradient band `n` (1-based): red 45, green 130,
// blue 261 - n, with blue passed on unclamped.
long FillBlueColorValue(int n);
// How a colour number is shown: blue values above 255 show as 255, those
// below 0 as 0.
QColor FillBlueColor(long value);
// Paints the gradient into the client rectangle `client`: floor(h/3) bands
// of 3 rows; the last h mod 3 rows keep the background.
void FILLBLUE(QPainter& p, const QRect& client);

// Closes every table and the main window.
void SALIR(AppState& state);

// The user's manual: "manual de uso.pdf" of the working folder (in any
// letter case), else the one
// installed with the program (share/prestadores beside its bin folder).
QString ManualDeUso();
// "&Manual de Uso del Sistema": opens the manual, or says why it cannot;
// at the chapter named `capitulo` where the PDF viewer can go to one.
void MANUALDEUSO(const QString& capitulo = {});
// The manual's chapter about `ventana` (a window of the program, or a box
// shown over one): the name of its destination in the PDF, or empty for the
// manual's start.
QString CapituloDelManual(const QWidget* ventana);
// F1 in any window of the program does what "&Manual de Uso del Sistema"
// does, at the chapter about that window.  Installed once on the
// application; a second call changes nothing.
void InstalaAyudaF1();

// The menu bar of the main window.
QMenuBar* BUILDMENU(AppState& state);

// The start-up of MENU up to the shown main window, and its event loop.
class Shell {
 public:
  // `exe_name` names the single-instance lock.
  Shell(AppState& state, std::string exe_name);
  ~Shell();

  // Steps 1 to 15 up to showing the window.  False when the program must end
  // without a window (another copy runs, or Personal cannot be opened).
  bool Start();
  // Runs until the main window is closed.
  void Run();

 private:
  AppState& state_;
  std::string exe_name_;
  std::unique_ptr<SingleInstance> instance_;
};

// MENU: the whole program.  Returns the process status.
int MENU(AppState& state, const std::string& exe_name);

}  // namespace app

#endif  // PRESTADORES_APP_SHELL_MENU_H_
