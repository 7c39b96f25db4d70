/*
 * Compares the month register with the month tables in the data folder. RecorreRegistro underlies
 * the register lookups: it visits each live record by number and then restores the position.
 * LeeMesEnDisco opens one table in a private engine to count its live lines and find any problem,
 * and looks for its submission file. MesesEnDisco runs it once per table name, and AltaEnRegistro
 * and RenglonDeMes turn the result into a register record or a list line.
 */
#include "app/mes/registro.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/motivo.h"
#include "storage/ascii.h"
#include "storage/codepage.h"
#include "storage/context.h"
#include "storage/engine.h"
#include "storage/path.h"

namespace app {

namespace {

std::string SinBlancos(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

QString Carpeta(const std::string& path) {
  return QString::fromLocal8Bit(storage::ResolvePath(path).c_str());
}

// Month and year of a monthly base name ("FACNOV2026": 11, 2026).
void MesYAno(const std::string& nombre, int* mes, int* ano) {
  *mes = 0;
  // The whole range is checked, so mes stays 0 when no month code matches at places 3 to 5. The
  // year is read from places 6 to 9.
  for (int m = 1; m <= 12; ++m) {
    if (nombre.compare(3, 3, MonthCode(m)) == 0) *mes = m;
  }
  *ano = std::stoi(nombre.substr(6, 4));
}

// The newest submission file of `nombre` in the outgoing folder: provider
// code, registration number, the month's name and the line count.
bool BuscaEnvio(const AppState& state, const std::string& nombre, storage::Date* fecha) {
  const QRegularExpression patron(
      QStringLiteral("^[0-9]{9}%1[0-9]{5}\\.DBF$").arg(QString::fromLatin1(nombre.c_str())),
      QRegularExpression::CaseInsensitiveOption);
  // A default QDateTime is invalid and stays so when no file matches, which the test below turns
  // into false.
  QDateTime newest;
  const QFileInfoList archivos = QDir(Carpeta(state.CCAMINO_ENVIO)).entryInfoList(QDir::Files);
  for (const QFileInfo& f : archivos) {
    // Of several matching files, the latest modification time wins.
    if (patron.match(f.fileName()).hasMatch() && f.lastModified() > newest) {
      newest = f.lastModified();
    }
  }
  if (!newest.isValid()) return false;
  const QDate d = newest.date();
  *fecha = storage::Date{d.year(), d.month(), d.day()};
  return true;
}

}  // namespace

// Calls `visit` with each live register record's name (upper case, no
// trailing blanks), `archivos` standing on it; the position is kept.
template <typename F>
void RecorreRegistro(storage::WorkArea& archivos, F visit) {
  // The position is saved first and restored after the walk, including when visit stops it early.
  const uint32_t was = archivos.RECNO();
  const uint32_t count = archivos.RECCOUNT();
  // Records are visited by physical number from 1 to RECCOUNT, not in index order; deleted ones
  // are skipped.
  for (uint32_t r = 1; r <= count; ++r) {
    archivos.DBGOTO(r);
    if (archivos.DELETED()) continue;
    if (!visit(storage::AsciiUpper(SinBlancos(archivos.GetText("NOMBRE"))))) break;
  }
  archivos.DBGOTO(was);
}

uint32_t BuscaEnRegistro(storage::WorkArea& archivos, const std::string& cnombre) {
  const std::string buscado = storage::AsciiUpper(cnombre);
  uint32_t found = 0;
  RecorreRegistro(archivos, [&](const std::string& nombre) {
    // RECNO here is the record being visited. Returning false once a match is found stops the
    // walk, so the first matching record wins.
    if (nombre == buscado) found = archivos.RECNO();
    return found == 0;
  });
  return found;
}

int EntradasDelMes(storage::WorkArea& archivos, const std::string& cnombre) {
  const std::string buscado = storage::AsciiUpper(cnombre);
  int n = 0;
  RecorreRegistro(archivos, [&](const std::string& nombre) {
    // The comparison adds 1 for each match.
    n += nombre == buscado;
    return true;
  });
  return n;
}

bool MesEnviado(storage::WorkArea& archivos, const std::string& cnombre) {
  const std::string buscado = storage::AsciiUpper(cnombre);
  bool enviado = false;
  RecorreRegistro(archivos, [&](const std::string& nombre) {
    if (nombre == buscado) {
      const storage::Value v = archivos.FieldGet("ENVIADO");
      // Only a logical true counts; any other value type reads as not sent. The walk stops at the
      // first sent entry.
      enviado = std::holds_alternative<bool>(v) && std::get<bool>(v);
    }
    return !enviado;
  });
  return enviado;
}

std::vector<std::string> NombresRepetidos(storage::WorkArea& archivos) {
  std::vector<std::string> vistos, repetidos;
  RecorreRegistro(archivos, [&](const std::string& nombre) {
    // Linear searches keep each name once, in order of its first repetition.
    if (std::find(vistos.begin(), vistos.end(), nombre) == vistos.end()) {
      vistos.push_back(nombre);
    } else if (std::find(repetidos.begin(), repetidos.end(), nombre) == repetidos.end()) {
      repetidos.push_back(nombre);
    }
    return true;
  });
  return repetidos;
}

bool MesEnCarpeta(const AppState& state, const std::string& cnombre) {
  const std::string path = storage::ResolvePath(state.CCAMINO + cnombre, ".dbf");
  // exists() is false for a link whose target is gone, so isSymLink catches that case.
  return QFileInfo(QString::fromLocal8Bit(path.c_str())).exists() ||
         QFileInfo(QString::fromLocal8Bit(path.c_str())).isSymLink();
}

MesEnDisco LeeMesEnDisco(const AppState& state, const std::string& cnombre) {
  MesEnDisco mes;
  // The record and the comparisons use the upper-case name, while the path below keeps cnombre as
  // given so that it finds the file in its own letter case.
  mes.nombre = storage::AsciiUpper(cnombre);
  MesYAno(mes.nombre, &mes.mes, &mes.ano);
  mes.enviado = BuscaEnvio(state, mes.nombre, &mes.fecha_envio);
  const std::string path = state.CCAMINO + cnombre;
  if (QString why = MotivoDelNombre(storage::ResolvePath(path, ".dbf")); !why.isEmpty()) {
    mes.problema = why;
    // A name refused here is not opened, and lines stays 0.
    return mes;
  }
  // Its own engine, without a handler: every failure throws to here.
  storage::Engine engine;
  // Deleted records are hidden, so the loop below counts live lines only.
  engine.settings().deleted_hidden = true;
  try {
    if (!engine.DBUSEAREA(true, "", path, "MES", true, true)) {
      mes.problema = QStringLiteral("Está En Uso Por Otro Programa");
      return mes;
    }
    storage::WorkArea& wa = engine.Current();
    if (wa.missing_records() > 0) {
      // A damaged table is still counted: problema is set, but the lines it holds are read.
      mes.problema = QStringLiteral("Está Dañado: Su Cabecera Indica %1 Registros y Contiene %2")
                         .arg(wa.stated_count())
                         .arg(wa.stated_count() - wa.missing_records());
    }
    for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP(1)) ++mes.lineas;
    engine.DBCLOSEALL();
  } catch (const storage::StorageError& e) {
    mes.problema = MotivoDeFalla(e.error());
  }
  return mes;
}

std::vector<MesEnDisco> MesesEnDisco(const AppState& state) {
  std::vector<MesEnDisco> meses;
  // AllEntries lists folders too, so a folder named like a month table reaches LeeMesEnDisco.
  const QStringList archivos =
      QDir(Carpeta(state.CCAMINO))
          .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& archivo : archivos) {
    if (!archivo.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) continue;
    const std::string base = archivo.chopped(4).toStdString();
    if (base.size() != 10 || !IsMonthlyBaseName(base)) continue;
    // One entry for a name that two files share in different letter cases.
    const std::string upper = storage::AsciiUpper(base);
    if (std::any_of(meses.begin(), meses.end(),
                    [&](const MesEnDisco& m) { return m.nombre == upper; })) {
      continue;
    }
    meses.push_back(LeeMesEnDisco(state, base));
  }
  std::sort(meses.begin(), meses.end(), [](const MesEnDisco& a, const MesEnDisco& b) {
    // Ordered by year, then month. Entries with the same month and year have no set order among
    // themselves.
    return a.ano != b.ano ? a.ano < b.ano : a.mes < b.mes;
  });
  return meses;
}

void AltaEnRegistro(storage::WorkArea& archivos, const MesEnDisco& mes) {
  std::string cmes;
  NOMBREMES(mes.mes, cmes);
  // The Spanish text is converted from UTF-8 to the register's code page before it is stored.
  const std::string descrip = storage::FromUtf8(
      "Facturación Mensual " + cmes + " " + std::to_string(mes.ano), archivos.codepage());
  archivos.DBAPPEND();
  archivos.FieldPut("NOMBRE", mes.nombre);
  archivos.FieldPut("DESCRIP", descrip);
  archivos.FieldPut("FECHA", storage::Today());
  archivos.FieldPut("ANO", static_cast<double>(mes.ano));
  archivos.FieldPut("MES", static_cast<double>(mes.mes));
  archivos.FieldPut("BONOS", static_cast<double>(mes.lineas));
  // ENVIADO and FECHA_ENV are written only for a sent month; otherwise they keep what DBAPPEND
  // gave them.
  if (mes.enviado) {
    archivos.FieldPut("ENVIADO", true);
    archivos.FieldPut("FECHA_ENV", mes.fecha_envio);
  }
  archivos.DBUNLOCK();
}

QString RenglonDeMes(const MesEnDisco& mes) {
  std::string cmes;
  NOMBREMES(mes.mes, cmes);
  QString renglon = QString::fromLatin1(mes.nombre.c_str()) + QStringLiteral("  ") +
                    QString::fromStdString(cmes) + QStringLiteral(" ") + QString::number(mes.ano);
  // A problem replaces the line count and the sent mark.
  if (!mes.problema.isEmpty()) return renglon + QStringLiteral("  ") + mes.problema;
  renglon += QStringLiteral("  ") + QString::number(mes.lineas) +
             (mes.lineas == 1 ? QStringLiteral(" Línea") : QStringLiteral(" Líneas"));
  if (mes.enviado) renglon += QStringLiteral("  Enviado");
  return renglon;
}

}  // namespace app
