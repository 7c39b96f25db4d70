// Test helpers for the report engine: a fixed-resolution printer and a
// paint device that reads back what a recorded page draws.
#ifndef PRESTADORES_TESTS_UI_REPORT_TEST_DEVICE_H_
#define PRESTADORES_TESTS_UI_REPORT_TEST_DEVICE_H_

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextItem>
#include <memory>
#include <vector>

#include "ui/report/preview.h"
#include "ui/report/report.h"

namespace ui::testing {

// A PDF printer at 300 dpi, A4 portrait unless told, no page margins, so
// the printable area is the whole page.
inline std::unique_ptr<QPrinter> PdfPrinter(const QString& file,
                                            QPageSize size = QPageSize(QPageSize::A4)) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(file);
  p->setResolution(300);
  p->setPageSize(size);
  p->setPageOrientation(QPageLayout::Portrait);
  p->setPageMargins(QMarginsF(0, 0, 0, 0));
  return p;
}

struct DrawnText {
  QString text;
  int x;  // left end
  int baseline;
  int right;  // x + advance at the recording device
};

struct DrawnLine {
  QLineF line;
  double width;
};

// What one page draws, in printer pixels.
struct PageDrawing {
  std::vector<DrawnText> texts;
  std::vector<DrawnLine> lines;
  std::vector<QRectF> fills;
  // The first text equal to `s` once its blanks are trimmed, or nullptr.
  const DrawnText* Find(const QString& s) const {
    for (const DrawnText& t : texts) {
      if (t.text.trimmed() == s) return &t;
    }
    return nullptr;
  }
  bool Has(const QString& s) const { return Find(s) != nullptr; }
};

class ReadBackEngine : public QPaintEngine {
 public:
  ReadBackEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  PageDrawing page;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & DirtyTransform) transform_ = s.transform();
    if (s.state() & DirtyPen) pen_ = s.pen();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    QPointF at = transform_.map(p);
    int x = qRound(at.x());
    page.texts.push_back({ti.text(), x, qRound(at.y()), x + qRound(ti.width())});
  }
  void drawLines(const QLineF* lines, int n) override {
    for (int i = 0; i < n; ++i) page.lines.push_back({transform_.map(lines[i]), pen_.widthF()});
  }
  void drawLines(const QLine* lines, int n) override {
    for (int i = 0; i < n; ++i) {
      page.lines.push_back({transform_.map(QLineF(lines[i])), pen_.widthF()});
    }
  }
  void drawRects(const QRectF* rects, int n) override {
    for (int i = 0; i < n; ++i) AddShape(transform_.mapRect(rects[i]));
  }
  void drawRects(const QRect* rects, int n) override {
    for (int i = 0; i < n; ++i) AddShape(transform_.mapRect(QRectF(rects[i])));
  }
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override {
    QPolygonF polygon;
    for (int i = 0; i < n; ++i) polygon << transform_.map(points[i]);
    AddShape(polygon.boundingRect());
  }
  void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override {
    std::vector<QPointF> f(points, points + n);
    drawPolygon(f.data(), n, mode);
  }
  void drawPath(const QPainterPath& path) override {
    QPainterPath mapped = transform_.map(path);
    if (mapped.elementCount() == 2) {
      page.lines.push_back({QLineF(mapped.elementAt(0), mapped.elementAt(1)), pen_.widthF()});
    } else {
      AddShape(mapped.boundingRect());
    }
  }
  Type type() const override { return QPaintEngine::User; }

 private:
  // A filled shape much wider than high is a horizontal rule as thick as
  // the shape is high.
  void AddShape(const QRectF& r) {
    if (r.height() == 0 && r.width() > 0) {
      page.lines.push_back({QLineF(r.left(), r.top(), r.right(), r.top()), pen_.widthF()});
    } else if (r.height() > 0 && r.height() <= 12 && r.width() > 4 * r.height()) {
      double y = r.center().y();
      page.lines.push_back({QLineF(r.left(), y, r.right(), y), r.height()});
    } else {
      page.fills.push_back(r);
    }
  }
  QTransform transform_;
  QPen pen_;
};

// A device with the printer's resolution and page size that records what
// is played onto it.
class ReadBackDevice : public QPaintDevice {
 public:
  ReadBackDevice(int dpi, QSize size) : dpi_(dpi), size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  PageDrawing& page() { return engine_.page; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return dpi_;
      case PdmWidthMM:
        return size_.width() * 254 / (10 * dpi_);
      case PdmHeightMM:
        return size_.height() * 254 / (10 * dpi_);
      case PdmNumColors:
        return 0xffffff;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  int dpi_;
  QSize size_;
  mutable ReadBackEngine engine_;
};

// Rows of values with a position a report moves through.
struct Rows {
  std::vector<std::vector<RValue>> rows;
  int pos = 0;
  RptValue Col(int c) {
    return [this, c] { return pos < static_cast<int>(rows.size()) ? rows[pos][c] : RValue(); };
  }
  void Attach(TReport* r) {
    r->bSkip = [this](int n) { pos += n; };
  }
  RptCondition More() {
    return [this] { return pos < static_cast<int>(rows.size()); };
  }
  // Rows (name, amount, quantity): "n<i>", i * 1.5, i for i = 1..n.
  void Fill(int n) {
    rows.clear();
    pos = 0;
    for (int i = 1; i <= n; ++i) {
      rows.push_back({QStringLiteral("n%1").arg(i), RValue(i * 1.5, 2), RValue(i)});
    }
  }
};

// The sample report: title "Listado de prueba", header "Cabecera", footer
// "Hoja" and the page number in 3, document "Prueba"; columns "Nombre
// largo" (text), "Importe" ("@E 9,999,999.99") and "Cant" (6 characters),
// the last two summed when `totals`.  `name` replaces the document name.
inline std::unique_ptr<TReport> SampleReport(QPrinter* printer, Rows* rows, bool totals = true,
                                             const QString& name = QStringLiteral("Prueba")) {
  auto self = std::make_shared<TReport*>(nullptr);
  *self = RPTBEGIN({Text(QStringLiteral("Listado de prueba"))}, {Text(QStringLiteral("Cabecera"))},
                   {[self] { return QStringLiteral("Hoja %1").arg((*self)->nPage, 3); }}, {}, {},
                   false, {}, {}, false, true, {}, printer, name);
  RPTADDCOLUMN({QStringLiteral("Nombre largo")}, 0, {rows->Col(0)});
  RPTADDCOLUMN({QStringLiteral("Importe")}, 0, {rows->Col(1)}, 0,
               {QStringLiteral("@E 9,999,999.99")}, {}, totals);
  RPTADDCOLUMN({QStringLiteral("Cant")}, 0, {rows->Col(2)}, 6, {}, {}, totals);
  auto report = RPTEND();
  rows->Attach(report.get());
  report->cPageTotal = QStringLiteral("Total Parcial Pagina: ");
  report->cGrandTotal = QStringLiteral("Total General  ");
  return report;
}

// Plays a recorded page onto a read-back device.
inline PageDrawing ReadBack(const QPicture& picture, int dpi, QSize size) {
  ReadBackDevice device(dpi, size);
  QPainter p(&device);
  const_cast<QPicture&>(picture).play(&p);
  p.end();
  return device.page();
}

// A test whose page files go to a private TEMP folder and whose reports
// print onto a PDF printer there; previews still open are closed afterwards.
class PageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    qputenv("TEMP", temp_.path().toLocal8Bit());
    printer_ = PdfPrinter(temp_.filePath(QStringLiteral("out.pdf")));
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<TPreview*>(w)) delete w;
    }
    qunsetenv("TEMP");
  }

  QTemporaryDir temp_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace ui::testing

#endif  // PRESTADORES_TESTS_UI_REPORT_TEST_DEVICE_H_
