// Printing on the print system's queues, through the real printer choice,
// print dialog and preview: the private print system of the test command
// (scripts/print-system.sh) provides a default queue, a Letter queue, a
// stopped queue and one that refuses jobs, and keeps every job it prints.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include "report_test_device.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/platform/print_queues.h"
#include "ui/report/preview.h"
#include "ui/report/preview_print.h"
#include "ui/report/printer.h"
#include "ui/report/tprinter.h"

namespace ui {
namespace {

const QString kDefault = QStringLiteral("prestadores-pdf");
const QString kCarta = QStringLiteral("prestadores-carta");
const QString kStopped = QStringLiteral("prestadores-detenida");
const QString kRefusing = QStringLiteral("prestadores-rechaza");
const QString kDead = QStringLiteral("prestadores-muerta");

// Where the print system keeps the jobs it printed.
QString JobFolder() {
  QString dir = qEnvironmentVariable("PRESTADORES_IMPRESION");
  if (dir.isEmpty()) dir = QFileInfo(qEnvironmentVariable("CUPS_SERVER")).path();
  return dir + QStringLiteral("/salida");
}

struct Job {
  int id = 0;
  QString queue;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
};

// The jobs whose title is `title`, on any queue, finished or not.
std::vector<Job> JobsTitled(const QString& title) {
  std::vector<Job> found;
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < n; ++i) {
    if (QString::fromUtf8(jobs[i].title) == title) {
      found.push_back({jobs[i].id, QString::fromUtf8(jobs[i].dest), jobs[i].state});
    }
  }
  cupsFreeJobs(n, jobs);
  return found;
}

// The job's attributes as the print system holds them; the caller frees them
// with ippDelete.
ipp_t* JobAttributes(int job) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d",
                   job);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

// The job's "copies", as the print system holds it.
int CopiesOf(int job) {
  ipp_t* response = JobAttributes(job);
  int copies = 1;
  if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) {
    copies = ippGetInteger(a, 0);
  }
  ippDelete(response);
  return copies;
}

// The job's "sides", as the print system recorded it.
QString SidesOf(int job) {
  ipp_t* response = JobAttributes(job);
  QString sides;
  if (ipp_attribute_t* a = ippFindAttribute(response, "sides", IPP_TAG_KEYWORD)) {
    sides = QString::fromUtf8(ippGetString(a, 0, nullptr));
  }
  ippDelete(response);
  return sides;
}

// Takes every job off `queue` and starts it again, as a clerk would after
// mending the printer.
void MendQueue(const QString& queue) {
  cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), CUPS_JOBID_ALL, 1);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.toUtf8().constData());
  ipp_t* request = ippNewRequest(IPP_OP_RESUME_PRINTER);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
}

// The file the print system made of a job, once it is complete.
QString PrintedFile(const Job& job) {
  const QString file = JobFolder() + QStringLiteral("/%1-%2.pdf").arg(job.queue).arg(job.id);
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(file) && waited.elapsed() < 20000) QTest::qWait(50);
  return file;
}

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QStringLiteral("(timed out)");
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(QueueWordsTest, StatesLabelsAndPapers) {
  QueueState ready{
      .known = true, .info = QStringLiteral("Impresora"), .location = QStringLiteral("Caja")};
  QueueState stopped{.known = true, .stopped = true, .reason = QStringLiteral("Sin papel")};
  QueueState closed{.known = true, .accepting = false};
  EXPECT_EQ(StateText(ready), QStringLiteral("Lista"));
  EXPECT_EQ(StateText(stopped), QStringLiteral("Detenida: Sin papel"));
  EXPECT_EQ(StateText(closed), QStringLiteral("No acepta trabajos"));
  EXPECT_EQ(QueueLabel(QStringLiteral("caja"), ready), QStringLiteral("caja — Impresora (Caja)"));
  EXPECT_EQ(QueueLabel(QStringLiteral("p"), stopped), QStringLiteral("p — Detenida: Sin papel"));
  // A description that only repeats the name is left out.
  EXPECT_EQ(QueueLabel(QStringLiteral("p"), QueueState{.known = true, .info = QStringLiteral("p")}),
            QStringLiteral("p"));

  const struct {
    const char* media;
    std::optional<QPageSize::PageSizeId> paper;
  } papers[] = {
      {"na_letter_8.5x11in", QPageSize::Letter},
      {"iso_a4_210x297mm", QPageSize::A4},
      {"na_legal_8.5x14in", QPageSize::Legal},
      {"Letter", QPageSize::Letter},
      {"a4", QPageSize::A4},
      {"", std::nullopt},
      {"custom_rollo", std::nullopt},
  };
  for (const auto& p : papers) {
    const std::optional<QPageSize> got = PaperOfMedia(QString::fromLatin1(p.media));
    EXPECT_EQ(got ? std::optional(got->id()) : std::nullopt, p.paper) << p.media;
  }
}

class PrintQueueTest : public testing::PageFolderTest {
 protected:
  void SetUp() override {
    if (!QPrinterInfo::availablePrinterNames().contains(kDefault)) {
      if (qEnvironmentVariableIsSet("PRESTADORES_IMPRESION")) {
        FAIL() << "the test command's print system has no queue " << kDefault.toStdString();
      }
      GTEST_SKIP() << "no private print system: start one with "
                      "`bash scripts/print-system.sh start DIR` and set CUPS_SERVER as it says";
    }
    PageFolderTest::SetUp();
    old_home_ = qgetenv("HOME");
    home_ = temp_.filePath(QStringLiteral("casa"));
    ASSERT_TRUE(QDir().mkpath(home_ + QStringLiteral("/Documents")));
    qputenv("HOME", home_.toLocal8Bit());
    // Every test's jobs carry a title of their own.
    title_ = QStringLiteral("Prueba ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  }
  void TearDown() override {
    if (!home_.isEmpty()) qputenv("HOME", old_home_);
    PageFolderTest::TearDown();
  }

  // A previewed report of `rows` lines on a printer set up like `printer`.
  TPreview* Preview(QPrinter* printer, int rows) {
    rows_.Fill(rows);
    report_ = testing::SampleReport(printer, &rows_, true, title_);
    TPreview* preview = report_->Activate({}, rows_.More());
    seam_.Clear();
    return preview;
  }
  // Answers "Configurar Impresora" with the printer `name`.
  int ChooseInSetup(const QString& name, QString* paper = nullptr) {
    seam_.ActOnNext([name, paper](QDialog* d) {
      auto* printers = d->findChild<QComboBox*>(QStringLiteral("printer"));
      printers->setCurrentIndex(printers->findData(name));
      if (paper) *paper = d->findChild<QComboBox*>(QStringLiteral("paper"))->currentText();
      QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
    });
    return PRINTERSETUP();
  }
  // Answers the print dialog with the printer `name` and `copies`, then
  // `paper` when given and both sides when `two_sided`; keeps what the
  // dialog offered.
  void ChooseInPrint(const QString& name, int copies = 1, const QString& paper = {},
                     bool two_sided = false) {
    seam_.ActOnNext([=, this](QDialog* d) {
      auto* printers = d->findChild<QComboBox*>(QStringLiteral("printer"));
      auto* papers = d->findChild<QComboBox*>(QStringLiteral("paper"));
      for (int i = 0; i < printers->count(); ++i) listed_ << printers->itemText(i);
      first_offered_ = SelectedPrinter(printers);
      printers->setCurrentIndex(printers->findData(name));
      paper_shown_ = papers->currentText();
      if (!paper.isEmpty()) papers->setCurrentIndex(papers->findText(paper));
      auto* count = d->findChild<QSpinBox*>(QStringLiteral("copies"));
      auto* both = d->findChild<QCheckBox*>(QStringLiteral("two_sided"));
      copies_enabled_ = count->isEnabled();
      two_sided_enabled_ = both->isEnabled();
      if (count->isEnabled()) count->setValue(copies);
      // On its mark: the box may be wider than its text.
      if (two_sided && both->isEnabled()) {
        QTest::mouseClick(both, Qt::LeftButton, {}, QPoint(6, both->height() / 2));
      }
      QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
    });
  }
  void SaveAs(const QString& name) {
    seam_.ActOnNext([name](QDialog* d) {
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, name);
      QTest::keyClick(edit, Qt::Key_Return);
    });
  }
  QString PdfText(const QString& file) {
    return Output(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file, QStringLiteral("-")});
  }

  QByteArray old_home_;
  QString home_, title_;
  testing::Rows rows_;
  std::unique_ptr<TReport> report_;
  DialogSeam seam_;
  QStringList listed_;
  QString first_offered_, paper_shown_;
  bool copies_enabled_ = false, two_sided_enabled_ = false;
};

// "Archivo PDF" gives a file wherever it is chosen, never a job, although
// there are system printers.
TEST_F(PrintQueueTest, ArchivoPdfWritesAFileAndSendsNoJob) {
  ASSERT_NE(ChooseInSetup(PdfPrinterName()), 0);
  ASSERT_EQ(PrinterNameOf(CurrentPrinter()), PdfPrinterName());
  TPreview* preview = Preview(CurrentPrinter(), 120);
  ASSERT_NE(preview, nullptr);
  ChooseInPrint(PdfPrinterName());
  SaveAs(QStringLiteral("desde-la-eleccion"));
  seam_.ActOnNext([](QDialog*) {});  // the progress dialog ends by itself
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_FALSE(copies_enabled_);
  const QString first = home_ + QStringLiteral("/Documents/desde-la-eleccion.pdf");
  ASSERT_TRUE(QFile::exists(first));
  // Printing again still asks for a file rather than falling to a printer.
  seam_.Clear();
  ChooseInPrint(PdfPrinterName());
  SaveAs(QStringLiteral("otra-vez"));
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_TRUE(QFile::exists(home_ + QStringLiteral("/Documents/otra-vez.pdf")));
  preview->close();

  // From a system printer, "Archivo PDF" chosen in the print dialog.
  QPrinter queue(QPrinter::HighResolution);
  queue.setPrinterName(kDefault);
  preview = Preview(&queue, 120);
  ASSERT_NE(preview, nullptr);
  ChooseInPrint(PdfPrinterName());
  SaveAs(QStringLiteral("desde-la-vista"));
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_TRUE(QFile::exists(home_ + QStringLiteral("/Documents/desde-la-vista.pdf")));
  QTest::qWait(500);
  EXPECT_TRUE(JobsTitled(title_).empty());
}

// The default queue gets the report as the program's own PDF holds it, in
// the copies asked for, and the clerk is told where it went.
TEST_F(PrintQueueTest, TheDefaultQueuePrintsWhatThePdfHolds) {
  ASSERT_NE(ChooseInSetup(kDefault), 0);
  TPreview* preview = Preview(CurrentPrinter(), 120);
  ASSERT_NE(preview, nullptr);
  ASSERT_GT(preview->PageCount(), 1);
  ChooseInPrint(kDefault, 2);
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_TRUE(copies_enabled_);
  EXPECT_FALSE(two_sided_enabled_);  // a raw queue prints on one side
  ASSERT_EQ(seam_.shown().size(), 3u);
  EXPECT_EQ(seam_.shown()[2].kind, BoxKind::kInfo);
  EXPECT_EQ(seam_.shown()[2].text,
            QStringLiteral("El informe fue enviado a la impresora ") + kDefault + '.');
  const std::vector<Job> jobs = JobsTitled(title_);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, kDefault);
  EXPECT_EQ(CopiesOf(jobs[0].id), 2);
  const QString printed = PrintedFile(jobs[0]);

  seam_.Clear();
  ChooseInPrint(PdfPrinterName());
  SaveAs(QStringLiteral("propio"));
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  const QString own = PdfText(home_ + QStringLiteral("/Documents/propio.pdf"));
  EXPECT_TRUE(own.contains(QStringLiteral("Listado de prueba")));
  EXPECT_EQ(PdfText(printed), own);
}

// A Letter queue starts the printer choice on Letter paper, and its jobs
// are Letter pages.
TEST_F(PrintQueueTest, TheLetterQueueGetsLetterPages) {
  QString paper;
  ASSERT_NE(ChooseInSetup(kCarta, &paper), 0);
  EXPECT_EQ(paper, QStringLiteral("Carta"));
  EXPECT_EQ(CurrentPrinter()->pageLayout().pageSize().id(), QPageSize::Letter);
  TPreview* preview = Preview(CurrentPrinter(), 5);
  ASSERT_NE(preview, nullptr);
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();  // one page: no dialog
  const std::vector<Job> jobs = JobsTitled(title_);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, kCarta);
  const QString info = Output(QStringLiteral("pdfinfo"), {PrintedFile(jobs[0])});
  EXPECT_TRUE(info.contains(QStringLiteral("pts (letter)"))) << info.toStdString();

  // Back on the default queue, its own A4.
  ASSERT_NE(ChooseInSetup(kDefault, &paper), 0);
  EXPECT_EQ(paper, QStringLiteral("A4"));
}

// A long job goes out under the progress dialog, which tells the page being
// sent; its cancel stops the job before the print system gets any of it.
TEST_F(PrintQueueTest, CancellingALongJobLeavesNothingInTheQueue) {
  QPrinter queue(QPrinter::HighResolution);
  queue.setPrinterName(kDefault);
  TPreview* preview = Preview(&queue, 2000);
  ASSERT_NE(preview, nullptr);
  const int count = preview->PageCount();
  ASSERT_GE(count, 24);
  auto line = [count](int n) {
    return QStringLiteral("Imprimiendo página %1 de %2").arg(n).arg(count);
  };
  ChooseInPrint(kDefault);
  QStringList seen;
  seam_.ActOnNext([&](QDialog* d) {
    auto* text = d->findChild<QLabel*>();
    auto* poll = new QTimer(d);
    QObject::connect(poll, &QTimer::timeout, d, [&, d, text] {
      if (seen.isEmpty() || seen.back() != text->text()) seen << text->text();
      if (text->text() == line(3)) {
        QTest::mouseClick(FindButton(d, QStringLiteral("&Cancel")), Qt::LeftButton);
      }
    });
    poll->start(0);
  });
  preview->action("print")->trigger();
  EXPECT_EQ(seam_.unanswered(), 0);
  ASSERT_FALSE(seam_.shown().empty());
  EXPECT_EQ(seam_.shown().back().kind, BoxKind::kMeter);  // nothing told after it
  EXPECT_EQ(seen, QStringList({line(1), line(2), line(3)}));
  EXPECT_TRUE(preview->isVisible());
  // Give a job that slipped through the time to reach the server.
  QTest::qWait(1000);
  EXPECT_TRUE(JobsTitled(title_).empty());
  // The queue's own list: other tests may hold jobs on the stopped queues.
  EXPECT_EQ(Output(QStringLiteral("lpstat"), {QStringLiteral("-o"), kDefault}), QString());
  // Nor is the file the pages went to left behind.
  EXPECT_TRUE(QDir(TPrinter::PageFolder()).entryList({QStringLiteral("job-*")}).isEmpty());
}

// A queue that refuses jobs gets none and says why; a stopped one takes the
// job and says it waits; the lists show both states.
TEST_F(PrintQueueTest, EveryFailingQueueIsSaid) {
  struct Case {
    QString queue;
    BoxKind kind;
    QString said;
    size_t jobs;
  } cases[] = {
      {kRefusing, BoxKind::kStop,
       QStringLiteral("La impresora prestadores-rechaza no acepta trabajos: Cola cerrada por "
                      "mantenimiento.\r\nEl informe sigue en la vista previa: puede imprimirlo en "
                      "otra impresora o guardarlo como Archivo PDF."),
       0},
      {kStopped, BoxKind::kAlert,
       QStringLiteral("El informe fue enviado a la impresora prestadores-detenida, que está "
                      "detenida: Sin papel.\r\nSe imprimirá cuando la impresora vuelva a "
                      "funcionar."),
       1},
  };
  QPrinter queue(QPrinter::HighResolution);
  queue.setPrinterName(kDefault);
  TPreview* preview = Preview(&queue, 120);
  ASSERT_NE(preview, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue.toStdString());
    seam_.Clear();
    listed_.clear();
    ChooseInPrint(c.queue);
    if (c.jobs > 0) seam_.ActOnNext([](QDialog*) {});  // the progress dialog
    seam_.PressOnNext(Qt::Key_Return);
    preview->action("print")->trigger();
    EXPECT_EQ(seam_.unanswered(), 0);
    ASSERT_FALSE(seam_.shown().empty());
    EXPECT_EQ(seam_.shown().back().kind, c.kind);
    EXPECT_EQ(seam_.shown().back().text, c.said);
    EXPECT_TRUE(preview->isVisible());
  }
  EXPECT_EQ(JobsTitled(title_).size(), 1u);
  EXPECT_TRUE(listed_.contains(
      QStringLiteral("prestadores-detenida — Detenida: Sin papel — Impresora detenida (Pasillo)")))
      << listed_.join('|').toStdString();
  EXPECT_TRUE(listed_.contains(QStringLiteral(
      "prestadores-rechaza — No acepta trabajos: Cola cerrada por mantenimiento — Impresora en "
      "mantenimiento (Depósito)")));
  EXPECT_EQ(listed_.first(),
            QStringLiteral("prestadores-pdf — Impresora PDF de prueba (Consultorio)"));
  EXPECT_EQ(listed_.last(), PdfPrinterName());
  // The held job goes, so the queue is left as it was.
  for (const Job& j : JobsTitled(title_))
    cupsCancelJob2(CUPS_HTTP_DEFAULT, j.queue.toUtf8().constData(), j.id, 1);
}

// Choosing a queue in the print dialog switches the paper to the queue's
// own, which the clerk may still change; pages laid out on A4 are fitted
// whole onto the paper the job goes on.
TEST_F(PrintQueueTest, ThePrintDialogStartsAQueueOnItsOwnPaper) {
  QPrinter queue(QPrinter::HighResolution);
  queue.setPrinterName(kDefault);
  queue.setPageSize(QPageSize(QPageSize::A4));
  TPreview* preview = Preview(&queue, 120);
  ASSERT_NE(preview, nullptr);
  const int pages = preview->PageCount();
  ASSERT_GT(pages, 1);
  struct Case {
    QString paper;  // chosen after the queue; empty: the one shown
    QString shown;
    const char* size;
  } cases[] = {
      {{}, QStringLiteral("Carta"), "612 x 792 pts (letter)"},
      {QStringLiteral("A4"), QStringLiteral("Carta"), "595 x 842 pts (A4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    seam_.Clear();
    const std::vector<Job> before = JobsTitled(title_);
    ChooseInPrint(kCarta, 1, c.paper);
    seam_.ActOnNext([](QDialog*) {});
    seam_.PressOnNext(Qt::Key_Return);
    preview->action("print")->trigger();
    EXPECT_EQ(seam_.unanswered(), 0);
    EXPECT_EQ(paper_shown_, c.shown);
    const std::vector<Job> jobs = JobsTitled(title_);
    ASSERT_EQ(jobs.size(), before.size() + 1);
    EXPECT_EQ(jobs.back().queue, kCarta);
    const QString printed = PrintedFile(jobs.back());
    const QString info = Output(QStringLiteral("pdfinfo"), {printed});
    EXPECT_TRUE(info.contains(QString::fromLatin1(c.size))) << info.toStdString();
    // Every page's footer is on the paper.
    EXPECT_EQ(PdfText(printed).count(QStringLiteral("Hoja")), pages);
  }
}

// With no print server to reach, the print dialog offers "Archivo PDF"
// alone and at once, and a new report asks to go to a PDF file.
TEST_F(PrintQueueTest, WithoutAPrintServerArchivoPdfIsOfferedAtOnce) {
  ASSERT_NE(ChooseInSetup(kDefault), 0);
  TPreview* preview = Preview(CurrentPrinter(), 120);
  ASSERT_NE(preview, nullptr);
  const QByteArray server = qgetenv("CUPS_SERVER");
  qputenv("CUPS_SERVER", temp_.filePath(QStringLiteral("ninguno.sock")).toLocal8Bit());
  cupsSetServer(nullptr);
  ChooseInPrint(PdfPrinterName());
  SaveAs(QStringLiteral("sin-servidor"));
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(listed_, QStringList{PdfPrinterName()});
  EXPECT_EQ(first_offered_, PdfPrinterName());
  EXPECT_TRUE(QFile::exists(home_ + QStringLiteral("/Documents/sin-servidor.pdf")));

  // A report started on the queue chosen before ("Imprime Resumen" and the
  // rest).
  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);
  rows_.Fill(5);
  std::unique_ptr<TReport> report = testing::SampleReport(CurrentPrinter(), &rows_, true, title_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, BoxKind::kYesNo);
  EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("No se puede llegar a ninguna impresora.\r\n"
                                                  "¿Desea guardar el informe como Archivo PDF?"));
  ASSERT_NE(report->oDevice(), nullptr);
  EXPECT_EQ(PrinterNameOf(report->oDevice()->printer()), PdfPrinterName());

  qputenv("CUPS_SERVER", server);
  cupsSetServer(nullptr);
}

// A queue whose device fails takes the job, and the print server stops the
// queue moments later: the first job is already said to wait, with the
// server's reason, and so is the next one.
TEST_F(PrintQueueTest, TheDeadDeviceIsSaidAtTheFirstJob) {
  MendQueue(kDead);
  QPrinter queue(QPrinter::HighResolution);
  queue.setPrinterName(kDead);
  TPreview* preview = Preview(&queue, 5);
  ASSERT_NE(preview, nullptr);
  const QString waits =
      QStringLiteral("El informe fue enviado a la impresora prestadores-muerta, que está "
                     "detenida: El dispositivo no responde.\r\nSe imprimirá cuando la "
                     "impresora vuelva a funcionar.");
  for (int job = 1; job <= 2; ++job) {
    seam_.Clear();
    seam_.PressOnNext(Qt::Key_Return);
    preview->action("print")->trigger();  // one page: no dialog
    ASSERT_EQ(seam_.shown().size(), 1u) << "job " << job;
    EXPECT_EQ(seam_.shown()[0].kind, BoxKind::kAlert) << "job " << job;
    EXPECT_EQ(seam_.shown()[0].text, waits) << "job " << job;
  }
  EXPECT_EQ(JobsTitled(title_).size(), 2u);
  MendQueue(kDead);
}

// "Doble faz" is offered only where the queue prints both sides (the raw
// test queues do not), and there it reaches the job.
TEST_F(PrintQueueTest, TwoSidesAreOfferedWhereTheQueuePrintsThemAndReachTheJob) {
  class Duplex : public PrintQueues {
   public:
    QueueState State(const QString& queue) const override {
      QueueState state = server_.State(queue);
      state.two_sided = queue == kCarta;
      return state;
    }

   private:
    const PrintQueues& server_ = CurrentPrintQueues();
  };
  QPrinter queue(QPrinter::HighResolution);
  queue.setPrinterName(kDefault);
  TPreview* preview = Preview(&queue, 120);
  ASSERT_NE(preview, nullptr);
  ChooseInPrint(kDefault, 1, {}, true);
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_FALSE(two_sided_enabled_);

  const Duplex duplex;
  const ScopedPrintQueues scoped(&duplex);
  seam_.Clear();
  ChooseInPrint(kCarta, 1, {}, true);
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_TRUE(two_sided_enabled_);
  const std::vector<Job> jobs = JobsTitled(title_);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(SidesOf(jobs[0].id), QStringLiteral("one-sided"));
  EXPECT_EQ(SidesOf(jobs[1].id), QStringLiteral("two-sided-long-edge"));
}

}  // namespace
}  // namespace ui
