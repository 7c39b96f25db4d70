/*
 * Drives the provider's personal-data screen through its real widgets and checks what reaches the
 * Personal table. SetUp installs the data directory before each test. Run hands the next dialog
 * shown to a callback through the dialog seam, so the test body acts while PERSONALES has the
 * screen open, and afterwards checks the seam is left with nothing over. Stored reads the record
 * back through its own storage engine, which leaves the state's engine and its open areas
 * untouched.
 */
#include "app/personales/personales.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"
#include "app/setup/install.h"
#include "app/tablas/controles.h"
#include "app_test_util.h"
#include "screen_driver.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

class PersonalesTest : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    EnsureInstallation(state_);
  }
  // The stored record, field by field as text without trailing blanks.
  std::string Stored(const char* field) {
    // A separate engine, so the read opens nothing in state_.engine, whose areas the tests expect
    // to be empty.
    storage::Engine other;
    EXPECT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "Personal", "P", true));
    storage::Value v = other.Current().FieldGet(field);
    // Numeric fields come back as double; rounding gives "25" rather than "25.000000".
    if (std::holds_alternative<double>(v)) return std::to_string(std::llround(std::get<double>(v)));
    std::string s = std::get<std::string>(v);
    // Drops the padding of fixed-width text; on an all-blank field find_last_not_of gives npos,
    // which plus one wraps to 0 and erases everything.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // Runs the screen with `body` acting inside it.
  void Run(std::function<void(ScreenDriver&)> body) {
    // The callback must be armed before PERSONALES, since the body only runs once the screen is
    // shown.
    seam_.ActOnNext([body](QDialog*) {
      ScreenDriver s;
      body(s);
    });
    PERSONALES(state_);
    // Once the screen has closed, the seam may hold no unanswered box and no pending answer.
    EXPECT_EQ(seam_.unanswered(), 0);
    EXPECT_EQ(seam_.pending(), 0u);
  }
  AppState state_;
  ui::DialogSeam seam_;
};

TEST_F(PersonalesTest, IdentificationIsEnteredOnceThenShownReadOnly) {
  Run([](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(),
              QStringLiteral("Registración de Datos Personales del Prestador"));
    EXPECT_EQ(s.FocusId(), personales::kCodigo);
    s.Type("25");
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.FocusId(), personales::kMatricula);
    s.Type("1234");
    s.Key(Qt::Key_Tab);
    // Typed in lower case; the stored checks below expect upper case.
    s.Type("juan perez");
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.FocusId(), personales::kCalle);
    s.Type("mitre");
    s.Click(personales::kAcepta);
  });
  EXPECT_EQ(Stored("CODIGO"), "25");
  EXPECT_EQ(Stored("MATRICULA"), "1234");
  EXPECT_EQ(Stored("RAZON"), "JUAN PEREZ");
  EXPECT_EQ(Stored("CALLE"), "MITRE");
  // The provider's name is kept padded with blanks: "JUAN PEREZ" plus at least one space.
  EXPECT_EQ(state_.CNOMBRE_PRESTADOR.substr(0, 11), "JUAN PEREZ ");
  // The screen closes every area it opened.
  EXPECT_TRUE(state_.engine.Areas().empty());

  // Next time: the identification is shown but cannot be edited; the street
  // can be changed and is stored, the identification stays.
  Run([](ScreenDriver& s) {
    for (int id : {personales::kCodigo, personales::kMatricula, personales::kRazon})
      EXPECT_FALSE(s.Enabled(id)) << id;
    EXPECT_EQ(s.Text(personales::kCodigo).trimmed(), QStringLiteral("25"));
    EXPECT_EQ(s.Text(personales::kRazon).trimmed(), QStringLiteral("JUAN PEREZ"));
    EXPECT_EQ(s.FocusId(), personales::kCalle);
    // End then five Backspaces clear "MITRE"; Home then puts the new text at the start.
    s.Key(Qt::Key_End);
    for (int i = 0; i < 5; ++i) s.Key(Qt::Key_Backspace);
    s.Key(Qt::Key_Home);
    s.Type("san martin");
    s.Click(personales::kAcepta);
  });
  EXPECT_EQ(Stored("CALLE"), "SAN MARTIN");
  EXPECT_EQ(Stored("CODIGO"), "25");
  EXPECT_EQ(Stored("RAZON"), "JUAN PEREZ");
}

TEST_F(PersonalesTest, SalirEscapeAndTheCloseBoxStoreNothing) {
  // way 0 is "&Salir", 1 is Escape, 2 is the window's close box.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    Run([way](ScreenDriver& s) {
      s.Type("77");
      s.Key(Qt::Key_Tab);
      s.Type("99");
      if (way == 0) s.Click(personales::kSalir);
      if (way == 1) s.Key(Qt::Key_Escape);
      if (way == 2) s.dialog().window()->close();
    });
    // Still the zeros of the installed record, so nothing typed was stored.
    EXPECT_EQ(Stored("CODIGO"), "0");
    EXPECT_EQ(Stored("MATRICULA"), "0");
    EXPECT_TRUE(state_.engine.Areas().empty());
  }
}

TEST_F(PersonalesTest, ZeroCodeIsRefusedAndKeepsTheFocus) {
  Run([this](ScreenDriver& s) {
    // Queues Return to answer the stop box that leaving the code field at 0 raises.
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_Tab);
    // shown() also lists the screen itself as its first entry, so the box is the second.
    ASSERT_EQ(seam_.shown().size(), 2u);
    EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam_.shown()[1].text, QStringLiteral("Código de Prestador No Puede Ser Cero"));
    EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(s.FocusId(), personales::kCodigo);
    // A press of "&Acepta" with the code still 0 is refused the same way and
    // stores nothing.
    seam_.PressOnNext(Qt::Key_Return);
    s.Click(personales::kAcepta);
    // The refused "&Acepta" adds exactly one more box.
    EXPECT_EQ(seam_.shown().size(), 3u);
    EXPECT_EQ(s.FocusId(), personales::kCodigo);
    s.Key(Qt::Key_Escape);
  });
  EXPECT_EQ(Stored("CODIGO"), "0");
}

}  // namespace
}  // namespace app
