// The integrity code of a procedure line.
//
// Every line of a monthly billing file carries in CRC ten bytes computed from
// four of its values: the voucher number, the hour, the amount and the
// procedure code are added, the sum is written as a blank-padded text of ten
// characters with two decimals (ten asterisks when it does not fit), and that
// text is transformed byte by byte by ENCRYPT.  No key takes part, so anyone
// holding the line can compute the code again: the fund does so with the
// submission file, and VerificarIntegridad does the same here.
//
// The code is raw bytes: it is stored and compared without any code-page
// conversion.  It never contains the byte 0, since the integrity text holds
// only blanks, digits, the point, the minus sign and asterisks.
//
// Nothing here depends on Qt; the command-line tools link it too.
#ifndef PRESTADORES_APP_INTEGRIDAD_INTEGRIDAD_H_
#define PRESTADORES_APP_INTEGRIDAD_INTEGRIDAD_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/value.h"

namespace storage {
class WorkArea;
}

namespace app {

// Each byte XOR (length mod 256), rotated left within 8 bits by its position
// mod 8.  The empty text gives the empty text.
std::string ENCRYPT(std::string_view text);

// The integrity text of a line: nrobono + hora + importe + codigo, right-
// aligned in 10 characters with 2 decimals, or "**********" when the sum is
// 10,000,000.00 or more or -999,999.99 or less.
std::string TextoIntegridad(double nrobono, double hora, double importe, double codigo);

// ENCRYPT(TextoIntegridad(...)): the ten bytes that CRC receives.
std::string CodigoIntegridad(double nrobono, double hora, double importe, double codigo);

// One of the four values the code is computed from (NROBONO, HORA, IMPORTE,
// CODIGO) whose stored text is not plainly written: with a decimal comma
// (read as the number it means, as the program reads it) or no number at all.
struct NumeroIrregular {
  std::string campo;          // the field's name
  std::string texto;          // the stored bytes
  storage::NumberText forma;  // kDecimalComma or kMalformed
};

// The four values of the current record of `area` whose text is irregular,
// in the order NROBONO, HORA, IMPORTE, CODIGO.
std::vector<NumeroIrregular> NumerosIrregulares(storage::WorkArea& area);

// A line whose stored CRC is not the code of its own values, or whose values
// cannot be read.
struct LineaAlterada {
  uint32_t recno = 0;
  double codloc = 0;
  double nrobono = 0;
  storage::Date fecha;
  double digito = 0;
  double codigo = 0;
  std::string guardado;  // CRC as stored (10 bytes)
  std::string esperado;  // the code of the line's values
  // The values among the four that are no number (kMalformed): the line's
  // code cannot be computed, whatever CRC holds.  Empty for a line whose
  // values read well and whose CRC differs.
  std::vector<NumeroIrregular> ilegibles;
};

// True when `area` has the fields the integrity code is computed from
// (NROBONO, HORA, IMPORTE, CODIGO, CRC).
bool TieneCamposDeIntegridad(const storage::WorkArea& area);

// The stored code of the current record compared with its values; false
// too when one of the four values is no number.
bool LineaIntegra(storage::WorkArea& area, LineaAlterada* alterada = nullptr);

// Walks `area` from its first visible record in its current order and returns
// the lines whose CRC does not match their values, in that order.  The record
// pointer ends at end of file.  `leidas`, when given, receives the number of
// lines read.
std::vector<LineaAlterada> VerificarIntegridad(storage::WorkArea& area, uint64_t* leidas = nullptr);

}  // namespace app

#endif  // PRESTADORES_APP_INTEGRIDAD_INTEGRIDAD_H_
