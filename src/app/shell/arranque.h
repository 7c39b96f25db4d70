// What the program is asked to do on its command line, and the working
// folder it runs in.
//
// The program's tables live under "..\..\Rudizoravudezoreru\Prestadores\"
// seen from its working folder, the installation's `Prestadores` folder.
// That folder is, in this order:
//   - the one named with `--instalacion DIR`;
//   - the current folder, when it already is an installation's
//     `Prestadores` folder (a demo installation, an installation copied in);
//   - the one named by the environment variable PRESTADORES_INSTALACION;
//   - the user's own data home: $XDG_DATA_HOME (default ~/.local/share)
//     /prestadores/Rudizoravudezoreru/Prestadores, private to the user.
// A DIR that holds Rudizoravudezoreru/Prestadores means that folder; a DIR
// that is such a `Prestadores` folder means itself.  Every name is found in
// any letter case (a copy made on another computer may be all upper case),
// so no installation is ever made beside one spelled otherwise.  A DIR that
// holds no installation is refused, never filled with a new one: only the
// data home is made when missing.
#ifndef PRESTADORES_APP_SHELL_ARRANQUE_H_
#define PRESTADORES_APP_SHELL_ARRANQUE_H_

#include <QString>
#include <string>
#include <vector>

namespace app {

// What the command line asks for.
enum class Pedido {
  kPrograma,
  kAyuda,
  kVersion,
  kDemo,
  kCopia,
  kRestaurar,
  kTraer,
  kImportar,
  kUsoErroneo
};

struct Linea {
  Pedido pedido = Pedido::kPrograma;
  std::string carpeta = {};  // --instalacion DIR, or --setup-demo DIR
  std::string traer = {};    // --traer ORIGEN: the folder or .zip to bring in (kTraer)
  std::string error = {};    // what was wrong with the line (kUsoErroneo)
  std::string copia = {};    // --copia CARPETA|ARCHIVO, --restaurar ARCHIVO
  // --importar MES ARCHIVO [--forzar] (kImportar)
  std::string mes = {};
  std::string archivo = {};
  bool forzar = false;
};

// Reads the arguments after the program's name.
Linea LeeLinea(const std::vector<std::string>& args);

// The text that --help prints.
std::string TextoDeUso();

// Where the process stands: its current folder and the environment values
// that choose the working folder.
struct Entorno {
  std::string actual = {};
  std::string instalacion = {};    // PRESTADORES_INSTALACION
  std::string xdg_data_home = {};  // XDG_DATA_HOME
  std::string home = {};           // HOME
};

// The values of this process.
Entorno EntornoDelProceso();

// Why a working folder was chosen.
enum class Origen { kOpcion, kActual, kEntorno, kPropia };

struct Destino {
  Origen origen = Origen::kPropia;
  std::string carpeta = {};  // absolute; the `Prestadores` folder
  // The folders looked in when the one named holds no installation; empty
  // when `carpeta` is to be used.
  std::vector<std::string> buscado = {};
};

// The entry of `dir` named `name` in any letter case (the one spelled so
// when it exists), or `name` itself when there is none.
std::string NombreEnCarpeta(const std::string& dir, const std::string& name);

// True when `folder` is an installation's `Prestadores` folder: it is named
// so and its parent is Rudizoravudezoreru (in any case).
bool EsCarpetaDeInstalacion(const std::string& folder);

// Chooses the working folder (see the top of this file).  Reads the folders
// named, to find their entries in any letter case; creates nothing.
Destino EligeCarpeta(const Linea& linea, const Entorno& entorno);

// Creates what is missing of `destino` (with `Datos` and `Enviados`) and
// makes it the current folder.  The user's own data home is made private:
// its folders 0700, and every file the run creates 0600.  When the folder
// cannot be made or used, or `destino` holds no installation, one stop box
// names it and says why, and the result is false: the program must end.
bool EntraEnCarpeta(const Destino& destino);

}  // namespace app

#endif  // PRESTADORES_APP_SHELL_ARRANQUE_H_
