#include "app/shell/menu.h"

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <csignal>

#include "app/copias/pantallas.h"
#include "app/copias/restaura.h"
#include "app/envio/archivo_envio.h"
#include "app/facturacion/consultafechas.h"
#include "app/facturacion/facturacion.h"
#include "app/personales/personales.h"
#include "app/reorganiza/reorganiza.h"
#include "app/setup/install.h"
#include "app/setup/revisa.h"
#include "app/setup/traer_pantalla.h"
#include "app/shell/acercade.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "storage/codepage.h"
#include "storage/path.h"
#include "ui/message/error_window.h"
#include "ui/message/logo.h"
#include "ui/message/msg_box.h"
#include "ui/platform/launch.h"
#include "ui/report/preview.h"
#include "ui/report/printer.h"
#include "ui/window/bitmaps.h"
#include "ui/window/window.h"

namespace app {

QString TitleText(const AppState& state) {
  return QStringLiteral("Prestadores - Varenta  Trabajando Con El Prestador  ") +
         QString::fromStdString(storage::ToUtf8(state.CNOMBRE_PRESTADOR, state.cp_prestador));
}

long FillBlueColorValue(int n) { return 33325L + 65536L * (261 - n); }

QColor FillBlueColor(long value) {
  int red = static_cast<int>(value & 0xFF);
  int green = static_cast<int>((value >> 8) & 0xFF);
  // Bands above 255 and below 0 (from band 262 on, on a tall screen) show
  // as the nearest blue that exists.
  long blue = value >> 16;
  return QColor(red, green, static_cast<int>(std::clamp(blue, 0L, 255L)));
}

void FILLBLUE(QPainter& p, const QRect& client) {
  double bands = (client.bottom() + 1 - client.top()) / 3.0;
  for (int n = 1; n <= bands; ++n) {
    p.fillRect(QRect(client.left(), 3 * (n - 1), client.width(), 3),
               FillBlueColor(FillBlueColorValue(n)));
  }
}

void SALIR(AppState& state) {
  state.engine.DBCLOSEALL();
  if (state.OWND) state.OWND->close();
}

namespace {

void RetitleAfterPersonal(AppState& state) {
  if (!state.OWND) return;
  state.OWND->setWindowTitle(TitleText(state));
  state.OWND->update();
}

}  // namespace

namespace {

// A file of the working folder, found in any letter case (an installation
// copied from another computer may spell it "LOGO.BMP").
QString EnCarpeta(const char* name) {
  return QString::fromLocal8Bit(storage::ResolvePath(name).c_str());
}

}  // namespace

QString ManualDeUso() {
  const QString own = EnCarpeta("manual de uso.pdf");
  const QString file = QFileInfo::exists(own) ? own
                                              : QCoreApplication::applicationDirPath() +
                                                    QStringLiteral("/../share/prestadores/") + own;
  return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

void MANUALDEUSO(const QString& capitulo) {
  const QString file = ManualDeUso();
  if (!QFileInfo::exists(file)) {
    ui::MSGSTOP(QStringLiteral("No Se Encuentra el Manual de Uso\r\n") +
                    QDir::current().absoluteFilePath(QStringLiteral("manual de uso.pdf")),
                ui::kAtencion);
    return;
  }
  if (!ui::OpenDocument(file, capitulo)) {
    ui::MSGSTOP(QStringLiteral("No se encontró un programa para ver archivos PDF instalado en el "
                               "sistema.\r\nEl Manual de Uso Está En\r\n") +
                    file,
                ui::kAtencion);
  }
}

namespace {

// The screens and the manual's chapters about them, by the screen's
// template name (a window's object name).
struct CapituloDeVentana {
  const char* ventana;
  const char* capitulo;
};
constexpr CapituloDeVentana kCapitulos[] = {
    {"PERSONALES", "personales"},   {"CONSULTAFECHAS", "catalogos"},
    {"MUESTRA", "mes-nuevo"},       {"MUESTRABUSCA", "bonos"},
    {"PRACTICAS", "carga"},         {"BUSCADIAG", "busquedas"},
    {"BUSCANOMENCLA", "busquedas"}, {"GENERA", "envio"},
    {"REVISION", "revision"},       {"IMPORTAR", "importar"},
    {"ACERCADE", "inicio"},
};

}  // namespace

QString CapituloDelManual(const QWidget* ventana) {
  for (const QWidget* w = ventana ? ventana->window() : nullptr; w != nullptr;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (qobject_cast<const ui::TPreview*>(w) != nullptr) return QStringLiteral("informes");
    const QString nombre = w->objectName().toUpper();
    for (const CapituloDeVentana& c : kCapitulos) {
      if (nombre == QLatin1String(c.ventana)) return QLatin1String(c.capitulo);
    }
  }
  return QString();
}

namespace {

// Opens the manual on F1, whichever of the program's windows has the
// keyboard; F1 held down or pressed again while a box about the manual is
// open opens nothing more.
class AyudaF1 : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    if (!key->isAutoRepeat() && !abierto_) {
      abierto_ = true;
      // The key reaches the window system's window before the widget.
      QWidget* ventana = qobject_cast<QWidget*>(watched);
      if (ventana == nullptr) ventana = QApplication::focusWidget();
      if (ventana == nullptr) ventana = QApplication::activeWindow();
      MANUALDEUSO(CapituloDelManual(ventana));
      abierto_ = false;
    }
    return true;
  }

 private:
  bool abierto_ = false;
};

}  // namespace

void InstalaAyudaF1() {
  static AyudaF1* ayuda = nullptr;
  if (ayuda != nullptr || qApp == nullptr) return;
  ayuda = new AyudaF1(qApp);
  qApp->installEventFilter(ayuda);
}

QMenuBar* BUILDMENU(AppState& state) {
  auto* bar = new QMenuBar;
  auto top = [bar](const QString& caption, const char* bitmap) {
    return ui::MENUADDPULLDOWN(bar, caption, QString::fromLatin1(bitmap));
  };
  QMenu* info = top(QStringLiteral("    &Informacion"), "Info");
  ui::MENUADDITEM(
      info, QStringLiteral("&Acerca de ..."), QStringLiteral("Información Acerca de Este Programa"),
      [&state] {
        ui::MSGABOUT(
            QStringLiteral("Prestadores - Varenta"),
            QString::fromStdString(storage::ToUtf8(state.CNOMBRE_PRESTADOR, state.cp_prestador)));
      },
      QStringLiteral("Help"));
  ui::MENUADDITEM(info);
  ui::MENUADDITEM(
      info, QStringLiteral("&Salir..."), QStringLiteral("Fin De La Aplicaciòn"),
      [&state] {
        if (ui::MSGYESNO(QStringLiteral("Cancela el Programa ?"), QStringLiteral("Seleccione"))) {
          SALIR(state);
        }
      },
      QStringLiteral("Salida"));

  QMenu* prestador = top(QStringLiteral("    &Prestador"), "Gente");
  ui::MENUADDITEM(
      prestador, QStringLiteral("&Datos Personales"),
      QStringLiteral("Carga de Datos Identificatorios del Prestador"),
      [&state] {
        PERSONALES(state);
        RetitleAfterPersonal(state);
      },
      QStringLiteral("Gente"));
  ui::MENUADDITEM(
      prestador, QStringLiteral("&Traer Datos de Otra PC"),
      QStringLiteral("Trae los Datos de Una Instalación Copiada de Otra Computadora"),
      [&state] {
        TRAERDATOS(state);
        RetitleAfterPersonal(state);
      },
      QStringLiteral("Gente"));

  QMenu* carga = top(QStringLiteral("    &Carga Practicas"), "Edit");
  ui::MENUADDITEM(
      carga, QStringLiteral("&Mantenimiento Bonos y/o Prácticas"),
      QStringLiteral("Mantenimiento de Datos de Bonos y/o Prácticas "),
      [&state] { FACTURACION(state); }, QStringLiteral("Edit"));

  QMenu* reorg = top(QStringLiteral("&Reorganiza Archivos Enviados Por Varenta"), "Dbfsmal");
  ui::MENUADDITEM(
      reorg, QStringLiteral("&Reorganiza Archivos Enviados Por Varenta"),
      QStringLiteral("Reorganización de Archivos Enviados Por La Varenta"),
      [&state] { INDEXAPARTICULAR(state); }, QStringLiteral("Dbfsmal"));

  AgregaMenuCopias(bar, state);

  QMenu* ayuda = top(QStringLiteral("     &Ayuda"), "Help");
  ui::MENUADDITEM(
      ayuda, QStringLiteral("&Consulta Fechas Ultimas Actualizaciones"),
      QStringLiteral(
          "Consulta Fechas de Ultimas Actualizaciones de Archivos Enviados Por La Varenta"),
      [&state] { CONSULTAFECHAS(state); }, QStringLiteral("Veo"));
  ui::MENUADDITEM(ayuda);
  ui::MENUADDITEM(ayuda, QStringLiteral("&Calculadora"),
                  QStringLiteral("Uso de Calculadora de Windows"), ui::StartCalculator,
                  QStringLiteral("Calculadora"));
  ui::MENUADDITEM(ayuda);
  ui::MENUADDITEM(
      ayuda, QStringLiteral("&Manual de Uso del Sistema"),
      QStringLiteral("Consulta Ultima Versión del Sistema Instalado"), [] { MANUALDEUSO(); },
      QStringLiteral("Manual"));
  ui::MENUADDITEM(ayuda);
  ui::MENUADDITEM(
      ayuda, QStringLiteral("&Acerca de"),
      QStringLiteral("Consulta Ultima Versión del Sistema Instalado"),
      [&state] { MUESTROACERCADE(QString::fromStdString(state.CVERSION)); },
      QStringLiteral("Help"));
  return bar;
}

Shell::Shell(AppState& state, std::string exe_name)
    : state_(state), exe_name_(std::move(exe_name)) {}

Shell::~Shell() {
  if (state_.OWND) {
    delete state_.OWND;
    state_.OWND = nullptr;
  }
}

bool Shell::Start() {
  // Settings: four-digit years "dd/mm/yyyy" (screens format dates so),
  // deleted records hidden, soft seek off, shared opening by default.
  storage::Settings& settings = state_.engine.settings();
  settings.deleted_hidden = true;
  settings.soft_seek = false;
  settings.shared_by_default = true;
  // At least 80 open files: every screen keeps several tables and indexes open.
  struct rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 80) {
    files.rlim_cur = files.rlim_max < 80 ? files.rlim_max : 80;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // A file-size limit (ulimit -f) makes a write that passes it fail with
  // EFBIG, which the screens report, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);

  instance_ = std::make_unique<SingleInstance>(exe_name_);
  if (!instance_->acquired()) {
    ui::MSGSTOP(QStringLiteral("Este Aplicativo Es Para Uso Exclusivo de Un Solo Usuario"),
                ui::kAtencion);
    return false;
  }
  ui::InstallErrorHandler(state_.engine);

  // A restore stopped half-way is finished (or, undecided, undone) before
  // any table is opened.
  if (auto falla = copias::CompletaRestauracion(CarpetaInstalacion(state_))) {
    ui::MSGSTOP(QString::fromUtf8(falla->texto.c_str())
                    .replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
                ui::kAtencion);
    return false;
  }

  storage::FERASE("Enviados\\a");
  if (!RevisaInstalacion(state_)) return false;
  EnsureInstallation(state_);
  // A submission cut short in an earlier run left its temporary file in the
  // folder the clerk sends from; no other copy runs now to be writing it.
  BorraRestosDeEnvio(state_.CCAMINO_ENVIO);

  std::vector<TableDesc> abase = {{state_.CCAMINO + "Personal", kAliasPersonal, false, ""}};
  if (!DBUSE_(state_.engine, abase)) {
    state_.engine.DBCLOSEALL();
    return false;
  }
  storage::WorkArea& personal = state_.engine.Area(kAliasPersonal);
  state_.CNOMBRE_PRESTADOR = personal.GetText("RAZON");
  state_.cp_prestador = personal.codepage();
  state_.engine.DBCLOSEALL();

  ui::SETBALLOON(true);
  InstalaAyudaF1();

  const QString fondo = EnCarpeta("Fondo.bmp");
  QPixmap brush = ui::LoadBitmap(fondo);
  if (!QFile::exists(fondo)) brush = QPixmap();
  auto* window = new ui::Window(TitleText(state_), BUILDMENU(state_), brush,
                                ui::LoadIcon(EnCarpeta("Logo.ico")));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  state_.OWND = window;
  // The logo belongs to the main window, which it stays in front of.
  QPointer<QWidget> logo = ui::MSGLOGO(EnCarpeta("Logo.bmp"), 2, window);

  ui::ButtonBar* bar = window->CreateButtonBar(75, 75, false, true);
  bar->AddButton(QStringLiteral("QUIT"), QStringLiteral("Salir del Aplicativo"),
                 QStringLiteral("Salir de la Aplicación"), false, [window] { window->close(); });
  bar->AddButton(QStringLiteral("PEOPLE"), QStringLiteral("Datos Personales"), QString(), true,
                 [this] {
                   PERSONALES(state_);
                   RetitleAfterPersonal(state_);
                 });
  bar->AddButton(QStringLiteral("FACTURACION"), QStringLiteral("Facturación a Varenta"),
                 QStringLiteral("Ingreso al Sistema de Facturación"), true,
                 [this] { FACTURACION(state_); });
  bar->AddButton(QStringLiteral("PRINT"), QStringLiteral("Seleccionar Impresora(s)"),
                 QStringLiteral("Impresora"), true, [] { ui::PRINTERSETUP(); });
  bar->AddButton(QStringLiteral("CALCULADORA"), QStringLiteral("Usar Calculadora"),
                 QStringLiteral("Calculadora"), true, ui::StartCalculator);

  window->CreateMsgBar(QStringLiteral("Prestadores - Varenta"), true, true, false, true, true);
  window->SetPaintHook([](QPainter& p, const QRect& r) { FILLBLUE(p, r); });
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    window->setGeometry(screen->availableGeometry());
  }
  window->showMaximized();
  if (logo) logo->raise();  // the logo stays above the window until it goes
  return true;
}

void Shell::Run() {
  QPointer<ui::Window> window = state_.OWND;
  if (!window) return;
  QEventLoop loop;
  QObject::connect(qApp, &QApplication::lastWindowClosed, &loop, &QEventLoop::quit);
  while (window && window->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

int MENU(AppState& state, const std::string& exe_name) {
  Shell shell(state, exe_name);
  if (!shell.Start()) return 1;  // stopped at start-up, after saying why
  shell.Run();
  return 0;
}

}  // namespace app
