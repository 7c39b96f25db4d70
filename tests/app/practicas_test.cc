// The entry form through its real widgets: lines typed key by key, message
// boxes answered, the month's file checked on disk.
#include "app/practicas/practicas.h"

#include <gtest/gtest.h>

#include "app/bonos/bonos.h"
#include "app/practicas/grabo.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "browse_columns.h"
#include "practicas_fixture.h"
#include "ui/browse/wbrowse.h"

namespace app {
namespace {

// The fields of a line in focus order, as typed; an empty text is just Tab.
struct Tecleo {
  QString codloc, nrobono, barra, fecha, hora, importe, porcentaje, codprescri, matprescri;
  std::array<QString, 5> diag;
  QString digito, codigo, cant;
};

class PracticasTest : public PracticasFixture {
 protected:
  // Types `text` into field `id`, which must have the focus, and leaves it
  // with Tab unless the full field moved on by itself.
  static void Fill(ScreenDriver& s, int id, const QString& text) {
    ASSERT_EQ(s.FocusId(), id);
    s.Type(text);
    if (s.FocusId() == id) s.Key(Qt::Key_Tab);
  }
  // Types a whole line from the locality on; leaving the quantity stores it.
  static void TypeLine(ScreenDriver& s, const Tecleo& t) {
    const std::pair<int, QString> campos[] = {{practicas::kCodLoc, t.codloc},
                                              {practicas::kNroBono, t.nrobono},
                                              {practicas::kBarra, t.barra},
                                              {practicas::kFecha, t.fecha},
                                              {practicas::kHora, t.hora},
                                              {practicas::kImporte, t.importe},
                                              {practicas::kPorcentaje, t.porcentaje},
                                              {practicas::kCodPrescri, t.codprescri},
                                              {practicas::kMatPrescri, t.matprescri},
                                              {practicas::kDiag[0], t.diag[0]},
                                              {practicas::kDiag[1], t.diag[1]},
                                              {practicas::kDiag[2], t.diag[2]},
                                              {practicas::kDiag[3], t.diag[3]},
                                              {practicas::kDiag[4], t.diag[4]},
                                              {practicas::kDigito, t.digito},
                                              {practicas::kCodigoPractica, t.codigo},
                                              {practicas::kCant, t.cant}};
    for (const auto& [id, text] : campos) {
      Fill(s, id, text);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // The texts of the message boxes shown so far (dialogs left out).
  QStringList Boxes() const {
    QStringList texts;
    for (const ui::ShownDialog& d : seam_.shown()) {
      if (d.kind != ui::BoxKind::kDialog) texts << d.text;
    }
    return texts;
  }
  static ui::TWBrowse* List(ScreenDriver& s) {
    return qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(practicas::kLista));
  }
  static const std::vector<QStringList>& Rows(ScreenDriver& s) {
    List(s)->viewport()->repaint();
    return List(s)->PaintedRows();
  }
};

TEST_F(PracticasTest, NewModeKeepsTheTickedValuesAndStoresEachLine) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(), QStringLiteral("Carga de Bonos y/o Practicas"));
    EXPECT_EQ(s.FocusId(), practicas::kCodLoc);
    EXPECT_FALSE(s.Enabled(practicas::kAcepta));
    EXPECT_TRUE(s.Enabled(practicas::kLista));
    EXPECT_EQ(ui::UnreadableColumns(*List(s)), QStringList());
    EXPECT_EQ(s.Text(practicas::kCodigo).trimmed(), QStringLiteral("25"));
    // The placeholder row until the first store.
    ASSERT_EQ(Rows(s).size(), 1u);
    EXPECT_EQ(Rows(s)[0], (QStringList{" 0", "         0", " 0", "  /  /    ", "   0", " 0",
                                       "  -  - 0", "      0,00", "  0", "    ", "    "}));

    for (int caja : {1, 2, 4}) s.Click(practicas::kCaja1 + caja - 1);
    s.Click(practicas::kCodLoc);
    TypeLine(s,
             {"12", "1234", "", "05102009", "930", "150", "", "", "", {"a01"}, "4", "420101", "1"});
    EXPECT_TRUE(Boxes().empty()) << Boxes().join("|").toStdString();
    EXPECT_EQ(s.FocusId(), practicas::kCodLoc);
    EXPECT_EQ(s.Text(practicas::kCodLoc), QStringLiteral("12"));
    EXPECT_EQ(s.Text(practicas::kNroBono), QStringLiteral("    1234"));
    EXPECT_EQ(s.Text(practicas::kFecha), QStringLiteral("05/10/2009"));
    for (int id :
         {practicas::kHora, practicas::kDigito, practicas::kCodigoPractica, practicas::kCant}) {
      EXPECT_EQ(s.Text(id).trimmed(), QStringLiteral("0")) << id;
    }
    EXPECT_EQ(s.Text(practicas::kImporte), QStringLiteral("     0.00"));
    EXPECT_EQ(s.Text(practicas::kDiag[0]), QStringLiteral("    "));
    ASSERT_EQ(Rows(s).size(), 1u);
    EXPECT_EQ(Rows(s)[0], (QStringList{"12", "     1.234", " 0", "05/10/2009", " 930", " 4",
                                       "42-01-01", "    150,00", "  1", "A01 ", "    "}));

    // The next procedure of the voucher needs only its own values.
    TypeLine(s, {"", "", "", "", "1000", "20", "", "", "", {"b02"}, "3", "330101", "2"});
    EXPECT_EQ(s.FocusId(), practicas::kCodLoc);
    ASSERT_EQ(Rows(s).size(), 2u);
    EXPECT_EQ(List(s)->nRowPos(), 1);  // back on the first row
    EXPECT_EQ(Rows(s)[1][4], QStringLiteral("1000"));
    s.Click(practicas::kSalir);  // nothing typed since the store: no question
    EXPECT_FALSE(s.dialog().window()->isVisible());
  });
  SIGOBONOS(state_, true);
  EXPECT_TRUE(Boxes().empty()) << Boxes().join("|").toStdString();
  EXPECT_EQ(seam_.unanswered(), 0);

  ASSERT_EQ(RecordsOnDisk(), 2);
  const std::string r1 = RecordOnDisk(1), r2 = RecordOnDisk(2);
  for (const std::string& r : {r1, r2}) {
    EXPECT_EQ(Field(r, "CODLOC"), "  12");
    EXPECT_EQ(Field(r, "NROBONO"), "    1234");
    EXPECT_EQ(Field(r, "FECHA"), "20091005");
  }
  EXPECT_EQ(Field(r1, "HORA"), " 930");
  EXPECT_EQ(Field(r1, "DIAG1"), "A01 ");
  EXPECT_EQ(Field(r2, "HORA"), "1000");
  EXPECT_EQ(Field(r2, "CANT"), "   2");
  EXPECT_EQ(Field(r2, "DIGITO"), " 3");
  EXPECT_EQ(Field(r2, "IMPORTE"), "      20.00");
  EXPECT_EQ(Field(r1, "CRC"), ExpectedCrc(1234, 930, 150, 420101));
  EXPECT_EQ(Field(r2, "CRC"), ExpectedCrc(1234, 1000, 20, 330101));
}

TEST_F(PracticasTest, LocalityAndCodeZeroShowBothChecksAndStoreNothing) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    s.Click(practicas::kCant);
    seam_.PressOnNext(Qt::Key_Return);
    seam_.PressOnNext(Qt::Key_Return);
    Fill(s, practicas::kCant, "1");
    EXPECT_EQ(Boxes(), (QStringList{"Código de Localidad No Puede Ser Cero",
                                    "Código de Practica Es Igual a Cero"}));
    EXPECT_EQ(s.FocusId(), practicas::kSalir);  // moved on; "&Acepta" is disabled
    EXPECT_EQ(s.Text(practicas::kCant).trimmed(), QStringLiteral("1"));
    EXPECT_EQ(Rows(s)[0][0], QStringLiteral(" 0"));
    // Enter on "&Salir" does not drop the line unasked; No (the default)
    // goes back to it as typed.
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_Return);
    EXPECT_EQ(Boxes().size(), 3);
    EXPECT_EQ(seam_.shown().back().kind, ui::BoxKind::kNoYes);
    EXPECT_EQ(seam_.shown().back().caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(seam_.shown().back().text,
              QStringLiteral("La Línea No Fue Grabada. ¿Desea Salir Igualmente?"));
    EXPECT_TRUE(s.dialog().window()->isVisible());
    EXPECT_EQ(s.Text(practicas::kCant).trimmed(), QStringLiteral("1"));
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Key(Qt::Key_Return);
    EXPECT_FALSE(s.dialog().window()->isVisible());
  });
  SIGOBONOS(state_, true);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(RecordsOnDisk(), 0);
}

TEST_F(PracticasTest, FieldRefusalsAndFocusMoves) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    s.Click(practicas::kCaja1 + 8);  // keep the diagnoses to see them after the store
    s.Click(practicas::kCodLoc);
    Fill(s, practicas::kCodLoc, "7");
    Fill(s, practicas::kNroBono, "88");
    // Adherent suffix 36 is refused and set back to 0; 35 typed at once is
    // taken whole.
    seam_.PressOnNext(Qt::Key_Return);
    s.Type("36");
    EXPECT_EQ(Boxes(), QStringList{"Barra de Adherente Inválida"});
    EXPECT_EQ(s.FocusId(), practicas::kBarra);
    EXPECT_EQ(s.Text(practicas::kBarra), QStringLiteral(" 0"));
    s.Type("35");
    EXPECT_EQ(s.FocusId(), practicas::kFecha);
    Fill(s, practicas::kFecha, "06102009");
    Fill(s, practicas::kHora, "1130");
    Fill(s, practicas::kImporte, "99");
    Fill(s, practicas::kPorcentaje, "");
    Fill(s, practicas::kCodPrescri, "");
    Fill(s, practicas::kMatPrescri, "");

    // A diagnosis that does not exist goes back to blanks and is typed again.
    seam_.PressOnNext(Qt::Key_Return);
    Fill(s, practicas::kDiag[0], "zz9");
    EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Este Código de Diagnóstico NO Existe"));
    EXPECT_EQ(s.FocusId(), practicas::kDiag[0]);
    EXPECT_EQ(s.Text(practicas::kDiag[0]), QStringLiteral("    "));
    s.Type("a01");
    // Left with a click elsewhere, an accepted diagnosis still sends the
    // focus to the next one.
    s.Click(practicas::kDigito);
    EXPECT_EQ(s.FocusId(), practicas::kDiag[1]);
    Fill(s, practicas::kDiag[1], "");
    Fill(s, practicas::kDiag[2], "b02");
    Fill(s, practicas::kDiag[3], "");
    Fill(s, practicas::kDiag[4], "c03");

    // The digit check names the service type; a refused digit stays.
    seam_.PressOnNext(Qt::Key_Return);
    Fill(s, practicas::kDigito, "7");
    EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Digito de Prestación, Inválido"));
    EXPECT_EQ(s.FocusId(), practicas::kDigito);
    EXPECT_EQ(s.Text(practicas::kDigito), QStringLiteral(" 7"));
    Fill(s, practicas::kDigito, "4");
    EXPECT_EQ(s.Text(practicas::kTipo), QStringLiteral("Ortopedia"));

    // A code that does not exist is accepted but typed again.
    seam_.PressOnNext(Qt::Key_Return);
    Fill(s, practicas::kCodigoPractica, "999999");
    EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Este Código de Practica, NO Existe"));
    EXPECT_EQ(s.FocusId(), practicas::kCodigoPractica);
    Fill(s, practicas::kCodigoPractica, "420101");
    Fill(s, practicas::kCant, "3");
    EXPECT_EQ(Boxes().size(), 4);
    EXPECT_EQ(s.FocusId(), practicas::kCodLoc);
    // The form keeps the diagnoses as typed; the stored line has them
    // compacted.
    EXPECT_EQ(s.Text(practicas::kDiag[2]), QStringLiteral("B02 "));
    EXPECT_EQ(s.Text(practicas::kDiag[1]), QStringLiteral("    "));
    EXPECT_EQ(Rows(s)[0][10], QStringLiteral("B02 "));
    // A kept diagnosis is typed over whole, not character by character.
    s.Click(practicas::kDiag[0]);
    s.Type("d0");
    EXPECT_EQ(s.Text(practicas::kDiag[0]), QStringLiteral("D0  "));
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Key(Qt::Key_Escape);
  });
  SIGOBONOS(state_, true);
  EXPECT_EQ(seam_.unanswered(), 0);
  ASSERT_EQ(RecordsOnDisk(), 1);
  const std::string r = RecordOnDisk(1);
  EXPECT_EQ(Field(r, "BARRA"), "35");
  EXPECT_EQ(r.substr(58, 20), "A01 B02         C03 ");
  EXPECT_EQ(Field(r, "CODIGO"), "  420101");
  EXPECT_EQ(Field(r, "CRC"), ExpectedCrc(88, 1130, 99, 420101));
}

// Escape and the close box, like "&Salir", ask before they drop a line
// typed and not stored, also while its last value is still being typed; No
// leaves the form as it was.  An untouched form closes at once.
TEST_F(PracticasTest, EscapeAndTheCloseBoxAskBeforeDroppingALine) {
  OpenMonth();
  OnNext([](ScreenDriver& s) { s.Key(Qt::Key_Escape); });
  SIGOBONOS(state_, true);
  EXPECT_TRUE(Boxes().empty());

  const std::function<void(ScreenDriver&)> leave[] = {
      [](ScreenDriver& s) { s.Key(Qt::Key_Escape); },
      [](ScreenDriver& s) { s.dialog().window()->close(); },
  };
  for (size_t i = 0; i < std::size(leave); ++i) {
    SCOPED_TRACE(i);
    seam_.Clear();
    OnNext([&](ScreenDriver& s) {
      s.Type("7");  // still in the locality field
      seam_.PressOnNext(Qt::Key_Return);
      leave[i](s);
      EXPECT_EQ(Boxes(), QStringList{"La Línea No Fue Grabada. ¿Desea Salir Igualmente?"});
      EXPECT_TRUE(s.dialog().window()->isVisible());
      EXPECT_EQ(s.FocusId(), practicas::kCodLoc);
      s.Key(Qt::Key_Tab);
      EXPECT_EQ(s.Text(practicas::kCodLoc), QStringLiteral(" 7"));
      seam_.ClickOnNext(QStringLiteral("&Sí"));
      leave[i](s);
      EXPECT_FALSE(s.dialog().window()->isVisible());
    });
    SIGOBONOS(state_, true);
  }
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(RecordsOnDisk(), 0);
}

// Up and Shift+Tab go back from the fields that send the focus on when they
// accept (adherent suffix 1 to 35, a diagnosis, the digit); Down and Enter
// still go on.
TEST_F(PracticasTest, FieldsThatSendTheFocusOnStillGoBackWithUpAndShiftTab) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    struct Caso {
      int campo;
      const char* texto;
      int tecla;
      Qt::KeyboardModifiers mods;
      int destino;
    };
    const Caso casos[] = {
        {practicas::kBarra, "5", Qt::Key_Up, {}, practicas::kNroBono},
        {practicas::kBarra, "5", Qt::Key_Backtab, Qt::ShiftModifier, practicas::kNroBono},
        {practicas::kBarra, "5", Qt::Key_Down, {}, practicas::kFecha},
        {practicas::kDigito, "4", Qt::Key_Up, {}, practicas::kDiag[4]},
        {practicas::kDigito, "4", Qt::Key_Backtab, Qt::ShiftModifier, practicas::kDiag[4]},
        {practicas::kDigito, "4", Qt::Key_Return, {}, practicas::kCodigoPractica},
        {practicas::kDiag[4], "c03", Qt::Key_Up, {}, practicas::kDiag[3]},
        {practicas::kDiag[0], "a01", Qt::Key_Up, {}, practicas::kMatPrescri},
        {practicas::kDiag[1], "b02", Qt::Key_Backtab, Qt::ShiftModifier, practicas::kDiag[0]},
        {practicas::kDiag[1], "b02", Qt::Key_Down, {}, practicas::kDiag[2]},
    };
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.campo);
      s.dialog().Find(c.campo)->SetFocus();
      ASSERT_EQ(s.FocusId(), c.campo);
      s.Type(c.texto);
      s.Key(c.tecla, c.mods);
      EXPECT_EQ(s.FocusId(), c.destino);
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes().join("|").toStdString();
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Key(Qt::Key_Escape);
  });
  SIGOBONOS(state_, true);
  EXPECT_EQ(seam_.unanswered(), 0);
}

// Boxes shown one after another (the code look-up's, then the two of a
// refused store) leave the form the active window, with the focus on
// "&Salir", and the keys typed next reach it.  Keys go where the desktop
// delivers them: to the application's focus widget.
TEST_F(PracticasTest, AfterBoxesInARowTheKeyboardIsStillOnTheForm) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    Fill(s, practicas::kCodLoc, "3");
    OnNext([](ScreenDriver& look) { look.Click(buscanomencla::kSalir); });
    seam_.PressOnNext(Qt::Key_Return);
    s.Click(practicas::kBuscaNomencla);
    ASSERT_EQ(s.FocusId(), practicas::kCant);
    const auto key = [](int k, Qt::KeyboardModifiers mods = {}) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr) << "no window has the keyboard";
      QTest::keyClick(w, static_cast<Qt::Key>(k), mods);
    };
    seam_.PressOnNext(Qt::Key_Return);
    seam_.PressOnNext(Qt::Key_Return);
    key(Qt::Key_1);
    key(Qt::Key_Tab);
    EXPECT_EQ(Boxes(),
              (QStringList{"Código de Practica Es Igual a Cero", "Número de Bono No Puede Ser Cero",
                           "Código de Practica Es Igual a Cero"}));
    EXPECT_TRUE(QTest::qWaitFor([&s] { return s.dialog().window()->isActiveWindow(); }, 1000));
    EXPECT_EQ(QApplication::focusWidget(), s.dialog().WidgetOf(practicas::kSalir));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_2);
    EXPECT_EQ(QApplication::focusWidget(), s.dialog().WidgetOf(practicas::kCant));
    EXPECT_EQ(s.Text(practicas::kCant).trimmed(), QStringLiteral("2"));
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Key(Qt::Key_Escape);
  });
  SIGOBONOS(state_, true);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(RecordsOnDisk(), 0);
}

TEST_F(PracticasTest, SentMonthIsRefusedAndChangeWithoutALineIsSilent) {
  OpenMonth();
  SIGOBONOS(state_, false);  // an empty month: no current line
  EXPECT_TRUE(seam_.shown().empty());
  MarkSent();
  seam_.PressOnNext(Qt::Key_Return);
  SIGOBONOS(state_, true);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("Esta Facturación Ya Fue Enviada a La Varenta"));
}

// A line stored from code, as a provider would have typed it.
LineaPractica Guardada(double codloc, double nrobono, double digito, double codigo) {
  LineaPractica l;
  l.codloc = codloc;
  l.nrobono = nrobono;
  l.fecha = {2009, 10, 7};
  l.hora = 800;
  l.cant = 1;
  l.digito = digito;
  l.codigo = codigo;
  l.importe = 10;
  l.diag[0] = "A01 ";
  return l;
}

TEST_F(PracticasTest, ChangeModeFromTheVoucherListMovesTheLine) {
  OpenMonth();
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, Guardada(5, 100, 3, 330101), lista));
  ASSERT_TRUE(GRABO(state_, true, Guardada(9, 200, 4, 420101), lista));
  for (const char* alias : {kAliasFactu, kAliasFactuaux}) {
    state_.engine.DBSELECTAREA(alias);
    state_.engine.DBCLOSEAREA();
  }
  OnNext([this](ScreenDriver& list) {
    auto* browse = qobject_cast<ui::TWBrowse*>(list.dialog().WidgetOf(muestrabusca::kLista));
    browse->viewport()->repaint();
    ASSERT_EQ(browse->PaintedRows().size(), 2u);
    EXPECT_EQ(browse->PaintedRows()[0][0], QStringLiteral("   5"));
    OnNext([](ScreenDriver& s) {
      EXPECT_TRUE(s.Enabled(practicas::kAcepta));
      EXPECT_FALSE(s.Enabled(practicas::kLista));
      EXPECT_EQ(s.FocusId(), practicas::kCodLoc);
      EXPECT_EQ(s.Text(practicas::kCodLoc), QStringLiteral(" 5"));
      EXPECT_EQ(s.Text(practicas::kTipo), QStringLiteral("Psicologo"));
      s.Type("50");  // full: moves on
      s.Click(practicas::kDigito);
      s.Key(Qt::Key_Tab);
      EXPECT_EQ(s.Text(practicas::kTipo), QStringLiteral("Psicologica"));
      EXPECT_EQ(s.FocusId(), practicas::kCodigoPractica);
      s.Click(practicas::kCant);
      s.Key(Qt::Key_Tab);  // stores and closes
      EXPECT_FALSE(s.dialog().window()->isVisible());
    });
    list.Click(muestrabusca::kModifica);
    browse->viewport()->repaint();
    EXPECT_EQ(browse->PaintedRows()[browse->nRowPos() - 1][0], QStringLiteral("  50"));
    browse->GoTop();
    browse->viewport()->repaint();
    ASSERT_EQ(browse->PaintedRows().size(), 2u);
    EXPECT_EQ(browse->PaintedRows()[0][0], QStringLiteral("   9"));
    EXPECT_EQ(browse->PaintedRows()[1][0], QStringLiteral("  50"));
    list.Click(muestrabusca::kSalir);
  });
  BONOS(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  ASSERT_EQ(RecordsOnDisk(), 2);
  EXPECT_EQ(Field(RecordOnDisk(1), "CODLOC"), "  50");
  EXPECT_EQ(Field(RecordOnDisk(1), "CRC"), ExpectedCrc(100, 800, 10, 330101));
}

TEST_F(PracticasTest, ALineHeldByAnotherProgramIsNotStoredAndTheFormStaysOpen) {
  OpenMonth();
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, Guardada(5, 100, 3, 330101), lista));
  const std::string antes = RecordOnDisk(1);
  storage::Engine other;
  ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + kMes, "F", true));
  other.Current().DBGOTO(1);
  ASSERT_TRUE(other.Current().RLOCK());

  OnNext([&](ScreenDriver& s) {
    Fill(s, practicas::kCodLoc, "6");
    s.Click(practicas::kCant);
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_Tab);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(seam_.shown().back().kind, ui::BoxKind::kStop);
    EXPECT_TRUE(Boxes()[0].startsWith(
        QStringLiteral("Este Registro Está Siendo Usado Por Otro Programa.")));
    EXPECT_TRUE(s.dialog().active());
    EXPECT_EQ(s.FocusId(), practicas::kCant);
    EXPECT_EQ(s.Text(practicas::kCodLoc), QStringLiteral(" 6"));
    EXPECT_EQ(RecordOnDisk(1), antes);

    // Once the other program lets go, "&Acepta" stores the same values.
    other.Current().DBUNLOCK();
    s.Click(practicas::kAcepta);
    EXPECT_FALSE(s.dialog().window()->isVisible());
  });
  SIGOBONOS(state_, false);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(Field(RecordOnDisk(1), "CODLOC"), "   6");
}

// In change mode the line as stored counts as untouched: leaving asks only
// once a value was changed.
TEST_F(PracticasTest, ChangeModeAsksOnlyAfterAChange) {
  OpenMonth();
  std::vector<LineaPractica> lista(1);
  ASSERT_TRUE(GRABO(state_, true, Guardada(5, 100, 3, 330101), lista));
  const std::string antes = RecordOnDisk(1);
  OnNext([](ScreenDriver& s) { s.Click(practicas::kSalir); });
  SIGOBONOS(state_, false);
  EXPECT_TRUE(Boxes().empty());
  OnNext([this](ScreenDriver& s) {
    Fill(s, practicas::kCodLoc, "6");
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Click(practicas::kSalir);
    EXPECT_FALSE(s.dialog().window()->isVisible());
  });
  SIGOBONOS(state_, false);
  EXPECT_EQ(Boxes(), QStringList{"La Línea No Fue Grabada. ¿Desea Salir Igualmente?"});
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(RecordOnDisk(1), antes);
}

TEST_F(PracticasTest, SearchPicturesFillTheFieldsAndMoveTheFocus) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    Fill(s, practicas::kCodLoc, "3");
    // The diagnosis look-up chooses its first row: the first code.
    OnNext([](ScreenDriver& look) { look.Click(buscadiag::kAcepta); });
    s.Click(practicas::kBuscaDiag[0]);
    EXPECT_EQ(s.Text(practicas::kDiag[0]), QStringLiteral("A000"));
    EXPECT_EQ(s.FocusId(), practicas::kDiag[1]);

    // The procedure look-up left with "&Salir" while the code is 0: the
    // check's message, digit and code stay 0, the focus goes to the quantity.
    OnNext([](ScreenDriver& look) { look.Click(buscadiag::kSalir); });
    seam_.PressOnNext(Qt::Key_Return);
    s.Click(practicas::kBuscaNomencla);
    EXPECT_EQ(Boxes(), QStringList{"Código de Practica Es Igual a Cero"});
    EXPECT_EQ(s.Text(practicas::kDigito), QStringLiteral(" 0"));
    EXPECT_EQ(s.Text(practicas::kCodigoPractica), QStringLiteral("       0"));
    EXPECT_EQ(s.Text(practicas::kTipo), QString());  // the look-up names no service type
    EXPECT_EQ(s.FocusId(), practicas::kCant);
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Key(Qt::Key_Escape);  // leaves without the store sequence
  });
  SIGOBONOS(state_, true);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(RecordsOnDisk(), 0);
}

// F2 does, from the keyboard, what the search picture beside the field does,
// and every picture says so under the mouse; elsewhere F2 opens nothing.
TEST_F(PracticasTest, F2InADiagnosisOrTheCodeOpensItsLookUp) {
  OpenMonth();
  OnNext([this](ScreenDriver& s) {
    for (int id : {practicas::kBuscaDiag[0], practicas::kBuscaDiag[1], practicas::kBuscaDiag[2],
                   practicas::kBuscaDiag[3], practicas::kBuscaDiag[4], practicas::kBuscaNomencla}) {
      EXPECT_EQ(s.dialog().WidgetOf(id)->toolTip(), QStringLiteral("Buscar (F2)")) << id;
    }
    const size_t shown = seam_.shown().size();
    s.Key(Qt::Key_F2);  // in the locality field
    EXPECT_EQ(seam_.shown().size(), shown);
    for (int id : {practicas::kCodLoc, practicas::kNroBono, practicas::kBarra, practicas::kFecha,
                   practicas::kHora, practicas::kImporte, practicas::kPorcentaje,
                   practicas::kCodPrescri, practicas::kMatPrescri}) {
      Fill(s, id, id == practicas::kCodLoc ? "3" : "");
    }
    OnNext([](ScreenDriver& look) { look.Click(buscadiag::kAcepta); });
    s.Key(Qt::Key_F2);
    EXPECT_EQ(s.Text(practicas::kDiag[0]), QStringLiteral("A000"));
    EXPECT_EQ(s.FocusId(), practicas::kDiag[1]);

    s.dialog().Find(practicas::kCodigoPractica)->SetFocus();
    OnNext([](ScreenDriver& look) { look.Click(buscanomencla::kSalir); });
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_F2);
    EXPECT_EQ(Boxes(), QStringList{"Código de Practica Es Igual a Cero"});
    EXPECT_EQ(s.FocusId(), practicas::kCant);
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    s.Key(Qt::Key_Escape);
  });
  SIGOBONOS(state_, true);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(RecordsOnDisk(), 0);
}

}  // namespace
}  // namespace app
