/*
 * Keeps the program's work areas in a vector whose index is the work-area number minus one, and
 * keeps current_ as the selected number, 0 for none. DBUSEAREA opens a WorkArea, puts it in the
 * first empty slot so that numbers of closed areas are reused, and makes it current. SELECT, Find
 * and Area all look an alias up by scanning the slots, ignoring case. Failures go to the context's
 * error handler through Raise, and a closed area is moved out of its slot before Close runs, so
 * the slot is freed even when Close throws.
 */
#include "storage/engine.h"

#include "storage/ascii.h"
#include "storage/path.h"

namespace storage {

// A destructor must not let an exception escape, so a StorageError from Close is dropped and the
// loop goes on to the next area.
Engine::~Engine() {
  for (auto& wa : areas_) {
    if (!wa) continue;
    try {
      wa->Close();
    } catch (const StorageError&) {
    }
  }
}

void Engine::DBCREATE(std::string_view path, std::vector<FieldDef> structure,
                      const CreateOptions& options) {
  CreateTable(&ctx_, path, std::move(structure), options);
}

bool Engine::DBUSEAREA(bool new_area, std::string_view driver, std::string_view path,
                       std::string_view alias, std::optional<bool> shared, bool readonly) {
  // The refusal allows kDefault, so a handler that picks it makes this call return false. neterr
  // is cleared so that NETERR does not report an earlier refusal.
  if (!new_area || !driver.empty()) {
    ctx_.neterr = false;
    ctx_.Raise(Error::Misuse(ErrorCode::kArgument, "DBUSEAREA", std::string(path),
                             "Only new work areas with the default driver are supported")
                   .WithDefault());
    return false;
  }
  return DBUSEAREA(
      path, alias,
      {.shared = shared.value_or(ctx_.settings.shared_by_default), .readonly = readonly});
}

bool Engine::DBUSEAREA(std::string_view path, std::string_view alias, const OpenOptions& options) {
  ctx_.neterr = false;
  // The name is upper-cased here, so the stored alias and the duplicate check below both use one
  // case.
  std::string name = AsciiUpper(alias.empty() ? BaseName(path) : std::string(alias));
  if (name.empty()) {
    ctx_.Raise(Error::Misuse(ErrorCode::kArgument, "DBUSEAREA", std::string(path), "No alias")
                   .WithDefault());
    return false;
  }
  if (Find(name) != nullptr) {
    ctx_.Raise(Error::Misuse(ErrorCode::kAliasInUse, "DBUSEAREA", std::string(path),
                             "Alias already in use: " + name)
                   .WithDefault());
    return false;
  }
  // A null result means the open was refused (with NETERR set) or a raised error ended with its
  // default; no slot is taken then.
  std::unique_ptr<WorkArea> wa = WorkArea::Open(&ctx_, path, name, options);
  if (!wa) return false;
  // First free slot: with areas 1 and 3 open and 2 closed, the new area lands at index 1 and
  // becomes number 2.
  size_t slot = 0;
  while (slot < areas_.size() && areas_[slot]) ++slot;
  if (slot == areas_.size()) areas_.emplace_back();
  areas_[slot] = std::move(wa);
  current_ = static_cast<int>(slot) + 1;
  return true;
}

void Engine::DBCLOSEAREA() {
  // current_ is left pointing at the emptied slot, so Current() raises kNoTable until another area
  // is selected.
  if (current_ == 0 || !areas_[current_ - 1]) return;
  std::unique_ptr<WorkArea> wa = std::move(areas_[current_ - 1]);
  wa->Close();
}

void Engine::DBCLOSEALL() {
  // areas_ is emptied before any Close runs, so the engine already shows no areas if a close
  // throws.
  std::vector<std::unique_ptr<WorkArea>> all = std::move(areas_);
  areas_.clear();
  current_ = 0;
  // Close every area even when one of them fails, then report the first
  // failure.
  std::exception_ptr first;
  for (auto& wa : all) {
    if (!wa) continue;
    try {
      wa->Close();
    } catch (const StorageError&) {
      if (!first) first = std::current_exception();
    }
  }
  // Only the first failure is rethrown; later ones are dropped.
  if (first) std::rethrow_exception(first);
}

int Engine::SELECT(std::string_view alias) const {
  for (size_t i = 0; i < areas_.size(); ++i) {
    if (areas_[i] && EqualsIgnoreCase(areas_[i]->alias(), alias)) return static_cast<int>(i) + 1;
  }
  return 0;
}

void Engine::DBSELECTAREA(std::string_view alias) {
  int n = SELECT(alias);
  if (n == 0) {
    ctx_.Raise(Error::Misuse(ErrorCode::kNoAlias, "DBSELECTAREA", "",
                             "Alias does not exist: " + std::string(alias)));
    return;
  }
  current_ = n;
}

void Engine::DBSELECTAREA(int number) {
  // A number past the open areas is accepted as it is; Current() then raises kNoTable.
  if (number < 0) number = 0;
  current_ = number;
}

WorkArea& Engine::Current() {
  if (current_ < 1 || static_cast<size_t>(current_) > areas_.size() || !areas_[current_ - 1]) {
    // This error allows neither retry nor default, and a handler choice the error does not allow
    // makes Raise throw, so the dereference below only runs on an open area.
    ctx_.Raise(Error::Misuse(ErrorCode::kNoTable, "", "", "Work area not in use"));
  }
  return *areas_[current_ - 1];
}

WorkArea* Engine::Find(std::string_view alias) const {
  int n = SELECT(alias);
  return n == 0 ? nullptr : areas_[n - 1].get();
}

WorkArea& Engine::Area(std::string_view alias) {
  WorkArea* wa = Find(alias);
  // As in Current(), kNoAlias allows no other action, so Raise throws before the null pointer is
  // dereferenced.
  if (wa == nullptr) {
    ctx_.Raise(
        Error::Misuse(ErrorCode::kNoAlias, "", "", "Alias does not exist: " + std::string(alias)));
  }
  return *wa;
}

std::vector<WorkArea*> Engine::Areas() const {
  std::vector<WorkArea*> out;
  for (auto& wa : areas_) {
    if (wa) out.push_back(wa.get());
  }
  return out;
}

}  // namespace storage
