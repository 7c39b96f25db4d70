// dialog_shots OUTDIR: builds a demo installation in a temporary folder,
// opens the system's screens one after the other and saves a picture of each
// into OUTDIR (PERSONALES.png, MUESTRA.png, GENERA.png, MUESTRABUSCA.png,
// BUSCADIAG.png, BUSCANOMENCLA.png, PRACTICAS.png, PRACTICAS_CAMBIO.png,
// MUESTRABUSCA_CARGADO.png, ENVIO.png, CONSULTAFECHAS.png, the demo month's
// reports with IMPRESORA.png, DETALLE.png, RESUMEN.png, IMPRIMIR.png and
// GUARDAR_PDF.png, the month's check, REVISION.png, and its offer before
// the submission, REVISION_OFERTA.png, ACERCADE.png, MSGNOYES.png,
// PRINTERSETUP.png, the choice and the question of a restore,
// RESTAURAR_ELIGE.png and RESTAURAR.png, and the summary asked before
// bringing another computer's data, TRAER.png, and the preview of an
// import with a refused line, IMPORTAR.png).  Run it under a real X
// server (xvfb-run -a) to look at the screens as the desktop draws them.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>
#include <variant>

#include "app/app_state.h"
#include "app/bonos/bonos.h"
#include "app/busquedas/busquedas.h"
#include "app/copias/automaticas.h"
#include "app/copias/pantallas.h"
#include "app/envio/envio.h"
#include "app/facturacion/consultafechas.h"
#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/integridad/integridad.h"
#include "app/personales/personales.h"
#include "app/recursos/recursos.h"
#include "app/revision/revisa_mes.h"
#include "app/setup/install.h"
#include "app/setup/mes_demo.h"
#include "app/setup/traer_pantalla.h"
#include "app/shell/acercade.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "storage/context.h"
#include "ui/browse/wbrowse.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/get/get.h"
#include "ui/message/msg_box.h"
#include "ui/platform/translations.h"
#include "ui/report/preview.h"
#include "ui/report/printer.h"
#include "ui/window/window.h"

namespace {

QString out_dir;

// Runs `before` inside the dialog that opens next, saves it as NAME.png,
// then runs `then` inside it.
void ShotNext(ui::DialogSeam& seam, const QString& name, std::function<void()> then = {},
              std::function<void()> before = {}) {
  seam.ActOnNext([name, then, before](QDialog* d) {
    (void)QTest::qWaitForWindowExposed(d, 2000);
    if (before) before();
    QTest::qWait(300);
    d->grab().save(out_dir + "/" + name + ".png");
    std::printf("%s\n", qPrintable(out_dir + "/" + name + ".png"));
    if (then) then();
    if (d->isVisible()) d->reject();
  });
}

// Types `fields` into the current dialog from the control with the focus
// on, each followed by Tab unless the full field moved on by itself; an
// empty text is just Tab.
void TypeFields(const QStringList& fields) {
  ui::TDialog* d = ui::TDialog::Current();
  for (const QString& text : fields) {
    QWidget* at = d->FocusWidget();
    QTest::keyClicks(at, text);
    if (d->FocusWidget() == at) QTest::keyClick(at, Qt::Key_Tab);
  }
}

// Chooses `file` in the file dialog that opens next, saved first as
// NAME.png when a name is given.
void ChooseNext(ui::DialogSeam& seam, const QString& file, const QString& name = {}) {
  seam.ActOnNext([file, name](QDialog* d) {
    (void)QTest::qWaitForWindowExposed(d, 2000);
    auto* chooser = qobject_cast<QFileDialog*>(d);
    if (chooser == nullptr) {
      d->reject();
      return;
    }
    const QFileInfo chosen(file);
    chooser->setDirectory(chosen.absolutePath());
    if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(chosen.fileName());
    if (!name.isEmpty()) {
      d->resize(760, d->height());  // the copies' long names whole
      QTest::qWait(500);
      d->grab().save(out_dir + "/" + name + ".png");
      std::printf("%s\n", qPrintable(out_dir + "/" + name + ".png"));
    }
    d->accept();  // the chooser's own accept, through the dialog
    if (d->isVisible()) d->reject();
  });
}

void Press(int id) {
  QWidget* w = ui::TDialog::Current()->WidgetOf(id);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, w->height() / 2));
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication qapp(argc, argv);
  app::CargaRecursos();
  ui::SETBALLOON(true);  // as the program's start-up does: its style sheet changes the look
  ui::InstallQtSpanish();
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_shots OUTDIR\n");
    return 2;
  }
  out_dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out_dir);
  QTemporaryDir root;
  // The file dialog starts in the documents folder of this home, not the
  // user's.
  qputenv("HOME", root.path().toLocal8Bit());
  QDir().mkpath(root.path() + "/Documents");
  if (!app::SetupDemo(root.path().toStdString())) return 1;
  QDir::setCurrent(root.path() + "/Rudizoravudezoreru/Prestadores");

  app::AppState state;
  ui::DialogSeam seam;
  // The demo installation brings its provider data.
  ShotNext(seam, "PERSONALES");
  app::PERSONALES(state);

  const storage::Date today = storage::Today();
  ShotNext(
      seam, "MUESTRA",
      [&] {
        ShotNext(seam, "GENERA");
        app::GENERA(state);
        ShotNext(seam, "MUESTRABUSCA", [&] {
          // Two vouchers typed in the entry form, locality, voucher and date
          // kept from line to line.
          ShotNext(seam, "PRACTICAS", {}, [&] {
            for (int box : {0, 1, 3}) Press(app::practicas::kCaja1 + box);
            Press(app::practicas::kCodLoc);
            const QString fecha = QStringLiteral("1012%1").arg(today.year - 1);
            TypeFields({"12", "4711", "", fecha, "930", "1500", "", "", "", "a001", "", "", "", "",
                        "0", "10101", "1"});
            TypeFields({"", "", "", "", "945", "80.5", "", "", "", "b020", "a001", "", "", "", "0",
                        "10202", "2"});
          });
          Press(app::muestrabusca::kAnadir);
          ShotNext(seam, "PRACTICAS_CAMBIO");
          Press(app::muestrabusca::kModifica);
        });
        app::BONOS(state);
        ShotNext(seam, "MUESTRABUSCA_CARGADO", {}, [] {
          qobject_cast<ui::TWBrowse*>(ui::TDialog::Current()->WidgetOf(app::muestrabusca::kLista))
              ->GoTop();
        });
        app::BONOS(state);
        // Importar from the voucher list: a laboratory's file with one line
        // the entry form refuses, its preview answered Cancelar.
        {
          const int mes = today.month > 1 ? today.month - 1 : 1;
          const QString fecha = QStringLiteral("%1/%2/%3")
                                    .arg(3, 2, 10, QLatin1Char('0'))
                                    .arg(mes, 2, 10, QLatin1Char('0'))
                                    .arg(today.year);
          const QString csv = QDir::temp().filePath(QStringLiteral("laboratorio.csv"));
          QFile f(csv);
          if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QStringLiteral("CODLOC;NROBONO;BARRA;FECHA;HORA;IMPORTE;PORCENTAJE;CODPRESCRI;"
                                   "MATPRESCRI;DIAG1;DIAG2;DIAG3;DIAG4;DIAG5;DIGITO;CODIGO;CANT\n"
                                   "1;2604900;0;%1;800;1850,00;100;15;4321;A000;;;;;0;10101;1\n"
                                   "1;2604900;0;%1;815;2162,25;100;15;4321;A000;A003;;;;1;10209;1\n"
                                   "0;2604901;2;%1;1100;2474,50;100;0;0;A002;;;;;2;10317;2\n")
                        .arg(fecha)
                        .toUtf8());
            f.close();
          }
          seam.ActOnNext([](QDialog*) { Press(app::muestrabusca::kImportar); });
          ChooseNext(seam, csv);
          seam.ActOnNext([](QDialog*) {});  // the progress of the checks closes by itself
          ShotNext(seam, "IMPORTAR");
          // The list comes back after an import, cancelled or not.
          seam.ActOnNext([](QDialog* d) { d->reject(); });
          app::BONOS(state);
          QFile::remove(csv);
        }
        std::string cdiag(4, ' ');
        ShotNext(seam, "BUSCADIAG");
        app::BUSCO_DIAG(state, cdiag);
        // The procedure look-up after a description search.
        double ndigito = 0;
        double ncodigo = 10101;
        ShotNext(seam, "BUSCANOMENCLA", {}, [] {
          ui::TDialog* d = ui::TDialog::Current();
          d->Find(app::buscanomencla::kDescrip)->SetFocus();
          QTest::keyClicks(d->FocusWidget(), "gl");
        });
        app::BUSCO_NOMENCLA(state, ndigito, ncodigo, storage::Date{});
        // The demo lines carry no integrity code: the month's pre-check
        // lists them, and the submission lists them and asks first.
        ShotNext(seam, "REVISION");
        app::REVISO_MES(state);
        // The offer before the submission, answered No.
        ShotNext(seam, "REVISION_OFERTA");
        app::OFREZCO_REVISION(state);
        ShotNext(seam, "ENVIO");
        app::ENVIO(state);
      },
      [&] {
        app::VEOARCHIVO(state, 1, today.year);
        app::VEOARCHIVO(state, 12, today.year - 1);
        // A few lines in the first month, which the list shows first, each
        // with something for the month's check to find but the first.
        const std::string path = state.CCAMINO + app::MonthlyBaseName(12, today.year - 1);
        storage::Engine other;
        other.DBUSEAREA(true, "", path, "F", true);
        other.Current().DBSETINDEX(path);
        struct Linea {
          double codloc, nrobono;
          int mes, dia;
          double codigo, importe;
          const char* diag1;
          const char* diag2;
          bool con_codigo;
        };
        const Linea lineas[] = {
            {10, 1500, 12, 3, 10101, 1500, "A001", "", true},
            {10, 1500, 12, 3, 10808, 1200, "A001", "", true},     // withdrawn
            {11, 1501, 12, 4, 10150, 900, "A001", "", true},      // not in the catalogue
            {11, 1501, 12, 4, 10202, 100, "A005", "Z999", true},  // diagnoses
            {10, 1502, 12, 5, 10202, 100, "A001", "", true},
            {10, 1502, 12, 6, 10202, 5000, "A001", "", true},  // fifty times the others
            {12, 1503, 11, 28, 10303, 700, "A001", "", true},  // another month
            {12, 1504, 12, 7, 10404, 0, "A001", "", true},     // no amount
            {12, 1504, 12, 7, 10404, 0, "A001", "", true},     // twice
            {12, 1505, 12, 8, 10505, 800, "A001", "", false},  // no integrity code
        };
        for (const Linea& l : lineas) {
          storage::WorkArea& f = other.Current();
          f.DBAPPEND();
          f.FieldPut("CODLOC", l.codloc);
          f.FieldPut("NROBONO", l.nrobono);
          f.FieldPut("DIGITO", 0.0);
          f.FieldPut("CODIGO", l.codigo);
          f.FieldPut("IMPORTE", l.importe);
          f.FieldPut("CANT", 1.0);
          f.FieldPut("HORA", 930.0);
          f.FieldPut("DIAG1", std::string(l.diag1));
          f.FieldPut("DIAG2", std::string(l.diag2));
          f.FieldPut("FECHA", storage::Date{today.year - 1, l.mes, l.dia});
          if (l.con_codigo)
            f.FieldPutBytes(f.FieldIndex("CRC"),
                            app::CodigoIntegridad(l.nrobono, 930, l.importe, l.codigo));
          f.DBUNLOCK();
        }
        other.DBCLOSEALL();
        qobject_cast<ui::TWBrowse*>(ui::TDialog::Current()->WidgetOf(app::muestra::kLista))
            ->GoTop();
      });
  app::FACTURACION(state);
  ShotNext(seam, "CONSULTAFECHAS");
  app::CONSULTAFECHAS(state);

  // The demo month's two reports, the printer choice and the PDF file.
  auto shot_preview = [](const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<ui::TPreview*>(w); p && p->isVisible()) {
        (void)QTest::qWaitForWindowExposed(p, 2000);
        QTest::qWait(300);
        p->grab().save(out_dir + "/" + name + ".png");
        std::printf("%s\n", qPrintable(out_dir + "/" + name + ".png"));
        return p;
      }
    }
    return static_cast<ui::TPreview*>(nullptr);
  };
  seam.ActOnNext([&](QDialog*) {
    storage::WorkArea& archivos = state.engine.Area(app::kAliasArchivos);
    archivos.ORDSETFOCUS("Nombre");
    archivos.DBSEEK(app::MonthlyBaseName(app::MesDemo(), today.year), false);
    archivos.ORDSETFOCUS("Fecha");
    ui::TDialog* d = ui::TDialog::Current();
    ShotNext(seam, "IMPRESORA",
             [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
    QTest::mouseClick(d->WidgetOf(app::muestra::kImprimeDetalle), Qt::LeftButton);
    if (ui::TPreview* p = shot_preview("DETALLE")) {
      // Printed on "Archivo PDF": the pages, then the file (not saved here).
      ShotNext(seam, "IMPRIMIR",
               [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
      ShotNext(seam, "GUARDAR_PDF");
      p->action("print")->trigger();
      delete p;
    }
    seam.PressOnNext(Qt::Key_Return);
    QTest::mouseClick(d->WidgetOf(app::muestra::kImprimeResumen), Qt::LeftButton);
    delete shot_preview("RESUMEN");
    d->End();
  });
  app::FACTURACION(state);
  ShotNext(seam, "ACERCADE");
  app::MUESTROACERCADE(QString::fromStdString(state.CVERSION));
  // Boxes and dialogs whose buttons come from the toolkit and from Qt.
  ShotNext(seam, "MSGNOYES");
  ui::MSGNOYES(QStringLiteral("Cancela el Programa ?"), QStringLiteral("Seleccione"));
  ShotNext(seam, "PRINTERSETUP");
  ui::PRINTERSETUP();

  // A restore of the automatic copy taken before a deletion: the choice,
  // among the installation's own copies, and the question (answered No).
  const auto copia = copias::CopiaAutomatica(
      app::CarpetaInstalacion(state),
      "Antes de Eliminar " + app::MonthlyBaseName(12, today.year - 1), std::time(nullptr));
  if (const auto* archivo = std::get_if<std::string>(&copia)) {
    ChooseNext(seam, QString::fromLocal8Bit(archivo->c_str()), QStringLiteral("RESTAURAR_ELIGE"));
    ShotNext(seam, "RESTAURAR");
    app::RESTAURACOPIA(state);
  }
  // Another computer's installation, chosen by its provider table: the
  // summary asked before anything changes (answered No).
  QTemporaryDir otra;
  if (app::SetupDemo(otra.path().toStdString())) {
    ChooseNext(seam, otra.path() + "/Rudizoravudezoreru/Prestadores/Datos/Personal.dbf");
    ShotNext(seam, "TRAER");
    app::TRAERDATOS(state);
  }
  return seam.unanswered() == 0 ? 0 : 1;
}
