// Reading a month's procedure lines from a CSV file: a header row naming
// the columns, then one line per row, with the seventeen values the entry
// form stores.
//
// Columns are named by the month's field names (CODLOC, NROBONO, BARRA,
// FECHA, HORA, IMPORTE, PORCENTAJE, CODPRESCRI, MATPRESCRI, DIAG1 to DIAG5,
// DIGITO, CODIGO, CANT) or by the entry form's captions ("Cod.Loc.", "Nro
// Bono", "Adher.", "Codigo Prescriptor", "Diagnóstico 1", "Tipo", "Cant.",
// ...), in any order and letter case, accents, blanks and points ignored.
// All seventeen must be there, each once.  The separator is a comma or a
// semicolon, whichever the header uses more; a value may be quoted ("")
// to hold either.  Dates are dd/mm/aaaa or aaaa-mm-dd; numbers take a
// decimal point or comma, with as many digits as the form's field takes; an
// empty value is zero, or an empty date or diagnosis.  Diagnoses are turned
// to upper case, as the form does.
//
// The text is UTF-8, Windows-1252 or cp850: chosen, or detected (UTF-8 when
// the bytes are valid UTF-8, Windows-1252 otherwise).  A leading UTF-8 byte
// order mark is skipped.
//
// Rows are numbered as a spreadsheet numbers them: the header is row 1.
// Blank rows are skipped.  A row that cannot be read is a format fault with
// its row number and a Spanish message; a fault of the header (a missing,
// unknown or repeated column) or of the whole file is reported for row 1 and
// leaves no rows.
#ifndef PRESTADORES_APP_IMPORTAR_CSV_H_
#define PRESTADORES_APP_IMPORTAR_CSV_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/practicas/linea_practica.h"

namespace app {

enum class Codificacion { kDetectar, kUtf8, kWindows1252, kCp850 };

struct FilaCsv {
  int fila = 0;  // row number in the file
  LineaPractica linea;
  std::string texto;  // the row as read, UTF-8
};

struct FallaCsv {
  int fila = 0;
  std::string mensaje;  // UTF-8
  std::string texto;    // the row as read, UTF-8
};

struct ArchivoCsv {
  std::vector<FilaCsv> filas;    // the rows read, in file order
  std::vector<FallaCsv> fallas;  // the rows that could not be read, in file order
  Codificacion codificacion{};   // the one used
  int lineas = 0;                // data rows, read or not
  std::string encabezado;        // the header row, UTF-8
};

// Reads `bytes`; diagnoses are stored in code page `codepage` (the month's).
ArchivoCsv LeeCsv(std::string_view bytes, Codificacion codificacion, int codepage);

// The file to correct: the header and the rows of `textos` (rows as read,
// UTF-8), one per line, ready to be imported again once corrected.
std::string ArchivoParaCorregir(const ArchivoCsv& archivo, const std::vector<std::string>& textos);

}  // namespace app

#endif  // PRESTADORES_APP_IMPORTAR_CSV_H_
