#include "tools/revisar_command.h"

#include <cstdio>
#include <initializer_list>

#include "app/revision/revision.h"
#include "storage/context.h"
#include "storage/engine.h"
#include "tools/table_commands.h"
#include "tools/table_open.h"

namespace dbftool {

namespace {

std::string Whole(double n, int width) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%0*.0f", width, n);
  return buf;
}

// The last component of a path with either separator, without ".dbf".
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

// Raises ToolError naming the first of `campos` that `area` lacks.
void Requiere(const storage::WorkArea& area, const std::string& nombre,
              std::initializer_list<const char*> campos) {
  for (const char* c : campos) {
    if (area.FieldIndex(c) < 0) {
      throw ToolError(nombre + ": lacks the field " + c + " the check needs");
    }
  }
}

}  // namespace

bool Revisar(const std::string& datos, const std::string& mes, std::ostream& out) {
  const std::string base = BaseName(mes);
  const app::MesFacturado facturado = app::MesDelNombre(base);
  if (facturado.mes == 0) {
    throw ToolError(mes + ": not a month's table name (such as FACSET2026)");
  }
  std::string carpeta = datos;
  if (!carpeta.empty() && carpeta.back() != '/' && carpeta.back() != '\\') carpeta += '/';
  const std::string tabla = mes.find_first_of("/\\") == std::string::npos ? carpeta + mes : mes;

  storage::Engine nomencla_engine, diagnos_engine, mes_engine;
  storage::WorkArea& nomencla = OpenToRead(&nomencla_engine, carpeta + "Nomencla");
  storage::WorkArea& diagnos = OpenToRead(&diagnos_engine, carpeta + "Diagnos");
  storage::WorkArea& factu = OpenToRead(&mes_engine, tabla);
  Requiere(nomencla, "Nomencla", {"DIGITO", "CODIGO", "FECHA_BAJA"});
  Requiere(diagnos, "Diagnos", {"CLAVE", "FECHA_BAJA"});
  Requiere(factu, tabla,
           {"CODLOC", "NROBONO", "BARRA", "FECHA", "HORA", "CANT", "DIGITO", "CODIGO", "IMPORTE",
            "PORCENTAJE", "DIAG1", "DIAG2", "DIAG3", "DIAG4", "DIAG5"});
  uint64_t leidas = 0;
  const std::vector<app::Observacion> obs =
      app::RevisarMes(factu, nomencla, diagnos, facturado, storage::Today(), &leidas);
  for (const app::Observacion& o : obs) {
    out << o.recno << '\t' << Whole(o.codloc, 4) << '\t' << Whole(o.nrobono, 8) << '\t'
        << (o.fecha.empty() ? std::string("--/--/----") : app::FechaTexto(o.fecha)) << '\t'
        << Whole(o.digito, 1) << '-' << Whole(o.codigo, 6) << '\t' << (o.aviso ? "aviso" : "error")
        << '\t' << o.motivo << '\n';
  }
  out << "lines: " << leidas << ", findings: " << obs.size() << "\n";
  return obs.empty();
}

}  // namespace dbftool
