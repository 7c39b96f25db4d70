#include "ui/platform/launch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <string>

#include "ui/dialog/dialog_seam.h"

namespace ui {
namespace {

// Sets an environment variable for the scope, or unsets it for a null value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// With no calculator on the search path the user is told so.
TEST(LaunchTest, NoCalculatorIsReportedInAnAlert) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const char* path = std::getenv("PATH");
  const std::string old = path ? path : "";
  setenv("PATH", empty.path().toLocal8Bit().constData(), 1);
  DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  StartCalculator();
  setenv("PATH", old.c_str(), 1);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, BoxKind::kAlert);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam.shown()[0].text,
            QStringLiteral("No se encontró una calculadora instalada en el sistema"));
  EXPECT_EQ(seam.unanswered(), 0);
}

// An X11-only calculator is started only where an X server is; in a session
// without one the user is told why nothing opens.
TEST(LaunchTest, AnX11OnlyCalculatorIsUsedOnlyWithAnXServer) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString marker = bin.filePath(QStringLiteral("started"));
  QFile script(bin.filePath(QStringLiteral("xcalc")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\n/usr/bin/touch '%1'\n").arg(marker).toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ScopedEnv path("PATH", bin.path().toLocal8Bit().constData());
  {
    ScopedEnv display("DISPLAY", nullptr);
    DialogSeam seam;
    seam.PressOnNext(Qt::Key_Return);
    StartCalculator();
    ASSERT_EQ(seam.shown().size(), 1u);
    EXPECT_EQ(seam.shown()[0].kind, BoxKind::kAlert);
    EXPECT_TRUE(seam.shown()[0].text.startsWith(
        QStringLiteral("La calculadora instalada (xcalc) necesita un servidor X")));
  }
  EXPECT_FALSE(QFile::exists(marker));
  {
    ScopedEnv display("DISPLAY", ":99");
    DialogSeam seam;
    StartCalculator();
    EXPECT_TRUE(seam.shown().empty());
  }
  for (int i = 0; i < 100 && !QFile::exists(marker); ++i) QTest::qWait(20);
  EXPECT_TRUE(QFile::exists(marker));
}

// Writes an executable shell script `name` into `folder`.
void WriteScript(const QString& folder, const QString& name, const QString& body) {
  QFile script(folder + QLatin1Char('/') + name);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A document opened at a destination starts the desktop's PDF viewer there,
// each family of viewers told the way it understands.
TEST(LaunchTest, ADocumentOpensAtItsDestinationInTheDesktopsViewer) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString pdf = bin.filePath(QStringLiteral("manual de uso.pdf"));
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
  }
  const QString args = bin.filePath(QStringLiteral("args"));
  struct Case {
    const char* entry;    // what the desktop names as the PDF opener
    const char* program;  // the viewer started
    QString expected;     // its arguments, one per line
  } cases[] = {
      {"org.gnome.Evince.desktop", "evince", "--named-dest=bonos\n" + pdf},
      {"atril.desktop", "atril", "--named-dest=bonos\n" + pdf},
      {"org.kde.okular.desktop", "okular", pdf + "#bonos"},
      {"firefox-esr.desktop", "firefox",
       QUrl::fromLocalFile(pdf).toString(QUrl::FullyEncoded) + "#nameddest=bonos"},
  };
  ScopedEnv path("PATH", bin.path().toLocal8Bit().constData());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    QFile::remove(args);
    WriteScript(bin.path(), QStringLiteral("xdg-mime"),
                QStringLiteral("echo %1").arg(QLatin1String(c.entry)));
    WriteScript(bin.path(), QLatin1String(c.program),
                QStringLiteral("for a in \"$@\"; do echo \"$a\"; done > '%1.part'\n"
                               "/bin/mv '%1.part' '%1'")
                    .arg(args));
    EXPECT_TRUE(OpenDocument(pdf, QStringLiteral("bonos")));
    for (int i = 0; i < 200 && !QFile::exists(args); ++i) QTest::qWait(20);
    QFile got(args);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()).trimmed(), c.expected);
  }
  // A desktop with no opener for PDF files: nothing starts.
  WriteScript(bin.path(), QStringLiteral("xdg-mime"), QStringLiteral("true"));
  EXPECT_FALSE(OpenDocument(pdf, QStringLiteral("bonos")));
}

}  // namespace
}  // namespace ui
