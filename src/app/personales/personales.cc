/*
 * Edits the provider's single Personal record in a dialog. Each field's value is copied into a
 * working array of its stored type, bound to a get, and written back only when the user accepts
 * and the record can be locked. Once CODIGO is non-zero, the first three fields, the
 * identification, can be neither edited nor written. Whatever the user chooses, the provider's
 * name and code page are taken back into the state before the tables close.
 */
#include "app/personales/personales.h"

#include <QString>
#include <array>
#include <variant>

#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/estilo.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/screen_font.h"
#include "ui/get/get.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

struct Campo {
  int id;
  const char* field;
  const char* picture;  // "" for none: edited in the stored form
};

// The fields in template (and focus) order; the first three are the
// identification.
constexpr std::array<Campo, 17> kCampos = {{{personales::kCodigo, "CODIGO", "9999"},
                                            {personales::kMatricula, "MATRICULA", "999999"},
                                            {personales::kRazon, "RAZON", "@!"},
                                            {personales::kCalle, "CALLE", "@!"},
                                            {personales::kNro, "NRO", ""},
                                            {personales::kPiso, "PISO", ""},
                                            {personales::kDpto, "DPTO", ""},
                                            {personales::kCodPostal, "CODPOSTAL", ""},
                                            {personales::kLocalidad, "LOCALIDAD", "@!"},
                                            {personales::kProvincia, "PROVINCIA", "@!"},
                                            {personales::kCodArea, "CODAREA", ""},
                                            {personales::kTelefono, "TELEFONO", ""},
                                            {personales::kTelefono2, "TELEFONO2", ""},
                                            {personales::kEmail, "EMAIL", ""},
                                            {personales::kCodCuil, "CODCUIL", ""},
                                            {personales::kNroCuil, "NROCUIL", ""},
                                            {personales::kDigCuil, "DIGCUIL", ""}}};
constexpr size_t kIdentificacion = 3;

// An empty text counts as blank too.
bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void PERSONALES(AppState& state) {
  storage::Engine& engine = state.engine;
  std::vector<TableDesc> abase = {{state.CCAMINO + "Personal", kAliasPersonal, false, ""}};
  if (!DBUSE_(engine, abase)) {
    engine.DBCLOSEALL();
    return;
  }
  storage::WorkArea& personal = engine.Area(kAliasPersonal);

  // Working copies of the record, in the form each field has in the table.
  std::array<double, kCampos.size()> numeros{};
  std::array<std::string, kCampos.size()> textos;
  // numerico records each field's stored type, so writing back puts a number where a number was
  // read. A value of any other type is edited as an empty text.
  std::array<bool, kCampos.size()> numerico{};
  for (size_t i = 0; i < kCampos.size(); ++i) {
    storage::Value v = personal.FieldGet(kCampos[i].field);
    numerico[i] = std::holds_alternative<double>(v);
    if (numerico[i]) {
      numeros[i] = std::get<double>(v);
    } else if (std::holds_alternative<std::string>(v)) {
      textos[i] = std::get<std::string>(v);
    }
  }
  // Decided from the code as read, before the dialog opens. It is used both to disable the
  // identification gets and to skip those fields when writing.
  const bool bloqueado = numeros[0] != 0;
  bool grabar = false;

  ui::TFont font = FuenteNegrita();
  ui::TDialog dlg(QStringLiteral("Registración de Datos Personales del Prestador"),
                  QStringLiteral("Personales"), QStringLiteral("Persona"));
  dlg.lHelpIcon = false;

  // Returning false after the message makes the field's valid check fail.
  auto refuse = [](const char* text) {
    ui::MSGSTOP(QString::fromUtf8(text), ui::kAtencion);
    return false;
  };
  for (size_t i = 0; i < kCampos.size(); ++i) {
    ui::GetOptions o;
    o.picture = QString::fromLatin1(kCampos[i].picture);
    o.font = &font;
    o.name = QString::fromLatin1(kCampos[i].field);
    o.codepage = personal.codepage();
    const int index = personal.FieldIndex(kCampos[i].field);
    // Width and decimals come from the table only when the table has the field.
    if (index >= 0) {
      o.width = personal.fields()[index].width;
      o.decimals = personal.fields()[index].decimals;
    }
    if (i < kIdentificacion) o.when = [bloqueado] { return !bloqueado; };
    // The checks read the working copies by reference, which hold the value the get edits.
    if (i == 0)
      o.valid = [&](ui::TGet&) {
        return numeros[0] != 0 || refuse("Código de Prestador No Puede Ser Cero");
      };
    if (i == 1)
      o.valid = [&](ui::TGet&) {
        return numeros[1] != 0 || refuse("Matricula de Prestador No Puede Ser Cero");
      };
    if (i == 2) {
      o.valid = [&](ui::TGet&) {
        return !IsBlank(textos[2]) ||
               refuse("Apellidos y Nombres de Prestador No Puede Ser Espacios");
      };
    }
    // Each get edits its working copy directly; the table is not touched until the user accepts.
    ui::TGet::Define(dlg, kCampos[i].id, numerico[i] ? ui::Bind(numeros[i]) : ui::Bind(textos[i]),
                     o);
  }
  ui::TButton::Define(dlg, personales::kAcepta, [&] {
    grabar = true;
    dlg.End();
  });
  ui::TButton::Define(dlg, personales::kSalir, [&] {
    grabar = false;
    dlg.End();
  });
  // The code below reads grabar, so a dialog closed any way other than Acepta leaves it false.
  dlg.Activate();

  // Nothing is written when the lock is not obtained.
  if (grabar && personal.RLOCK()) {
    // A set code keeps the first three fields out of the write.
    for (size_t i = bloqueado ? kIdentificacion : 0; i < kCampos.size(); ++i) {
      // Fields the table lacks are skipped here, as they were when reading width and decimals.
      if (personal.FieldIndex(kCampos[i].field) < 0) continue;
      if (numerico[i]) {
        personal.FieldPut(kCampos[i].field, numeros[i]);
      } else {
        personal.FieldPut(kCampos[i].field, textos[i]);
      }
    }
    personal.DBUNLOCK();
  }
  // Taken from the record whether or not anything was saved.
  state.CNOMBRE_PRESTADOR = personal.GetText("RAZON");
  state.cp_prestador = personal.codepage();
  engine.DBCLOSEALL();
}

}  // namespace app
