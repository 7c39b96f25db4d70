// Opening a screen's tables from a descriptor list (DBUSE_), month names
// (NOMBREMES) and the incremental prefix search (LOCALIZA).
#ifndef PRESTADORES_APP_UTILES_DBUSE_H_
#define PRESTADORES_APP_UTILES_DBUSE_H_

#include <optional>
#include <string>
#include <vector>

#include "storage/engine.h"

namespace app {

// One entry of a descriptor list.
struct TableDesc {
  std::string path;                  // without extension; becomes the alias once opened
  std::string alias;                 // empty: none
  std::optional<bool> shared;        // absent: shared
  std::optional<std::string> index;  // absent or empty: no index
  // False: the table's structural index is not opened with it, whatever
  // state it is in (the index is about to be built again).
  bool structural_index = true;
};

// Opens every table of `abases` in order.  Returns false after showing the
// message for the first entry that fails (see dbuse.cc).
bool DBUSE_(storage::Engine& engine, std::vector<TableDesc>& abases);

// Whether the index file `index` (without extension) of the table `table`
// can serve the screens: missing, refused by the table layer as damaged or
// lacking a tag the system orders by (what DBUSE_ answers with the message
// that asks for a reorganisation) is kReorganizar; a table that cannot be
// opened (held elsewhere, missing, damaged) is kOtraFalla, left for DBUSE_
// to report.  Shows nothing; leaves no work area open.
enum class EstadoIndice { kUtilizable, kReorganizar, kOtraFalla };
EstadoIndice ESTADOINDICE(storage::Engine& engine, const std::string& table,
                          const std::string& index);

// The Spanish name of month `nmes` into `cmes`; other numbers leave it.
void NOMBREMES(int nmes, std::string& cmes);

// Moves the current work area to the first record whose key in the
// controlling tag starts with `ckey` less its last character; stays put when
// there is none.
void LOCALIZA(storage::Engine& engine, const std::string& ckey);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_DBUSE_H_
