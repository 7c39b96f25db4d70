#include "app/importar/csv.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "storage/codepage.h"

namespace app {

namespace {

// The columns, in the order of LineaPractica's values.
enum Columna {
  kCodloc,
  kNrobono,
  kBarra,
  kFecha,
  kHora,
  kImporte,
  kPorcentaje,
  kCodprescri,
  kMatprescri,
  kDiag1,
  kDiag2,
  kDiag3,
  kDiag4,
  kDiag5,
  kDigito,
  kCodigo,
  kCant,
  kColumnas
};

struct Nombre {
  const char* campo;               // the month's field name
  std::vector<const char*> otros;  // captions, already simplified (see Simplifica)
  int enteros;                     // digits before the decimal point the form takes
  int decimales;
};

const std::array<Nombre, kColumnas>& Nombres() {
  static const std::array<Nombre, kColumnas> nombres = {{
      {"CODLOC", {"codloc", "loc", "localidad", "codigodelocalidad"}, 2, 0},
      {"NROBONO", {"nrobono", "bono", "numerodebono"}, 8, 0},
      {"BARRA", {"adher", "adh", "adherente", "barradeadherente"}, 2, 0},
      {"FECHA", {"fechadepractica"}, 0, 0},
      {"HORA", {}, 4, 0},
      {"IMPORTE", {}, 6, 2},
      {"PORCENTAJE", {}, 3, 2},
      {"CODPRESCRI", {"codigoprescriptor", "prescriptorcodigo", "codprescriptor"}, 4, 0},
      {"MATPRESCRI", {"matriculaprescriptor", "prescriptormatricula", "matprescriptor"}, 5, 0},
      {"DIAG1", {"diagnostico1"}, 4, 0},
      {"DIAG2", {"diagnostico2"}, 4, 0},
      {"DIAG3", {"diagnostico3"}, 4, 0},
      {"DIAG4", {"diagnostico4"}, 4, 0},
      {"DIAG5", {"diagnostico5"}, 4, 0},
      {"DIGITO", {"tipo", "dig", "digitodeprestacion"}, 2, 0},
      {"CODIGO", {"practica", "codigodepractica"}, 8, 0},
      {"CANT", {"cantidad"}, 3, 0},
  }};
  return nombres;
}

// Lower case ASCII letters and digits only; the accented vowels of UTF-8
// text lose their accent.
std::string Simplifica(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(std::tolower(c)));
    } else if (c == 0xC3 && i + 1 < s.size()) {
      static const std::string_view de = "\xA1\xA9\xAD\xB3\xBA\x81\x89\x8D\x93\x9A";
      static const std::string_view a = "aeiouaeiou";
      const size_t k = de.find(s[i + 1]);
      if (k != std::string_view::npos) {
        out.push_back(a[k]);
        ++i;
      }
    }
  }
  return out;
}

std::optional<int> ColumnaDe(std::string_view titulo) {
  const std::string s = Simplifica(titulo);
  for (int c = 0; c < kColumnas; ++c) {
    const Nombre& n = Nombres()[static_cast<size_t>(c)];
    if (s == Simplifica(n.campo)) return c;
    for (const char* o : n.otros) {
      if (s == o) return c;
    }
  }
  return std::nullopt;
}

bool Utf8Valido(std::string_view s, size_t* donde) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else if (c >= 0x80) {
      *donde = i;
      return false;
    }
    if (i + extra >= s.size() && extra > 0) {
      *donde = i;
      return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        *donde = i;
        return false;
      }
    }
    i += extra + 1;
  }
  return true;
}

// Splits one row into its values; quotes group, "" inside quotes is one quote.
std::vector<std::string> Valores(std::string_view fila, char sep) {
  std::vector<std::string> out(1);
  bool comillas = false;
  for (size_t i = 0; i < fila.size(); ++i) {
    const char c = fila[i];
    if (comillas) {
      if (c == '"' && i + 1 < fila.size() && fila[i + 1] == '"') {
        out.back().push_back('"');
        ++i;
      } else if (c == '"') {
        comillas = false;
      } else {
        out.back().push_back(c);
      }
    } else if (c == '"') {
      comillas = true;
    } else if (c == sep) {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

std::string Recorta(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

bool SoloDigitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool Bisiesto(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<storage::Date> Fecha(std::string_view s) {
  int d = 0, m = 0, y = 0;
  auto parte = [](std::string_view p, int min, int max, int* v) {
    if (p.size() < static_cast<size_t>(min) || p.size() > static_cast<size_t>(max) ||
        !SoloDigitos(p))
      return false;
    *v = std::stoi(std::string(p));
    return true;
  };
  const size_t b1 = s.find('/'), g1 = s.find('-');
  if (b1 != std::string_view::npos) {
    const size_t b2 = s.find('/', b1 + 1);
    if (b2 == std::string_view::npos || !parte(s.substr(0, b1), 1, 2, &d) ||
        !parte(s.substr(b1 + 1, b2 - b1 - 1), 1, 2, &m) || !parte(s.substr(b2 + 1), 4, 4, &y))
      return std::nullopt;
  } else if (g1 != std::string_view::npos) {
    const size_t g2 = s.find('-', g1 + 1);
    if (g2 == std::string_view::npos || !parte(s.substr(0, g1), 4, 4, &y) ||
        !parte(s.substr(g1 + 1, g2 - g1 - 1), 1, 2, &m) || !parte(s.substr(g2 + 1), 1, 2, &d))
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return std::nullopt;
  if (d > kDias[m - 1] + (m == 2 && Bisiesto(y) ? 1 : 0)) return std::nullopt;
  return storage::Date{y, m, d};
}

// A number of the column `n`; the message when it is not one.
std::optional<std::string> Numero(std::string s, const Nombre& n, double* v) {
  *v = 0;
  if (s.empty()) return std::nullopt;
  // With both separators the last one is the decimal one.
  const size_t punto = s.rfind('.'), coma = s.rfind(',');
  char decimal = 0;
  if (punto != std::string::npos && coma != std::string::npos) {
    decimal = punto > coma ? '.' : ',';
    const char miles = decimal == '.' ? ',' : '.';
    std::string sin;
    for (char c : s) {
      if (c != miles) sin.push_back(c);
    }
    s = sin;
  } else if (punto != std::string::npos) {
    decimal = '.';
  } else if (coma != std::string::npos) {
    decimal = ',';
  }
  std::string enteros = s, decimales;
  if (decimal != 0) {
    const size_t k = s.find(decimal);
    if (s.find(decimal, k + 1) != std::string::npos) return "\"" + s + "\" no es un número";
    enteros = s.substr(0, k);
    decimales = s.substr(k + 1);
  }
  if ((!enteros.empty() && !SoloDigitos(enteros)) ||
      (!decimales.empty() && !SoloDigitos(decimales)) || (enteros.empty() && decimales.empty())) {
    return "\"" + s + "\" no es un número";
  }
  const size_t lleno = enteros.find_first_not_of('0');
  const size_t cifras = lleno == std::string::npos ? 0 : enteros.size() - lleno;
  size_t sobran = decimales.find_last_not_of('0');
  sobran = sobran == std::string::npos ? 0 : sobran + 1;
  if (cifras > static_cast<size_t>(n.enteros) || sobran > static_cast<size_t>(n.decimales)) {
    std::string m = "\"" + s + "\" tiene demasiadas cifras para " + n.campo + " (hasta " +
                    std::to_string(n.enteros) + " enteras";
    if (n.decimales > 0) m += " y " + std::to_string(n.decimales) + " decimales";
    return m + ")";
  }
  // Read with a point whatever the locale: stod would stop at the point
  // under a locale with a decimal comma and lose the decimals.
  const std::string texto =
      (enteros.empty() ? "0" : enteros) + (decimales.empty() ? "" : "." + decimales);
  std::from_chars(texto.data(), texto.data() + texto.size(), *v);
  return std::nullopt;
}

}  // namespace

ArchivoCsv LeeCsv(std::string_view bytes, Codificacion codificacion, int codepage) {
  ArchivoCsv out;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    if (codificacion == Codificacion::kDetectar) codificacion = Codificacion::kUtf8;
  }
  size_t malo = 0;
  const bool utf8 = Utf8Valido(bytes, &malo);
  if (codificacion == Codificacion::kDetectar) {
    codificacion = utf8 ? Codificacion::kUtf8 : Codificacion::kWindows1252;
  }
  out.codificacion = codificacion;
  std::string texto;
  if (codificacion == Codificacion::kUtf8) {
    if (!utf8) {
      int fila = 1;
      for (size_t i = 0; i < malo; ++i) fila += bytes[i] == '\n';
      out.fallas.push_back({fila,
                            "El archivo no está escrito en UTF-8 (fila " + std::to_string(fila) +
                                "): elija la codificación Windows-1252 o cp850",
                            {}});
      return out;
    }
    texto = std::string(bytes);
  } else {
    texto = storage::ToUtf8(bytes, codificacion == Codificacion::kCp850 ? 850 : 1252);
  }

  // The rows, with their numbers; a line end inside quotes belongs to the value.
  std::vector<std::pair<int, std::string>> filas;
  {
    std::string fila;
    int numero = 1, inicio = 1;
    bool comillas = false;
    for (char c : texto) {
      if (c == '"') comillas = !comillas;
      if (c == '\n') {
        ++numero;
        if (!comillas) {
          if (!fila.empty() && fila.back() == '\r') fila.pop_back();
          filas.emplace_back(inicio, std::move(fila));
          fila.clear();
          inicio = numero;
          continue;
        }
      }
      fila.push_back(c);
    }
    if (!fila.empty() && fila.back() == '\r') fila.pop_back();
    if (!fila.empty()) filas.emplace_back(inicio, std::move(fila));
  }
  size_t primera = 0;
  while (primera < filas.size() && Recorta(filas[primera].second).empty()) ++primera;
  if (primera == filas.size()) {
    out.fallas.push_back({1, "El archivo está vacío: falta la fila de encabezado", {}});
    return out;
  }
  const std::string& encabezado = filas[primera].second;
  out.encabezado = encabezado;
  size_t comas = 0, puntoycomas = 0;
  bool comillas = false;
  for (char c : encabezado) {
    if (c == '"') comillas = !comillas;
    if (!comillas && c == ',') ++comas;
    if (!comillas && c == ';') ++puntoycomas;
  }
  const char sep = puntoycomas >= comas ? ';' : ',';
  const int fila_encabezado = filas[primera].first;

  // The header: every column known, none twice, none missing.
  std::vector<int> columnas;
  std::array<bool, kColumnas> vista{};
  for (const std::string& titulo : Valores(encabezado, sep)) {
    const std::optional<int> c = ColumnaDe(titulo);
    if (!c) {
      out.fallas.push_back({fila_encabezado,
                            "Columna desconocida en el encabezado: \"" + Recorta(titulo) + "\"",
                            encabezado});
      return out;
    }
    if (vista[static_cast<size_t>(*c)]) {
      out.fallas.push_back({fila_encabezado,
                            "La columna " + std::string(Nombres()[static_cast<size_t>(*c)].campo) +
                                " está dos veces en el encabezado",
                            encabezado});
      return out;
    }
    vista[static_cast<size_t>(*c)] = true;
    columnas.push_back(*c);
  }
  for (int c = 0; c < kColumnas; ++c) {
    if (!vista[static_cast<size_t>(c)]) {
      out.fallas.push_back({fila_encabezado,
                            "Falta la columna " +
                                std::string(Nombres()[static_cast<size_t>(c)].campo) +
                                " en el encabezado",
                            encabezado});
      return out;
    }
  }

  for (size_t f = primera + 1; f < filas.size(); ++f) {
    const auto& [numero, fila] = filas[f];
    if (Recorta(fila).empty()) continue;
    ++out.lineas;
    const std::vector<std::string> valores = Valores(fila, sep);
    if (valores.size() != columnas.size()) {
      out.fallas.push_back({numero,
                            "La fila tiene " + std::to_string(valores.size()) +
                                " valores y el encabezado " + std::to_string(columnas.size()) +
                                " columnas",
                            fila});
      continue;
    }
    FilaCsv leida{numero, {}, fila};
    LineaPractica& l = leida.linea;
    double* const numeros[kColumnas] = {
        &l.codloc,     &l.nrobono,    &l.barra,      nullptr,   &l.hora, &l.importe,
        &l.porcentaje, &l.codprescri, &l.matprescri, nullptr,   nullptr, nullptr,
        nullptr,       nullptr,       &l.digito,     &l.codigo, &l.cant};
    std::optional<std::string> falla;
    for (size_t k = 0; k < valores.size() && !falla; ++k) {
      const int c = columnas[k];
      const Nombre& n = Nombres()[static_cast<size_t>(c)];
      const std::string v = Recorta(valores[k]);
      if (c == kFecha) {
        if (v.empty()) continue;  // the data check refuses an empty date
        if (const auto d = Fecha(v)) {
          l.fecha = *d;
        } else {
          falla = "La fecha \"" + v + "\" no es válida (se espera dd/mm/aaaa o aaaa-mm-dd)";
        }
      } else if (c >= kDiag1 && c <= kDiag5) {
        std::string d = storage::FromUtf8(v, codepage);
        for (char& ch : d) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (d.size() > 4) {
          falla = "El diagnóstico \"" + v + "\" de " + n.campo + " tiene más de 4 caracteres";
        } else {
          d.resize(4, ' ');
          l.diag[static_cast<size_t>(c - kDiag1)] = d;
        }
      } else {
        falla = Numero(v, n, numeros[c]);
        if (falla) *falla = n.campo + std::string(": ") + *falla;
      }
    }
    if (falla) {
      out.fallas.push_back({numero, *falla, fila});
    } else {
      out.filas.push_back(std::move(leida));
    }
  }
  return out;
}

std::string ArchivoParaCorregir(const ArchivoCsv& archivo, const std::vector<std::string>& textos) {
  std::string out = archivo.encabezado + "\r\n";
  for (const std::string& t : textos) out += t + "\r\n";
  return out;
}

}  // namespace app
