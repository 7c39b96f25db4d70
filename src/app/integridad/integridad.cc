/*
 * Computes and checks the ten-byte integrity code of billing lines. TextoIntegridad adds four
 * values in whole cents and writes the sum right-aligned with two decimals, ENCRYPT scrambles that
 * text byte by byte, and CodigoIntegridad joins the two. LineaIntegra compares the stored CRC of
 * the current record with that code, and also fails the line when a value is no number.
 * VerificarIntegridad walks the whole area through LineaIntegra and gathers the failing lines.
 */
#include "app/integridad/integridad.h"

#include <cmath>

#include "storage/work_area.h"

namespace app {

std::string ENCRYPT(std::string_view text) {
  std::string out(text.size(), '\0');
  // m depends only on the length, so every ten-byte integrity text uses m = 10.
  const auto m = static_cast<uint8_t>(text.size() % 256);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto x = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ m);
    const unsigned r = i % 8;
    // Example with m = 10: '1' (0x31) at position 1 becomes 0x3B, which rotated left by one is
    // 0x76. Position 0 and every eighth position are not rotated, so a shift by 8 never happens.
    const auto rotated = r == 0 ? x : static_cast<uint8_t>((x << r) | (x >> (8 - r)));
    out[i] = static_cast<char>(rotated);
  }
  return out;
}

std::string TextoIntegridad(double nrobono, double hora, double importe, double codigo) {
  // Sum in cents so that 0.1 + 0.2 style residues cannot move the rounding.
  const double cents = std::round(nrobono * 100) + std::round(hora * 100) +
                       std::round(importe * 100) + std::round(codigo * 100);
  // -999,999.99 would fit in ten characters, but the rule gives asterisks
  // from there down, as it does from 10,000,000.00 up.
  if (!std::isfinite(cents) || cents <= -99999999.0 || cents >= 1e9) return std::string(10, '*');
  // The whole cents written digit by digit from the right: this runs once
  // per line whenever a month is checked, and formatting through the C
  // library was the larger part of that cost.
  const long long whole = std::llround(cents);
  // Negating in unsigned arithmetic gives the magnitude of a negative sum without signed overflow.
  unsigned long long rest = whole < 0 ? -static_cast<unsigned long long>(whole) : whole;
  std::string text(10, ' ');
  int pos = 9;
  for (int k = 0; k < 2; ++k, rest /= 10) text[pos--] = static_cast<char>('0' + rest % 10);
  text[pos--] = '.';
  // Example: 1495.75 gives whole 149575. The two decimals go to places 9 and 8, the point to 7,
  // and this loop writes 5, 9, 4, 1 leftwards, giving "   1495.75". The do-while writes at least
  // one digit, so 0.05 reads "      0.05".
  do {
    text[pos--] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  // The bounds above keep every write in range: -999,999.98 needs eight digits, the point and the
  // sign, exactly ten places.
  if (whole < 0) text[pos] = '-';
  return text;
}

std::string CodigoIntegridad(double nrobono, double hora, double importe, double codigo) {
  return ENCRYPT(TextoIntegridad(nrobono, hora, importe, codigo));
}

bool TieneCamposDeIntegridad(const storage::WorkArea& area) {
  for (const char* name : {"NROBONO", "HORA", "IMPORTE", "CODIGO", "CRC"}) {
    if (area.FieldIndex(name) < 0) return false;
  }
  return true;
}

std::vector<NumeroIrregular> NumerosIrregulares(storage::WorkArea& area) {
  std::vector<NumeroIrregular> irregulares;
  for (const char* campo : {"NROBONO", "HORA", "IMPORTE", "CODIGO"}) {
    const std::string_view texto = area.FieldBytes(area.FieldIndex(campo));
    const storage::NumberText forma = storage::ClassifyNumberText(texto);
    if (forma == storage::NumberText::kDecimalComma || forma == storage::NumberText::kMalformed) {
      irregulares.push_back({campo, std::string(texto), forma});
    }
  }
  return irregulares;
}

bool LineaIntegra(storage::WorkArea& area, LineaAlterada* alterada) {
  const double nrobono = area.GetNumber("NROBONO");
  const double codigo = area.GetNumber("CODIGO");
  std::string esperado =
      CodigoIntegridad(nrobono, area.GetNumber("HORA"), area.GetNumber("IMPORTE"), codigo);
  const std::string_view guardado = area.FieldBytes(area.FieldIndex("CRC"));
  std::vector<NumeroIrregular> ilegibles = NumerosIrregulares(area);
  std::erase_if(ilegibles, [](const NumeroIrregular& n) {
    return n.forma != storage::NumberText::kMalformed;
  });
  // A decimal-comma value still reads as its number, so only kMalformed entries make the line fail
  // here.
  if (guardado == esperado && ilegibles.empty()) return true;
  if (alterada != nullptr) {
    alterada->recno = area.RECNO();
    alterada->codloc = area.FieldIndex("CODLOC") >= 0 ? area.GetNumber("CODLOC") : 0;
    alterada->nrobono = nrobono;
    alterada->fecha = area.FieldIndex("FECHA") >= 0 ? area.GetDate("FECHA") : storage::Date{};
    alterada->digito = area.FieldIndex("DIGITO") >= 0 ? area.GetNumber("DIGITO") : 0;
    alterada->codigo = codigo;
    alterada->guardado = std::string(guardado);
    alterada->esperado = std::move(esperado);
    alterada->ilegibles = std::move(ilegibles);
  }
  return false;
}

std::vector<LineaAlterada> VerificarIntegridad(storage::WorkArea& area, uint64_t* leidas) {
  std::vector<LineaAlterada> alteradas;
  uint64_t count = 0;
  for (area.DBGOTOP(); !area.DBEOF(); area.DBSKIP()) {
    ++count;
    LineaAlterada linea;
    if (!LineaIntegra(area, &linea)) alteradas.push_back(std::move(linea));
  }
  if (leidas != nullptr) *leidas = count;
  return alteradas;
}

}  // namespace app
