// The set of work areas of one program run, with the current work area, the
// program-wide table settings and the NETERR flag.
//
// Operations named after the conventional table-layer calls (DBUSEAREA,
// SELECT, ...) live here when they choose or create work areas; record-level
// operations live on WorkArea and are reached through Current() or
// Area(alias).
#ifndef PRESTADORES_STORAGE_ENGINE_H_
#define PRESTADORES_STORAGE_ENGINE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/context.h"
#include "storage/work_area.h"

namespace storage {

class Engine {
 public:
  Engine() = default;
  ~Engine();  // closes every work area; errors while closing are swallowed
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Context& context() { return ctx_; }
  Settings& settings() { return ctx_.settings; }
  void SetErrorHandler(ErrorHandler handler) { ctx_.error_handler = std::move(handler); }

  // Creates a table (see CreateTable in work_area.h).
  void DBCREATE(std::string_view path, std::vector<FieldDef> structure,
                const CreateOptions& options = {});

  // Opens a table in a new work area under `alias` (the file's base name
  // when empty) and makes it current.  `shared` absent means the settings'
  // default.  Returns false when the open failed: NETERR() tells whether the
  // file was held elsewhere.  `new_area` must be true and `driver` empty
  // (the default table kind); they are kept for the conventional signature.
  bool DBUSEAREA(bool new_area, std::string_view driver, std::string_view path,
                 std::string_view alias = {}, std::optional<bool> shared = std::nullopt,
                 bool readonly = false);
  // The same with every option of the open given (see OpenOptions).
  bool DBUSEAREA(std::string_view path, std::string_view alias, const OpenOptions& options);
  bool NETERR() const { return ctx_.neterr; }

  // Closes the current work area / every work area.
  void DBCLOSEAREA();
  void DBCLOSEALL();

  // Number of the work area open under `alias` (any case), 0 if none.
  int SELECT(std::string_view alias) const;
  // Number of the current work area, 0 if none.
  int SELECT() const { return current_; }
  // Makes the work area of `alias` current; raises kNoAlias if none.
  void DBSELECTAREA(std::string_view alias);
  void DBSELECTAREA(int number);

  // The current work area; raises kNoTable when there is none.
  WorkArea& Current();
  // The work area of `alias`; raises kNoAlias when there is none.
  WorkArea& Area(std::string_view alias);
  // The work area of `alias`, or nullptr.
  WorkArea* Find(std::string_view alias) const;
  // Open work areas in number order.
  std::vector<WorkArea*> Areas() const;

 private:
  Context ctx_;
  std::vector<std::unique_ptr<WorkArea>> areas_;  // index = number - 1
  int current_ = 0;
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_ENGINE_H_
