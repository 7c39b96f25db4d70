/*
 * Imports a month's lines from a CSV file, from choosing the file to storing the lines. IMPORTO
 * opens the month exclusively under `kAliasFactu`, parses the bytes with `LeeCsv` and checks them
 * with `RevisaImportacion` under a progress dialog (`ConAvance`), then closes the month again
 * before the preview is shown. `Vista` turns the resulting `Revision` into a modal dialog and
 * returns which storing choice, if any, the clerk took. The "pass only" choice first writes the
 * refused rows to a CSV file. Storing goes through `GrabaImportacion` under a second progress
 * dialog, and its `Grabacion` result picks the closing message.
 */
#include "app/importar/importo.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/importar/importacion.h"
#include "app/tablas/catalogo.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/dialog/file_chooser.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// A file chosen in the toolkit's own chooser; empty when none.
QString EligeArchivo(const QString& titulo, bool guardar) {
  // The CSV filter comes first, so the chooser starts out showing only CSV files.
  QFileDialog dlg(nullptr, titulo, QString(), QStringLiteral("Archivos CSV (*.csv);;Todos (*)"));
  ui::PrepareFileChooser(dlg, guardar ? QStringLiteral("&Guardar") : QStringLiteral("&Abrir"));
  dlg.setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // In save mode, a name typed without an extension gets ".csv" appended.
  if (guardar) dlg.setDefaultSuffix(QStringLiteral("csv"));
  // A cancelled or closed chooser yields an empty string, which every caller treats as "stop".
  if (ui::ExecModal(&dlg, ui::BoxKind::kDialog, titulo) != QDialog::Accepted) return {};
  const QStringList elegidos = dlg.selectedFiles();
  // Acceptance with no selected file still returns empty rather than reading past the list.
  return elegidos.isEmpty() ? QString() : elegidos.front();
}

// kNada is cancel or close, kTodas is "Grabar" and kLasQuePasan is "Grabar las que pasan".
enum class Eleccion { kNada, kTodas, kLasQuePasan };

// The preview; what the clerk chose.
Eleccion Vista(const Revision& r) {
  QDialog dlg;
  dlg.setObjectName(QStringLiteral("IMPORTAR"));
  dlg.setWindowTitle(QStringLiteral("Importar Líneas"));
  auto* layout = new QVBoxLayout(&dlg);
  // For example: 10 lines in the file, 7 pass the checks, 3 refused.
  layout->addWidget(new QLabel(QStringLiteral("Líneas del archivo: %1\nPasan los controles: %2\n"
                                              "Rechazadas: %3")
                                   .arg(r.lineas)
                                   .arg(r.aceptadas.size())
                                   .arg(r.rechazadas.size()),
                               &dlg));
  if (!r.rechazadas.empty()) {
    // Built only when there are refusals: one row per refused line, holding its file row and its
    // message, read-only.
    auto* tabla = new QTableWidget(static_cast<int>(r.rechazadas.size()), 2, &dlg);
    tabla->setObjectName(QStringLiteral("Rechazadas"));
    tabla->setHorizontalHeaderLabels({QStringLiteral("Fila"), QStringLiteral("Motivo")});
    tabla->verticalHeader()->hide();
    tabla->horizontalHeader()->setStretchLastSection(true);
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < static_cast<int>(r.rechazadas.size()); ++i) {
      const Rechazada& x = r.rechazadas[static_cast<size_t>(i)];
      QString motivo = QString::fromStdString(x.mensaje);
      // Messages may carry "\r\n" breaks. These become blanks, and simplified() collapses the
      // runs, so "Fecha\r\n  inválida" shows as "Fecha inválida" on one cell line.
      motivo.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
      tabla->setItem(i, 0, new QTableWidgetItem(QString::number(x.fila)));
      tabla->setItem(i, 1, new QTableWidgetItem(motivo.simplified()));
    }
    tabla->setMinimumSize(560, 220);
    layout->addWidget(tabla);
  }
  QCheckBox* igual = nullptr;
  // The checkbox exists only when the month already holds some of the lines; otherwise `igual`
  // stays null and nothing is gated on it.
  if (r.repetidas > 0) {
    layout->addWidget(new QLabel(QString::fromStdString(MensajeRepetidas(r)), &dlg));
    igual = new QCheckBox(QStringLiteral("&Importarlas igualmente"), &dlg);
    layout->addWidget(igual);
  }
  auto* botones = new QDialogButtonBox(&dlg);
  QPushButton* todas = botones->addButton(QStringLiteral("&Grabar"), QDialogButtonBox::AcceptRole);
  QPushButton* pasan = nullptr;
  // The partial button appears only when there are both lines to store and lines to save for
  // correcting.
  if (!r.rechazadas.empty() && !r.aceptadas.empty()) {
    pasan =
        botones->addButton(QStringLiteral("Grabar las &que pasan"), QDialogButtonBox::ActionRole);
  }
  botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
  layout->addWidget(botones);

  // "Grabar" stores everything, so it needs no refusals and at least one passing line. With 0
  // passing and 0 refused it stays disabled and only "Cancelar" is left.
  const bool sin_rechazos = r.rechazadas.empty() && !r.aceptadas.empty();
  const auto habilita = [&] {
    // Without repeated lines both buttons are allowed; with them, only while the box is ticked.
    // The check is re-run on each toggle.
    const bool permitido = igual == nullptr || igual->isChecked();
    todas->setEnabled(sin_rechazos && permitido);
    if (pasan) pasan->setEnabled(permitido);
  };
  // Run once up front, because toggled fires only on a change and the buttons must start in the
  // right state.
  habilita();
  if (igual) QObject::connect(igual, &QCheckBox::toggled, &dlg, habilita);
  Eleccion eleccion = Eleccion::kNada;
  // The choice is recorded before accept(), so an Accepted return always carries it. The box's own
  // accepted signal is left unconnected.
  QObject::connect(todas, &QPushButton::clicked, &dlg, [&] {
    eleccion = Eleccion::kTodas;
    dlg.accept();
  });
  if (pasan) {
    QObject::connect(pasan, &QPushButton::clicked, &dlg, [&] {
      eleccion = Eleccion::kLasQuePasan;
      dlg.accept();
    });
  }
  // "Cancelar" rejects the dialog and leaves the choice at kNada.
  QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // Closing the window also ends as kNada.
  if (ui::ExecModal(&dlg, ui::BoxKind::kDialog) != QDialog::Accepted) return Eleccion::kNada;
  return eleccion;
}

// Runs `paso` under the progress dialog; false when "Cancelar" stopped it.
template <typename F>
bool ConAvance(const QString& mensaje, F paso) {
  bool hecho = false;
  ui::MSGMETER(
      [&](ui::Meter* m, QLabel*, QDialog*, bool* cancelado, QPushButton* boton) {
        boton->setText(QStringLiteral("&Cancelar"));
        // The callback handed to `paso` returns false once "Cancelar" was pressed, so the step can
        // stop early.
        hecho = paso([&](int hechas, int total) {
          // A zero total becomes 1, e.g. an empty file, so the meter never divides by zero.
          m->nTotal = total > 0 ? total : 1;
          m->Set(hechas);
          ui::SYSREFRESH();
          return !*cancelado;
        });
      },
      mensaje, QStringLiteral("Favor de Esperar"));
  return hecho;
}

}  // namespace

bool IMPORTO(AppState& state, const std::string& nombre) {
  storage::Engine& engine = state.engine;
  const QString ruta = EligeArchivo(QStringLiteral("Importar Líneas de un Archivo CSV"), false);
  // No file chosen: nothing is opened and nothing is said.
  if (ruta.isEmpty()) return false;
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) {
    ui::MSGSTOP(QStringLiteral("No Se Puede Leer el Archivo\r\n") + ruta, ui::kAtencion);
    return false;
  }
  // The whole file is read before the month is opened, so a read failure never touches the month.
  const QByteArray bytes = f.readAll();
  const std::string tabla = state.CCAMINO + nombre;
  // Opened exclusive: a refusal means another program holds the month, and the import stops.
  if (!engine.DBUSEAREA(tabla, kAliasFactu, {.shared = false})) {
    ui::MSGSTOP(QStringLiteral("La Facturación Está Siendo Usada Por Otro Programa."),
                ui::kAtencion);
    return false;
  }
  storage::WorkArea& mes = engine.Area(kAliasFactu);
  // Parsed with encoding detection, against the month's own codepage.
  const ArchivoCsv archivo =
      LeeCsv(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
             Codificacion::kDetectar, mes.codepage());
  std::optional<Revision> revision;
  // The return of ConAvance is ignored. Whether `revision` holds a value decides if checking
  // finished.
  ConAvance(QStringLiteral("Controlando las Líneas"), [&](const Avance& avance) {
    revision = RevisaImportacion(engine, mes, archivo, avance);
    return revision.has_value();
  });
  // The month is closed on both paths right after checking, so it is not held while the clerk
  // reads the preview.
  engine.DBSELECTAREA(kAliasFactu);
  engine.DBCLOSEAREA();
  // A cancelled or failed check ends quietly.
  if (!revision) return false;

  const Eleccion eleccion = Vista(*revision);
  if (eleccion == Eleccion::kNada) return false;
  if (eleccion == Eleccion::kLasQuePasan) {
    // The refused rows are saved before anything is stored. Having no destination, or failing to
    // write, stores nothing, so the rows to correct are never lost.
    const QString destino =
        EligeArchivo(QStringLiteral("Guardar las Líneas Rechazadas Para Corregirlas"), true);
    if (destino.isEmpty()) return false;
    std::vector<std::string> textos;
    // The refused lines' texts, in the order of the revision.
    for (const Rechazada& x : revision->rechazadas) textos.push_back(x.texto);
    const std::string csv = ArchivoParaCorregir(archivo, textos);
    QFile salida(destino);
    // A short write counts as a failure just like a failed open.
    if (!salida.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        salida.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size())) {
      ui::MSGSTOP(QStringLiteral("No Se Pudo Guardar el Archivo\r\n") + destino +
                      QStringLiteral("\r\n\r\nNo Se Grabó Ninguna Línea."),
                  ui::kAtencion);
      return false;
    }
  }
  // The provider comes from the current record of `kAliasPersonal`.
  const Prestador prestador = PrestadorDe(engine.Area(kAliasPersonal));
  std::string error;
  Grabacion g = Grabacion::kCancelada;
  ConAvance(QStringLiteral("Grabando las Líneas"), [&](const Avance& avance) {
    // Only the accepted lines are stored. `error` is filled for the failure case.
    g = GrabaImportacion(&engine.context(), tabla, prestador, revision->aceptadas, avance, &error);
    return g == Grabacion::kGrabada;
  });
  // kFallida falls through to the message that shows `error`.
  switch (g) {
    case Grabacion::kGrabada:
      ui::MSGINFO(QStringLiteral("%1 Líneas Grabadas.").arg(revision->aceptadas.size()),
                  QStringLiteral("Importar Líneas"));
      return true;
    case Grabacion::kCancelada:
      ui::MSGINFO(QStringLiteral("Importación Cancelada: No Se Grabó Ninguna Línea."),
                  QStringLiteral("Importar Líneas"));
      return false;
    case Grabacion::kFallida:
      break;
  }
  ui::MSGSTOP(
      QString::fromStdString(error) + QStringLiteral("\r\n\r\nLa Facturación Quedó Como Estaba."),
      ui::kAtencion);
  return false;
}

}  // namespace app
