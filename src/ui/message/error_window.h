// Run-time errors the system does not foresee: the routines being run, the
// report file "Error.log" and the modal error window.
#ifndef PRESTADORES_UI_MESSAGE_ERROR_WINDOW_H_
#define PRESTADORES_UI_MESSAGE_ERROR_WINDOW_H_

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "storage/engine.h"
#include "storage/error.h"

namespace ui {

// The system's routines being run, outermost first.  Each routine of the
// system that may meet a run-time error holds a Routine for its duration.
class Routine {
 public:
  explicit Routine(const char* name);
  ~Routine();
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  static const std::vector<std::string>& Active();
};

// The report written to the file: the description, the routines being run
// (innermost first) and every open table with its record number, record
// count and tags.
std::string ErrorReport(const storage::Error& e, storage::Engine& engine);

// What the error window offers and what the user chose.
enum class ErrorChoice { kQuit, kRetry, kDefault };

// Shows the modal error window for `e`: its description, "&Stack List",
// the absolute path of `log_file`, "&Quit", "&Retry" / "&Default" when `e` allows them, and
// "See Error.log file", which opens `log_file` in a text editor.
ErrorChoice ShowErrorWindow(const storage::Error& e, const QString& log_file);

// Routes the run-time errors of `engine` to "Error.log" in the working
// folder and the error window.  "&Quit" runs `quit` (default: ends the
// program with status 1).
void InstallErrorHandler(storage::Engine& engine, std::function<void()> quit = {});

}  // namespace ui

#endif  // PRESTADORES_UI_MESSAGE_ERROR_WINDOW_H_
