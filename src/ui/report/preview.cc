/*
 * Builds the preview window: a toolbar of page, zoom, two-page, print and exit actions, found
 * later by object name through action(), over a scroll area holding a Canvas that draws the
 * current page, and the next one in two-page view, from recorded pictures. page_ (0-based),
 * zoomed_, two_ and factor_ hold the view state; page, zoom and two-page changes go through
 * Refresh, which updates the indicator and resizes the canvas. The canvas asks PageRect and Scale
 * where and how large to draw. Keys, the wheel and viewport resizes reach the window through an
 * event filter on the scroll area and its viewport.
 */
#include "ui/report/preview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWheelEvent>

#include "ui/platform/beep.h"
#include "ui/report/preview_print.h"
#include "ui/report/printer.h"
#include "ui/report/tprinter.h"

namespace ui {

namespace {

constexpr int kGap = 16;  // around and between pages, in screen pixels
const QColor kBackground(192, 192, 192);

// Each icon is 24 by 24, antialiased, with a black 1.5 pen set before `draw` runs.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  draw(p);
  return QIcon(pm);
}

QIcon PageIcon(int pages) {
  return DrawnIcon([pages](QPainter& p) {
    for (int i = 0; i < pages; ++i) {
      p.setBrush(Qt::white);
      // One page is a single 16-wide sheet; two are 9-wide sheets 9 apart, so they share an edge.
      p.drawRect(QRectF(3 + i * 9, 4, pages == 1 ? 16 : 9, 16));
    }
  });
}

QIcon PrinterIcon() {
  return DrawnIcon([](QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 2, 10, 8));
    p.setBrush(QColor(160, 160, 160));
    p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 15, 10, 7));
  });
}

QIcon LensIcon() {
  return DrawnIcon([](QPainter& p) {
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
  });
}

QCursor LensCursor() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(255, 255, 255, 160));
  p.drawEllipse(QRectF(2, 2, 18, 18));
  p.setPen(QPen(Qt::black, 4));
  p.drawLine(QPointF(18, 18), QPointF(29, 29));
  // The hotspot is the centre of the lens circle (2 + 18 / 2).
  return QCursor(pm, 11, 11);
}

class Canvas : public QWidget {
 public:
  explicit Canvas(TPreview* preview) : QWidget(nullptr), preview_(preview) {
    setCursor(LensCursor());
    // paintEvent fills the whole rectangle itself, so no automatic fill is needed.
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // In two-page view the current page and the next are drawn; the second is skipped on the last
    // page.
    int count = preview_->two_pages() ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      int index = preview_->nPage() - 1 + k;
      if (index >= preview_->PageCount()) break;
      QRectF r = preview_->PageRect(index);
      p.fillRect(r.translated(3, 3), QColor(96, 96, 96));
      p.fillRect(r, Qt::white);
      // A page that cannot be read stays a blank white sheet.
      if (auto page = preview_->Page(index)) {
        p.save();
        p.setClipRect(r);
        p.translate(r.topLeft());
        // Pages play back at the target's resolution over the printer's.
        QPrinter* printer = preview_->device()->printer();
        // With Scale 0.2, a 600 dpi printer and a 96 dpi screen, the picture is drawn at 0.2 × 600
        // / 96 = 1.25.
        p.scale(preview_->Scale() * printer->logicalDpiX() / logicalDpiX(),
                preview_->Scale() * printer->logicalDpiY() / logicalDpiY());
        page->play(&p);
        p.restore();
      }
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Zoomed, a double click anywhere zooms out; unzoomed, only a click on the current page zooms
    // in.
    if (preview_->zoomed()) {
      preview_->SetZoom(false);
      return;
    }
    QRectF r = preview_->PageRect(preview_->nPage() - 1);
    if (r.contains(e->position())) {
      // The click is passed as fractions of the page, so SetZoom can centre the same spot at the
      // new scale.
      QPointF at((e->position().x() - r.left()) / r.width(),
                 (e->position().y() - r.top()) / r.height());
      preview_->SetZoom(true, at);
    }
  }

 private:
  TPreview* preview_;
};

}  // namespace

TPreview::TPreview(std::shared_ptr<TPrinter> device, QWidget* parent)
    : QMainWindow(parent, Qt::Window), device_(std::move(device)) {
  // Deleting on close also drops this window's share of the device.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(device_->cDocument());

  auto* bar = addToolBar(QStringLiteral("Vista previa"));
  bar->setMovable(false);
  bar->setIconSize(QSize(24, 24));
  QStyle* s = style();
  // Each action gets an object name, which action() later finds it by.
  auto add = [&](const char* name, const QIcon& icon, const QString& tip, auto slot) {
    QAction* a = bar->addAction(icon, tip);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(tip);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add("first", s->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("Primera página"),
      [this] { GoTo(1); });
  add("prev", s->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Página anterior"),
      [this] { Previous(); });
  add("next", s->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Página siguiente"),
      [this] { Next(); });
  add("last", s->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Última página"),
      [this] { GoTo(PageCount()); });
  bar->addSeparator();
  add("zoom", LensIcon(), QStringLiteral("Ampliar / reducir"), [this] { SetZoom(!zoomed_); });
  add("two", PageIcon(2), QStringLiteral("Dos páginas"), [this] {
    two_ = !two_;
    // Zoom and the two-page view exclude each other.
    if (two_) zoomed_ = false;
    Refresh();
  });
  bar->addSeparator();
  // Print and exit are on the keyboard too.
  QAction* print = add("print", PrinterIcon(), QStringLiteral("Imprimir"), [this] { Print(); });
  print->setShortcut(QKeySequence::Print);
  print->setToolTip(QStringLiteral("Imprimir (Ctrl+P)"));
  QAction* exit = add("exit", s->standardIcon(QStyle::SP_DialogCloseButton),
                      QStringLiteral("Salir"), [this] { close(); });
  exit->setShortcut(QKeySequence(Qt::Key_Escape));
  exit->setToolTip(QStringLiteral("Salir (Esc)"));
  bar->addSeparator();
  indicator_ = new QLabel(this);
  indicator_->setObjectName(QStringLiteral("page"));
  indicator_->setContentsMargins(8, 0, 16, 0);
  bar->addWidget(indicator_);
  bar->addWidget(new QLabel(QStringLiteral("Factor:"), this));
  factor_box_ = new QComboBox(this);
  factor_box_->setObjectName(QStringLiteral("factor"));
  // Index i holds factor i + 1, which the handler below recovers.
  for (int i = 1; i <= 9; ++i) factor_box_->addItem(QString::number(i));
  // Without focus the box leaves the keys to the scroll area's filter.
  factor_box_->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(factor_box_);
  connect(factor_box_, &QComboBox::currentIndexChanged, this, [this](int i) {
    factor_ = i + 1;
    // Only the zoomed layout depends on the factor.
    if (zoomed_) LayoutCanvas();
  });

  area_ = new QScrollArea(this);
  area_->setObjectName(QStringLiteral("pages"));
  area_->setAlignment(Qt::AlignCenter);
  // The canvas is sized by LayoutCanvas, not by the scroll area.
  area_->setWidgetResizable(false);
  QPalette pal = area_->palette();
  pal.setColor(QPalette::Window, kBackground);
  area_->setPalette(pal);
  area_->setBackgroundRole(QPalette::Window);
  canvas_ = new Canvas(this);
  area_->setWidget(canvas_);
  setCentralWidget(area_);
  // Keys arrive at the scroll area, which holds the focus; wheel and resize events arrive at the
  // viewport.
  area_->installEventFilter(this);
  area_->viewport()->installEventFilter(this);
  statusBar()->showMessage(QStringLiteral(
      "Inicio/Fin: primera y última página; RePág/AvPág: anterior y siguiente; doble clic: "
      "ampliar; Ctrl+P: imprimir; Esc: salir"));
  area_->setFocus();
  // Fill the screen even where no window manager maximizes windows.
  if (QScreen* screen = QApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  Refresh();
}

TPreview::~TPreview() = default;

void TPreview::Open() {
  // A modal dialog blocks input to every window that is not its own, and
  // gets the focus back whenever one of them is activated; as the topmost
  // modal window the preview is the one that can be used.
  if (QApplication::activeModalWidget() != nullptr) setWindowModality(Qt::ApplicationModal);
  showMaximized();
  raise();
  activateWindow();
}

int TPreview::PageCount() const { return device_->nPage(); }

void TPreview::Making(std::function<void()> stop) {
  stop_ = std::move(stop);
  // Print stays off until MadeAll enables it again.
  action("print")->setEnabled(false);
  auto* bar = findChild<QToolBar*>();
  QAction* a =
      new QAction(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("Detener"), bar);
  a->setObjectName(QStringLiteral("stop"));
  a->setToolTip(QStringLiteral("Detener el informe: quedan las páginas hechas"));
  connect(a, &QAction::triggered, this, [this] {
    if (stop_) stop_();
  });
  // The stop action sits before exit; MadeAll deletes it by name.
  bar->insertAction(action("exit"), a);
}

void TPreview::PagesAdded() {
  // The pages shown stay as they are, unless the one beside the current page
  // in the two-page view has just been made: drawing them again on every
  // new page would cost the run as much as making it.
  ShowIndicator();
  // page_ + 2 equals the count when the page beside the current one has just appeared: with page_
  // 2, when the count reaches 4.
  if (two_ && page_ + 2 == PageCount()) canvas_->update();
}

void TPreview::MadeAll() {
  stop_ = nullptr;
  // Deleting the action also takes it off the toolbar.
  delete action("stop");
  action("print")->setEnabled(true);
  Refresh();
}

QAction* TPreview::action(const char* name) const {
  return findChild<QAction*>(QString::fromLatin1(name));
}

std::shared_ptr<QPicture> TPreview::Page(int index) {
  // At most two entries, so a linear search is enough; moving back and forth between two pages
  // reads neither again.
  for (const auto& [i, pic] : cache_) {
    if (i == index) return pic;
  }
  auto pic = device_->Page(index);
  // A failed read is not cached, so it is tried again next time.
  if (!pic) return nullptr;
  cache_.emplace_back(index, pic);
  if (cache_.size() > 2) cache_.erase(cache_.begin());
  return pic;
}

double TPreview::FitScale() const {
  QSize page = device_->RecordedSize();
  if (page.isEmpty()) return 1.0;
  QSize view = area_->viewport()->size();
  int pages = two_ ? 2 : 1;
  // One page in a 1000×800 view with a 2480×3508 page: sx = 968 / 2480 ≈ 0.39 and sy = 768 / 3508
  // ≈ 0.219, so 0.219 wins.
  double sx = (view.width() - (pages + 1) * kGap) / (double(pages) * page.width());
  double sy = (view.height() - 2 * kGap) / double(page.height());
  // The floor keeps a tiny viewport from giving a zero or negative scale.
  return std::max(0.01, std::min(sx, sy));
}

// Zoomed, the page is factor + 1 times the fitted size: factor 1 doubles it.
double TPreview::Scale() const { return zoomed_ ? FitScale() * (factor_ + 1) : FitScale(); }

QRectF TPreview::PageRect(int index) const {
  QSize page = device_->RecordedSize();
  double s = Scale();
  double w = page.width() * s, h = page.height() * s;
  // k is 0 for the current page and 1 for the one beside it.
  int k = index - page_;
  int pages = (two_ && !zoomed_) ? 2 : 1;
  double total = pages * w + (pages - 1) * kGap;
  // Pages are centred on the canvas, with at least kGap of margin when they are larger than it.
  double left = std::max<double>(kGap, (canvas_->width() - total) / 2);
  double top = std::max<double>(kGap, (canvas_->height() - h) / 2);
  return QRectF(left + k * (w + kGap), top, w, h);
}

void TPreview::LayoutCanvas() {
  QSize view = area_->viewport()->size();
  if (zoomed_) {
    QSize page = device_->RecordedSize();
    double s = Scale();
    // Zoomed, the canvas grows to the page plus its gaps, so the scroll bars appear; unzoomed, it
    // matches the viewport, which FitScale fills.
    canvas_->resize(std::max(view.width(), int(page.width() * s) + 2 * kGap),
                    std::max(view.height(), int(page.height() * s) + 2 * kGap));
  } else {
    canvas_->resize(view);
  }
  canvas_->update();
}

void TPreview::Refresh() {
  ShowIndicator();
  LayoutCanvas();
}

void TPreview::ShowIndicator() {
  QString text = QStringLiteral("Página: %1").arg(page_ + 1);
  if (PageCount() > 1) text += QStringLiteral(" / %1").arg(PageCount());
  indicator_->setText(text);
}

void TPreview::GoTo(int page) {
  // The page is clamped to 1 through the count; with no pages yet, page_ stays 0.
  page_ = std::clamp(page, 1, std::max(1, PageCount())) - 1;
  Refresh();
}

void TPreview::Next() {
  if (page_ + 1 >= PageCount()) {
    Beep();
    return;
  }
  // GoTo is 1-based, so page_ + 2 is the next page and page_ the previous one.
  GoTo(page_ + 2);
}

void TPreview::Previous() {
  if (page_ == 0) {
    Beep();
    return;
  }
  GoTo(page_);
}

void TPreview::SetZoom(bool on, QPointF at) {
  zoomed_ = on;
  if (on) two_ = false;
  // Refresh runs first, so the canvas already has its zoomed size when PageRect and the scroll
  // bars are used.
  Refresh();
  if (on) {
    // The default point centres the top of the page horizontally.
    if (at.x() < 0) at = QPointF(0.5, 0.0);
    QRectF r = PageRect(page_);
    QPointF target(r.left() + at.x() * r.width(), r.top() + at.y() * r.height());
    // The target lands in the middle of the viewport; the scroll bars clamp values outside their
    // range.
    area_->horizontalScrollBar()->setValue(int(target.x() - area_->viewport()->width() / 2));
    area_->verticalScrollBar()->setValue(int(target.y() - area_->viewport()->height() / 2));
  }
}

void TPreview::Print() {
  // A single page prints at once, without the dialog.
  if (PageCount() == 1) {
    PrintRange(this, device_.get(), PageRange{1, 1, {}});
    return;
  }
  // The dialog starts at the current page; a cancelled dialog gives no range and prints nothing.
  if (auto range = AskPageRange(this, page_ + 1, PageCount(), PrinterNameOf(device_->printer()),
                                device_->printer()->pageLayout().pageSize().id())) {
    PrintRange(this, device_.get(), *range);
  }
}

bool TPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == area_->viewport()) {
    LayoutCanvas();
    // The resize is passed on, so the viewport still handles it.
    return false;
  }
  // Zoomed, the wheel goes to the scroll area and scrolls.
  if (event->type() == QEvent::Wheel && watched == area_->viewport() && !zoomed_) {
    auto* w = static_cast<QWheelEvent*>(event);
    if (w->angleDelta().y() > 0) Previous();
    if (w->angleDelta().y() < 0) Next();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  QScrollBar* h = area_->horizontalScrollBar();
  QScrollBar* v = area_->verticalScrollBar();
  if (!zoomed_) {
    switch (k->key()) {
      case Qt::Key_Home:
        GoTo(1);
        return true;
      case Qt::Key_End:
        GoTo(PageCount());
        return true;
      case Qt::Key_PageUp:
        Previous();
        return true;
      case Qt::Key_PageDown:
        Next();
        return true;
      default:
        // Unhandled keys return false so the scroll area still gets them.
        return false;
    }
  }
  switch (k->key()) {
    case Qt::Key_Home:
      h->setValue(h->minimum());
      v->setValue(v->minimum());
      return true;
    case Qt::Key_End:
      h->setValue(h->maximum());
      v->setValue(v->maximum());
      return true;
    case Qt::Key_Left:
      // Arrow keys move by the scroll bars' single step, page keys by a page step.
      h->setValue(h->value() - h->singleStep());
      return true;
    case Qt::Key_Right:
      h->setValue(h->value() + h->singleStep());
      return true;
    case Qt::Key_Up:
      v->setValue(v->value() - v->singleStep());
      return true;
    case Qt::Key_Down:
      v->setValue(v->value() + v->singleStep());
      return true;
    case Qt::Key_PageUp:
      v->setValue(v->value() - v->pageStep());
      return true;
    case Qt::Key_PageDown:
      v->setValue(v->value() + v->pageStep());
      return true;
    default:
      return false;
  }
}

}  // namespace ui
