// A report's PDF written from its pages' lists, read back with the system's
// PDF tools and held against the same pages played back onto Qt's own PDF
// printer: same pages, sizes and text, fonts embedded, a file that parses
// cleanly, and pages that look the same.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "report_test_device.h"
#include "ui/report/preview_print.h"
#include "ui/report/tprinter.h"

namespace ui {
namespace {

struct ToolRun {
  int code = -1;
  QString out;
};

ToolRun Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForFinished(60000)) return r;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAll());
  return r;
}

QString Info(const QString& pdf, const QString& field) {
  auto m = QRegularExpression(QStringLiteral("^") + field + QStringLiteral(":[ \\t]*(.*)$"),
                              QRegularExpression::MultilineOption)
               .match(Tool("pdfinfo", {pdf}).out);
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Pixels of page `page` at 50 dpi that differ clearly between two files,
// or -1 when the pages cannot be rendered or differ in size.
int DifferentPixels(const QString& a, const QString& b, int page, const QString& folder) {
  QImage images[2];
  const QString files[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const QString prefix = folder + QStringLiteral("/page%1").arg(i);
    const QString n = QString::number(page);
    if (Tool("pdftoppm",
             {"-r", "50", "-gray", "-png", "-singlefile", "-f", n, "-l", n, files[i], prefix})
            .code != 0) {
      return -1;
    }
    images[i] = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
  }
  if (images[0].isNull() || images[0].size() != images[1].size()) return -1;
  // A glyph the rasterizer rounds onto the next pixel row is not a
  // difference: a pixel differs only when no pixel next to it in the other
  // image comes near it.
  const int w = images[0].width(), h = images[0].height();
  auto near = [&](const QImage& other, int x, int y, int v) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < w && yy < h &&
            std::abs(other.constScanLine(yy)[xx] - v) <= 96) {
          return true;
        }
      }
    }
    return false;
  };
  int differ = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      differ += !near(images[1], x, y, images[0].constScanLine(y)[x]) ||
                !near(images[0], x, y, images[1].constScanLine(y)[x]);
    }
  }
  return differ;
}

struct Paper {
  const char* name;
  QPageSize::PageSizeId size;
  QPageLayout::Orientation orientation;
  double margin_mm;
  std::optional<QPageSize::PageSizeId> written_on;  // other paper for the file
  const char* info_size;                            // pdfinfo's "Page size"
};

class PdfWriterTest : public ::testing::TestWithParam<Paper> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    qputenv("TEMP", temp_.path().toLocal8Bit());
  }
  void TearDown() override {
    delete preview_;
    qunsetenv("TEMP");
  }
  // Opens the sample report of `rows` rows laid out for `paper`.
  TPrinter* Open(const Paper& paper, int rows) {
    printer_ = testing::PdfPrinter(QString(), QPageSize(paper.size));
    printer_->setPageOrientation(paper.orientation);
    printer_->setPageMargins(
        QMarginsF(paper.margin_mm, paper.margin_mm, paper.margin_mm, paper.margin_mm),
        QPageLayout::Millimeter);
    rows_.Fill(rows);
    // Accented capitals and small letters are composite glyphs in many
    // faces: their parts must travel with them.
    rows_.rows[1][0] = QStringLiteral("Ñandú Pérez");
    report_ = testing::SampleReport(printer_.get(), &rows_);
    preview_ = report_->Activate({}, rows_.More());
    return preview_ ? preview_->device() : nullptr;
  }
  // The pages written from their lists (`listed`) and played back onto a
  // PDF printer of the same paper (`played`).
  void WriteBoth(TPrinter* device, const Paper& paper) {
    QPrinter* printer = device->printer();
    if (paper.written_on) printer->setPageSize(QPageSize(*paper.written_on));
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(listed_);
    ASSERT_TRUE(PrintPages(device, 1, device->nPage()));
    QPrinter played(QPrinter::HighResolution);
    played.setOutputFormat(QPrinter::PdfFormat);
    played.setOutputFileName(played_);
    played.setResolution(printer->resolution());
    played.setFullPage(printer->fullPage());
    played.setPageLayout(printer->pageLayout());
    ASSERT_TRUE(PrintPages(device, 1, device->nPage(), {}, &played));
  }

  QTemporaryDir temp_;
  QString listed_ = temp_.filePath(QStringLiteral("listas.pdf"));
  QString played_ = temp_.filePath(QStringLiteral("reproducido.pdf"));
  std::unique_ptr<QPrinter> printer_;
  testing::Rows rows_;
  std::unique_ptr<TReport> report_;
  TPreview* preview_ = nullptr;
};

TEST_P(PdfWriterTest, ReadsBackAsThePagesPlayedBack) {
  const Paper& paper = GetParam();
  TPrinter* device = Open(paper, 150);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->Sayable(1, device->nPage()));
  WriteBoth(device, paper);

  EXPECT_EQ(Info(listed_, "Pages"), QString::number(device->nPage()));
  EXPECT_EQ(Info(listed_, "Page size"), QString::fromLatin1(paper.info_size));
  EXPECT_EQ(Info(listed_, "Page size"), Info(played_, "Page size"));
  EXPECT_EQ(Info(listed_, "Title"), QStringLiteral("Prueba"));
  for (int page = 1; page <= device->nPage(); ++page) {
    SCOPED_TRACE(page);
    const QStringList args{"-layout", "-f", QString::number(page), "-l", QString::number(page)};
    EXPECT_EQ(Tool("pdftotext", args + QStringList{listed_, "-"}).out,
              Tool("pdftotext", args + QStringList{played_, "-"}).out);
  }
  const int differ = DifferentPixels(listed_, played_, 1, temp_.path());
  EXPECT_GE(differ, 0);
  EXPECT_LT(differ, 20);

  const ToolRun fonts = Tool("pdffonts", {listed_});
  EXPECT_EQ(fonts.code, 0);
  EXPECT_TRUE(fonts.out.contains(QRegularExpression(
      QStringLiteral("[A-Z]{6}\\+\\S+\\s+CID TrueType\\s+Identity-H\\s+yes yes yes"))))
      << fonts.out.toStdString();
  const ToolRun parsed = Tool("pdftotext", {listed_, "/dev/null"});
  EXPECT_EQ(parsed.code, 0);
  EXPECT_EQ(parsed.out, QString());  // no complaint from the parser
  if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
    const ToolRun check = Tool("qpdf", {"--check", listed_});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
  }
}

// What the lists cannot say goes out by playing the pages back, every page
// of the save: a text that needs shaping, a character the face lacks, a
// page drawn without its list.
TEST(PdfWriterFallbackTest, PagesTheListsCannotSayArePlayedBack) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  qputenv("TEMP", temp.path().toLocal8Bit());
  const QString pdf = temp.filePath(QStringLiteral("salida.pdf"));
  struct Case {
    const char* name;
    QString text;     // drawn on page 2
    bool listed;      // drawn by a report, said in its list
    QString creator;  // pdfinfo's Creator: who wrote the file
  } cases[] = {
      {"simple", QStringLiteral("Pérez"), true, QStringLiteral("Prestadores")},
      {"acento combinado", QStringLiteral("Pe\u0301rez"), true, QString()},
      {"otra escritura", QStringLiteral("Pérez \u4e2d"), true, QString()},
      {"dibujada sin lista", QStringLiteral("Pérez"), false, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto printer = testing::PdfPrinter(pdf);
    TPrinter device(printer.get(), QStringLiteral("Prueba"));
    QFont font(QStringLiteral("ARIAL"));
    font.setPixelSize(40);
    for (int page = 1; page <= 2; ++page) {
      QPainter* painter = device.StartPage();
      PageList* list = c.listed || page == 1 ? device.Listing() : nullptr;
      const QString text = page == 2 ? c.text : QStringLiteral("Hoja 1");
      painter->setFont(font);
      painter->drawText(QPoint(300, 300), text);
      if (list) list->AddText(device.FontIndex(font), QPoint(300, 300), text);
      device.EndPage();
    }
    EXPECT_EQ(device.Sayable(1, 2), c.listed);
    ASSERT_TRUE(PrintPages(&device, 1, 2));
    EXPECT_EQ(Info(pdf, "Pages"), QStringLiteral("2"));
    EXPECT_EQ(Info(pdf, "Creator"), c.creator);
    EXPECT_TRUE(Tool("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}).out.contains("Hoja 1"));
    EXPECT_TRUE(Tool("pdftotext", {"-f", "2", "-l", "2", pdf, "-"}).out.contains("rez"));
  }
  qunsetenv("TEMP");
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PdfWriterTest,
    ::testing::Values(
        Paper{"A4", QPageSize::A4, QPageLayout::Portrait, 0, {}, "595 x 842 pts (A4)"},
        Paper{"A4Apaisado", QPageSize::A4, QPageLayout::Landscape, 5, {}, "842 x 595 pts (A4)"},
        Paper{"Carta", QPageSize::Letter, QPageLayout::Portrait, 10, {}, "612 x 792 pts (letter)"},
        Paper{"CartaApaisada",
              QPageSize::Letter,
              QPageLayout::Landscape,
              0,
              {},
              "792 x 612 pts (letter)"},
        Paper{"A4EnCarta", QPageSize::A4, QPageLayout::Portrait, 0, QPageSize::Letter,
              "612 x 792 pts (letter)"}),
    [](const ::testing::TestParamInfo<Paper>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui
