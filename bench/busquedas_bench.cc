// The procedure look-up over a nomenclator of 1,000,000 entries against one
// of 10: one character typed into its description field, from the key press
// until the list has been repainted.  The look-up runs as the entry form
// opens it, inside the billing files register's tables of an installation in
// a temporary folder, on the offscreen platform.  Each item is one key:
// "GLUCEMIA 12345" typed a character at a time, the caret then taken back to
// the start outside the timing.  See README.md.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "app/app_state.h"
#include "app/busquedas/busquedas.h"
#include "app/facturacion/facturacion.h"
#include "app/recursos/recursos.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "ui/browse/wbrowse.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/get/get.h"

namespace {

constexpr int kIdDescrip = 103;
constexpr int kIdLista = 600;
const char kTecleado[] = "GLUCEMIA 12345";

const char* const kPalabras[] = {"ANEMIA",      "ASMA",         "BRONQUITIS", "CEFALEA",
                                 "CONSULTA",    "CURACION",     "ECOGRAFIA",  "GASTRITIS",
                                 "GLUCEMIA",    "HEMOGRAMA",    "INYECCION",  "KINESIOLOGIA",
                                 "LUMBALGIA",   "NEBULIZACION", "OBESIDAD",   "ORINA",
                                 "RADIOGRAFIA", "SUTURA",       "TOMOGRAFIA", "UREMIA"};

QTemporaryDir& Root() {
  static QTemporaryDir root;
  return root;
}

// The working folder of an installation whose nomenclator has `n` entries,
// made once per size.
QString Instalacion(int64_t n) {
  static std::map<int64_t, QString> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  const QString work = Root().path() + "/" + QString::number(n) + "/Rudizoravudezoreru/Prestadores";
  QDir().mkpath(work);
  QDir::setCurrent(work);
  app::AppState state;
  app::EnsureInstallation(state);
  app::CreateDemoCatalogues(state);
  const std::string path = state.CCAMINO + "Nomencla";
  QFile::remove(QStringLiteral("../../Rudizoravudezoreru/Prestadores/Datos/Nomencla.cdx"));
  storage::Engine& db = state.engine;
  db.DBCREATE(path, app::NomenclaFields(), {.replace_existing = true});
  db.DBUSEAREA(true, "", path, "NOMENCLA", false);
  storage::WorkArea& t = db.Current();
  for (int64_t i = 0; i < n; ++i) {
    t.DBAPPEND();
    t.FieldPut("DIGITO", double(i % 7));
    t.FieldPut("CODIGO", double((i * 7919) % 1000000));
    t.FieldPut("DESCRIP", std::string(kPalabras[i % 20]) + " " + std::to_string(i));
    if (i % 23 == 7) t.FieldPut("FECHA_BAJA", storage::Date{2008, 1, 1});
  }
  app::CreateTags(t, path, app::NomenclaTags());
  db.DBCLOSEALL();
  return made[n] = work;
}

void Key(QWidget* to, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &release);
}

void BM_DescripcionTecla(benchmark::State& st) {
  QDir::setCurrent(Instalacion(st.range(0)));
  app::AppState state;
  std::vector<app::TableDesc> abase = app::TablasDelRegistro(state);
  if (!app::DBUSE_(state.engine, abase)) {
    st.SkipWithError("the register's tables did not open");
    return;
  }
  ui::DialogSeam seam;
  seam.ActOnNext([&st](QDialog* d) {
    ui::TDialog* dlg = ui::TDialog::Current();
    dlg->Find(kIdDescrip)->SetFocus();
    QWidget* field = dlg->FocusWidget();
    QWidget* list = qobject_cast<ui::TWBrowse*>(dlg->WidgetOf(kIdLista))->viewport();
    if (field != static_cast<ui::TGet*>(dlg->Find(kIdDescrip))->edit()) {
      st.SkipWithError("the description field did not take the focus");
      d->reject();
      return;
    }
    size_t at = 0;
    for (auto _ : st) {
      const QChar c = QLatin1Char(kTecleado[at]);
      Key(field, c == ' ' ? Qt::Key_Space : Qt::Key_A + (c.unicode() - 'A'), QString(c));
      list->repaint();
      if (++at == sizeof kTecleado - 1) {
        st.PauseTiming();
        at = 0;
        Key(field, Qt::Key_Home);
        QApplication::processEvents();
        st.ResumeTiming();
      }
    }
    d->reject();
  });
  // A pair the nomenclator holds in force, so that closing shows nothing.
  double ndigito = 1;
  double ncodigo = 7919;
  app::BUSCO_NOMENCLA(state, ndigito, ncodigo, storage::Date{});
  st.SetItemsProcessed(st.iterations());
  state.engine.DBCLOSEALL();
}

BENCHMARK(BM_DescripcionTecla)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qapp(argc, argv);
  app::CargaRecursos();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
