// The one description of every table of the system: the fields of the
// monthly billing file and of the installation's tables, every index file's
// tags with their key expressions in file order, the month names and codes,
// and how a monthly file's base name is formed.
//
// Screens, index rebuilds and the installation take their definitions from
// here and nowhere else.
#ifndef PRESTADORES_APP_TABLAS_CATALOGO_H_
#define PRESTADORES_APP_TABLAS_CATALOGO_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/value.h"

namespace storage {
class WorkArea;
}

namespace app {

// Aliases the system opens its tables under.  The file names may be spelt
// the same; these name work areas only.
inline constexpr char kAliasPersonal[] = "Personal";
inline constexpr char kAliasArchivos[] = "Archivos";    // the billing files register
inline constexpr char kAliasBuscoarch[] = "Buscoarch";  // the register again, for look-ups
inline constexpr char kAliasNomencla[] = "Nomencla";
inline constexpr char kAliasNomenaux[] = "Nomenaux";  // the nomenclator again, for look-ups
inline constexpr char kAliasDiagnos[] = "Diagnos";
inline constexpr char kAliasDiagaux[] = "Diagaux";    // the diagnoses again, for look-ups
inline constexpr char kAliasFactu[] = "Factu";        // the month open in the screens
inline constexpr char kAliasFactuaux[] = "Factuaux";  // the month again, for the voucher list
inline constexpr char kAliasNuevo[] = "Nuevo";        // a month being created
inline constexpr char kAliasRevisa[] = "Revisa";      // a table whose index is looked over

struct TagDef {
  const char* name;        // as stored: "Clave", "Nombre", ...
  const char* expression;  // as written: "STR(CODLOC,4)+STR(NROBONO,8)"
};

// Fields of a monthly billing file, in their order: 20 fields, 108-byte
// records, 674-byte header.
const std::vector<storage::FieldDef>& MonthlyFields();

// Fields the installation gives `Personal`, `Archivos`, `Nomencla` and
// `Diagnos` when it creates them (tables from the fund may differ in width
// and order; the system reads them by name).
const std::vector<storage::FieldDef>& PersonalFields();
const std::vector<storage::FieldDef>& ArchivosFields();
const std::vector<storage::FieldDef>& NomenclaFields();
const std::vector<storage::FieldDef>& DiagnosFields();

// Tags of each index file, in the order the file must hold them: the first
// is the one in effect after opening.
const std::vector<TagDef>& MonthlyTags();   // "Clave"
const std::vector<TagDef>& ArchivosTags();  // "Nombre", "Fecha"
const std::vector<TagDef>& NomenclaTags();  // "Codigo", "Descrip"
const std::vector<TagDef>& DiagnosTags();   // "Clave", "Descrip"

// What the screens read of a table, by its base name in any letter case
// (Personal, Archivos, Nomencla, Diagnos, or a month's name): the fields (by
// name and type; widths and order may differ in tables from the fund) and
// the tags of its index.  nullptr for other names.
const std::vector<storage::FieldDef>* NeededFields(std::string_view base_name);
const std::vector<TagDef>* NeededTags(std::string_view base_name);

// Builds every tag of `tags`, in order, into the index file `index_path`
// of the table open in `wa` (which must be open exclusive).
void CreateTags(storage::WorkArea& wa, const std::string& index_path,
                const std::vector<TagDef>& tags);

// Builds every tag of `tags`, in order, afresh into a new index file
// `index_path` of the table open exclusively in `wa`; the new file replaces
// the old one only once it is whole (see WorkArea::RebuildIndex), which a
// `progress` returning false prevents.  True when it did.
bool RebuildTags(storage::WorkArea& wa, const std::string& index_path,
                 const std::vector<TagDef>& tags, const std::function<bool()>& progress = {});

// The Spanish name of month 1..12 ("Setiembre" for 9); nullptr otherwise.
const char* MonthName(int month);
// Its code in file names: the name's first three letters in upper case
// ("SET" for 9); nullptr for other numbers.
const char* MonthCode(int month);

// "FAC" + month code + the year in four digits: FACSET2009.  Empty when the
// month is not 1..12 or the year has not four digits.
std::string MonthlyBaseName(int month, int year);

// True when `name`, trailing blanks ignored, is a monthly base name as
// MonthlyBaseName forms them (letters in any case).  Only such names are
// ever joined to the data folder to reach a month's file.
bool IsMonthlyBaseName(std::string_view name);

}  // namespace app

#endif  // PRESTADORES_APP_TABLAS_CATALOGO_H_
