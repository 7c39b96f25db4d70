/*
 * Holds each table's field list and index tags as function-local statics, built once on the first
 * call and returned by reference, so callers may keep the references for as long as the program
 * runs. NeededFields and NeededTags choose a list by base name: a monthly name is recognised by
 * its shape first, then the four fixed names are compared in any letter case. CreateTags and
 * RebuildTags hand a tag list to the work area in vector order. The month helpers and
 * IsMonthlyBaseName share one table of month codes.
 */
#include "app/tablas/catalogo.h"

#include <cctype>

#include "storage/ascii.h"
#include "storage/work_area.h"

namespace app {

using storage::FieldDef;

// The widths add up to 107, which with the record's one-byte deletion flag gives the 108-byte
// record.
const std::vector<FieldDef>& MonthlyFields() {
  static const std::vector<FieldDef> fields = {
      {"CODLOC", 'N', 4, 0},     {"NROBONO", 'N', 8, 0},    {"BARRA", 'N', 2, 0},
      {"FECHA", 'D', 8, 0},      {"HORA", 'N', 4, 0},       {"CANT", 'N', 4, 0},
      {"DIGITO", 'N', 2, 0},     {"CODIGO", 'N', 8, 0},     {"IMPORTE", 'N', 11, 2},
      {"PORCENTAJE", 'N', 6, 2}, {"DIAG1", 'C', 4, 0},      {"DIAG2", 'C', 4, 0},
      {"DIAG3", 'C', 4, 0},      {"DIAG4", 'C', 4, 0},      {"DIAG5", 'C', 4, 0},
      {"CODPRESCRI", 'N', 4, 0}, {"MATPRESCRI", 'N', 6, 0}, {"CODPRE", 'N', 4, 0},
      {"MATPRE", 'N', 6, 0},     {"CRC", 'C', 10, 0}};
  return fields;
}

const std::vector<FieldDef>& PersonalFields() {
  static const std::vector<FieldDef> fields = {
      {"CODIGO", 'N', 4, 0},     {"MATRICULA", 'N', 6, 0}, {"RAZON", 'C', 30, 0},
      {"CALLE", 'C', 30, 0},     {"NRO", 'N', 5, 0},       {"PISO", 'C', 3, 0},
      {"DPTO", 'C', 3, 0},       {"CODPOSTAL", 'C', 8, 0}, {"LOCALIDAD", 'C', 25, 0},
      {"PROVINCIA", 'C', 20, 0}, {"CODAREA", 'C', 5, 0},   {"TELEFONO", 'C', 12, 0},
      {"TELEFONO2", 'C', 12, 0}, {"EMAIL", 'C', 40, 0},    {"CODCUIL", 'N', 2, 0},
      {"NROCUIL", 'N', 8, 0},    {"DIGCUIL", 'N', 1, 0}};
  return fields;
}

const std::vector<FieldDef>& ArchivosFields() {
  static const std::vector<FieldDef> fields = {{"NOMBRE", 'C', 10, 0}, {"DESCRIP", 'C', 40, 0},
                                               {"FECHA", 'D', 8, 0},   {"ANO", 'N', 4, 0},
                                               {"MES", 'N', 2, 0},     {"BONOS", 'N', 6, 0},
                                               {"ENVIADO", 'L', 1, 0}, {"FECHA_ENV", 'D', 8, 0}};
  return fields;
}

const std::vector<FieldDef>& NomenclaFields() {
  static const std::vector<FieldDef> fields = {{"DIGITO", 'N', 1, 0},
                                               {"CODIGO", 'N', 6, 0},
                                               {"DESCRIP", 'C', 50, 0},
                                               {"FECHA_BAJA", 'D', 8, 0}};
  return fields;
}

const std::vector<FieldDef>& DiagnosFields() {
  static const std::vector<FieldDef> fields = {
      {"CLAVE", 'C', 4, 0}, {"DESCRIP", 'C', 50, 0}, {"FECHA_BAJA", 'D', 8, 0}};
  return fields;
}

const std::vector<TagDef>& MonthlyTags() {
  static const std::vector<TagDef> tags = {{"Clave", "STR(CODLOC,4)+STR(NROBONO,8)"}};
  return tags;
}

const std::vector<TagDef>& ArchivosTags() {
  static const std::vector<TagDef> tags = {{"Nombre", "NOMBRE"},
                                           {"Fecha", "STR(ANO,4)+STR(MES,2)"}};
  return tags;
}

const std::vector<TagDef>& NomenclaTags() {
  static const std::vector<TagDef> tags = {{"Codigo", "STR(DIGITO,1)+STR(CODIGO,6)"},
                                           {"Descrip", "Descrip"}};
  return tags;
}

const std::vector<TagDef>& DiagnosTags() {
  static const std::vector<TagDef> tags = {{"Clave", "Clave"}, {"Descrip", "Descrip"}};
  return tags;
}

// Monthly names go first because they cannot be listed one by one; for example, "facset2009 "
// passes IsMonthlyBaseName and gets MonthlyFields.
const std::vector<FieldDef>* NeededFields(std::string_view base_name) {
  if (IsMonthlyBaseName(base_name)) return &MonthlyFields();
  if (storage::EqualsIgnoreCase(base_name, "Personal")) return &PersonalFields();
  if (storage::EqualsIgnoreCase(base_name, "Archivos")) return &ArchivosFields();
  if (storage::EqualsIgnoreCase(base_name, "Nomencla")) return &NomenclaFields();
  if (storage::EqualsIgnoreCase(base_name, "Diagnos")) return &DiagnosFields();
  return nullptr;
}

// Personal has fields but no tag list, so for it this returns nullptr, as it does for unknown
// names; callers must take nullptr as "no tags listed".
const std::vector<TagDef>* NeededTags(std::string_view base_name) {
  if (IsMonthlyBaseName(base_name)) return &MonthlyTags();
  if (storage::EqualsIgnoreCase(base_name, "Archivos")) return &ArchivosTags();
  if (storage::EqualsIgnoreCase(base_name, "Nomencla")) return &NomenclaTags();
  if (storage::EqualsIgnoreCase(base_name, "Diagnos")) return &DiagnosTags();
  return nullptr;
}

void CreateTags(storage::WorkArea& wa, const std::string& index_path,
                const std::vector<TagDef>& tags) {
  // Tags are created in vector order, which keeps the first tag first in the file, the one in
  // effect after opening.
  for (const TagDef& t : tags) wa.ORDCREATE(index_path, t.name, t.expression);
}

bool RebuildTags(storage::WorkArea& wa, const std::string& index_path,
                 const std::vector<TagDef>& tags, const std::function<bool()>& progress) {
  // Copies the names and expressions into the storage layer's own tag type; the result is
  // RebuildIndex's answer on whether the new file replaced the old.
  std::vector<storage::CdxFile::TagDef> defs;
  for (const TagDef& t : tags) defs.push_back({t.name, t.expression});
  return wa.RebuildIndex(index_path, defs, progress);
}

namespace {

// Indexed by month minus one; MonthName and MonthCode check the 1..12 range before indexing.
const char* const kMonthNames[] = {"Enero",     "Febrero", "Marzo",     "Abril",
                                   "Mayo",      "Junio",   "Julio",     "Agosto",
                                   "Setiembre", "Octubre", "Noviembre", "Diciembre"};
const char* const kMonthCodes[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                   "JUL", "AGO", "SET", "OCT", "NOV", "DIC"};

}  // namespace

// Out-of-range months such as 0 or 13 give nullptr instead of reading outside the array.
const char* MonthName(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr;
}

const char* MonthCode(int month) {
  return month >= 1 && month <= 12 ? kMonthCodes[month - 1] : nullptr;
}

// Month 9 and year 2009 give "FAC" + "SET" + "2009" = "FACSET2009", ten characters; month 13 or
// year 999 give an empty string.
std::string MonthlyBaseName(int month, int year) {
  if (MonthCode(month) == nullptr || year < 1000 || year > 9999) return {};
  return std::string("FAC") + MonthCode(month) + std::to_string(year);
}

// Trailing blanks are stripped first, so a name read back from a blank-padded character field
// still matches.
bool IsMonthlyBaseName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() != 10) return false;
  const std::string upper = storage::AsciiUpper(name);
  if (upper.compare(0, 3, "FAC") != 0) return false;
  bool known = false;
  // The code in positions 3 to 5 is accepted when it equals any of the twelve month codes.
  for (const char* code : kMonthCodes) known = known || upper.compare(3, 3, code) == 0;
  if (!known) return false;
  // Positions 6 to 9 must all be digits; "FACSET20X9" fails here.
  for (size_t i = 6; i < 10; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return false;
  }
  return true;
}

}  // namespace app
