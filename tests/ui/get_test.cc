// Edit fields on an entry form: masks, typing rules, storing.
#include "ui/get/get.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "dialog_test_util.h"
#include "ui/dialog/controls.h"
#include "ui/platform/beep.h"
#include "ui/window/window.h"

namespace ui {
namespace {

using storage::Date;

class GetTest : public DialogTestBase {
 protected:
  void SetUp() override {
    d_ = std::make_unique<TDialog>(QStringLiteral("Prueba"), QStringLiteral("Carga"));
    auto count = [this](int id) {
      return [this, id](TGet&) {
        ++valids_[id];
        return true;
      };
    };
    loc_ = TGet::Define(*d_, 104, Bind(loc), {.picture = "@Z 99", .valid = count(104)});
    TGet::Define(*d_, 105, Bind(bono), {.picture = "@Z 99999999", .valid = count(105)});
    TGet::Define(*d_, 106, Bind(barra), {.picture = "@Z 99"});
    fecha_ = TGet::Define(*d_, 107, Bind(fecha), {.valid = count(107)});
    hora_ = TGet::Define(*d_, 108, Bind(hora), {.picture = "@Z 9999", .valid = count(108)});
    importe_ = TGet::Define(*d_, 109, Bind(importe), {.picture = "@Z 999999.99"});
    TGet::Define(*d_, 110, Bind(porc), {.picture = "@Z 999.99"});
    diag_ = TGet::Define(*d_, 112, Bind(diag), {.picture = "!XXXX", .valid = count(112)});
    TGet::Define(*d_, 103, Bind(razon), {.picture = "@!"});
    TButton::Define(*d_, 540, [this] { d_->End(1); });
  }

  double loc = 0, bono = 0, barra = 0, hora = 0, importe = 0, porc = 0;
  Date fecha;
  std::string diag = "    ";
  std::string razon = std::string(30, ' ');
  std::map<int, int> valids_;
  std::unique_ptr<TDialog> d_;
  TGet *loc_, *fecha_, *hora_, *importe_, *diag_;
};

TEST_F(GetTest, NumbersTypedClearFillAndRightAlign) {
  Run(*d_, [this] {
    EXPECT_EQ(FocusId(), 104);
    EXPECT_EQ(hora_->text(), QStringLiteral("   0"));
    hora_->SetFocus();
    EXPECT_EQ(hora_->nPos(), 1);
    Type("12");
    EXPECT_EQ(hora_->text(), QStringLiteral("12  "));
    Key(Qt::Key_Tab);
    EXPECT_EQ(hora, 12);
    EXPECT_EQ(hora_->text(), QStringLiteral("  12"));
    EXPECT_EQ(FocusId(), 109);

    // "." jumps to the decimals; letters are refused; the first key clears.
    importe = 345.67;
    importe_->Refresh();
    Type("x12.5");
    EXPECT_EQ(importe_->text(), QStringLiteral("12    .5 "));
    Key(Qt::Key_Tab);
    EXPECT_EQ(importe, 12.5);
    EXPECT_EQ(importe_->text(), QStringLiteral("    12.50"));

    // After an arrow key the first digit overwrites in place.
    hora = 1234;
    hora_->Refresh();
    hora_->SetFocus();
    Key(Qt::Key_Right);
    Type("5");
    EXPECT_EQ(hora_->text(), QStringLiteral("1534"));
    // The minus sign is a number key.
    Key(Qt::Key_Home);
    Type("-");
    Key(Qt::Key_Tab);
    EXPECT_EQ(hora, -534);

    // Too wide for the mask: asterisks in every position.
    loc = 123;
    loc_->Refresh();
    EXPECT_EQ(loc_->text(), QStringLiteral("**"));
  });
}

TEST_F(GetTest, FullFieldMovesOnAtOnceAndValidates) {
  Run(*d_, [this] {
    Type("12");
    EXPECT_EQ(loc, 12);
    EXPECT_EQ(valids_[104], 1);
    EXPECT_EQ(FocusId(), 105);
    EXPECT_EQ(loc_->text(), QStringLiteral("12"));
  });
}

TEST_F(GetTest, DatesImpossibleBlankAndValid) {
  fecha = Date{2009, 1, 15};
  Run(*d_, [this] {
    fecha_->SetFocus();
    EXPECT_EQ(fecha_->text(), QStringLiteral("15/01/2009"));
    EXPECT_EQ(fecha_->nPos(), 1);
    const int beeps = BeepCount();
    Type("3102200");
    EXPECT_EQ(fecha_->text(), QStringLiteral("31/02/2009"));
    Type("9");  // full: the field is left as with Enter
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(fecha, Date{});
    EXPECT_EQ(fecha_->text(), QStringLiteral("  /  /    "));
    EXPECT_EQ(FocusId(), 107);
    EXPECT_EQ(valids_[107], 0);

    Type("28022009");
    EXPECT_EQ(fecha, (Date{2009, 2, 28}));
    EXPECT_EQ(FocusId(), 108);
    EXPECT_EQ(valids_[107], 1);

    // Letters and the slash positions are never typed over.
    fecha_->SetFocus();
    Type("a1");
    EXPECT_EQ(fecha_->text(), QStringLiteral("18/02/2009"));
    // Cleared with Delete, a blank date stores the empty date and moves on.
    Key(Qt::Key_Home);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(fecha_->text(), QStringLiteral("  /  /    "));
    Key(Qt::Key_Return);
    EXPECT_EQ(fecha, Date{});
    EXPECT_EQ(FocusId(), 108);

    // Escape stores only a possible date.
    fecha = Date{2009, 2, 28};
    fecha_->Refresh();
    fecha_->SetFocus();
    Type("3102200");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(d_->window()->isVisible());
  });
  EXPECT_EQ(fecha, (Date{2009, 2, 28}));
  EXPECT_EQ(valids_[107], 2);  // the two dates that were left, not the Escape
}

TEST_F(GetTest, TextMasksConvertToUpperCase) {
  Run(*d_, [this] {
    diag_->SetFocus();
    Type("a0");
    EXPECT_EQ(diag_->text(), QStringLiteral("A0  "));
    Type("xy");  // "!XXXX": only the first position is upper case; then full
    EXPECT_EQ(diag, "A0xy");
    EXPECT_EQ(FocusId(), 114);

    d_->Find(103)->SetFocus();
    Type("perez ñ");
    Key(Qt::Key_Tab);
    EXPECT_EQ(razon, std::string("PEREZ \xA5") + std::string(23, ' '));
    // A text field takes the caret back to where it was left.
    d_->Find(103)->SetFocus();
    EXPECT_EQ(static_cast<TGet*>(d_->Find(103))->nPos(), 8);
    // ... unless the screen replaced the text meanwhile.
    Key(Qt::Key_Tab);
    razon = "GOMEZ" + std::string(25, ' ');
    d_->Find(103)->Refresh();
    d_->Find(103)->SetFocus();
    EXPECT_EQ(static_cast<TGet*>(d_->Find(103))->nPos(), 1);
  });
}

TEST_F(GetTest, BackspaceDeleteInsertModeAndCaret) {
  SetInsertMode(false);
  razon = "ABCDEF" + std::string(24, ' ');
  Run(*d_, [this] {
    auto* name = static_cast<TGet*>(d_->Find(103));
    name->SetFocus();
    const int narrow = name->edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().width();
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Type("x");  // overwrite
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("ABXDEF"));
    Key(Qt::Key_Insert);
    EXPECT_TRUE(InsertMode());
    name->edit()->repaint();
    EXPECT_GT(name->edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().width(), narrow);
    Type("y");  // insert
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("ABXYDEF"));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("ABXDEF"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("ABXEF"));
    EXPECT_EQ(name->text().size(), 30);
    Key(Qt::Key_Insert);
    EXPECT_FALSE(InsertMode());
    name->Assign();
    EXPECT_EQ(razon.substr(0, 6), "ABXEF ");
  });
  SetInsertMode(false);
}

TEST_F(GetTest, ChangeHookTiming) {
  struct Call {
    int key;
    int pos;
    QString text;
  };
  std::vector<Call> calls;
  bool keep = true;
  TDialog d(std::nullopt, "Busqueda");
  std::string code = "    ", descrip(25, ' ');
  TGet::Define(d, 101, Bind(code), {.picture = "!XXXX"});
  TGet* g =
      TGet::Define(d, 102, Bind(descrip),
                   {.picture = "@!", .change = [&](int key, Qt::KeyboardModifiers, TGet& get) {
                      calls.push_back({key, get.nPos(), get.text().trimmed()});
                      return !keep;
                    }});
  Run(d, [&] {
    g->SetFocus();
    Type("gr");
    Key(Qt::Key_Backspace);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].key, 'g');
    EXPECT_EQ(calls[0].pos, 2);  // after the typed character
    EXPECT_EQ(calls[0].text, QStringLiteral("G"));
    EXPECT_EQ(calls[1].text, QStringLiteral("GR"));
    EXPECT_EQ(calls[2].key, Qt::Key_Backspace);
    EXPECT_EQ(calls[2].pos, 2);
    Key(Qt::Key_Return);  // changed: the hook says keep the focus
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].key, Qt::Key_Return);
    EXPECT_EQ(FocusId(), 102);
    keep = true;
    Key(Qt::Key_Tab);  // Tab moves first, the hook follows and cannot hold it
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].key, Qt::Key_Tab);
    EXPECT_NE(FocusId(), 102);
    EXPECT_EQ(descrip.substr(0, 2), "G ");
    // Unchanged: Enter moves on without calling the hook.
    g->SetFocus();
    keep = false;
    Key(Qt::Key_Return);
    EXPECT_EQ(calls.size(), 5u);
  });
}

// A code field with `retype` is entered as a number is: caret on its first
// position, the first key replacing the whole code.
TEST_F(GetTest, RetypedTextIsReplacedByTheFirstKey) {
  TDialog d(QStringLiteral("Prueba"), QStringLiteral("Carga"));
  std::string code = "A001", other = "    ";
  TGet* g = TGet::Define(d, 112, Bind(code), {.picture = "!XXXX", .retype = true});
  TGet::Define(d, 114, Bind(other), {.picture = "!XXXX"});
  Run(d, [&] {
    g->SetFocus();
    EXPECT_EQ(g->nPos(), 1);
    Type("b2");
    EXPECT_EQ(g->text(), QStringLiteral("B2  "));
    Type("01");  // full: moves on, as any field
    EXPECT_EQ(code, "B201");
    g->SetFocus();
    EXPECT_EQ(g->nPos(), 1);
    Key(Qt::Key_Right);  // moved first: typing overwrites in place
    Type("x");
    EXPECT_EQ(g->text(), QStringLiteral("Bx01"));
  });
}

// A field that keeps the focus, refused or sent back to itself by its
// validation, is entered afresh: the next digits replace the value.
TEST_F(GetTest, AFieldKeepingTheFocusIsEnteredAfresh) {
  TDialog d(QStringLiteral("Prueba"), QStringLiteral("Carga"));
  double loc = 0, h = 0, codigo = 0;
  std::string dg = "    ";
  int refusals = 0;
  TGet::Define(d, 104, Bind(loc), {.picture = "@Z 99"});
  TGet* hora = TGet::Define(d, 108, Bind(h), {.picture = "@Z 9999", .valid = [&](TGet&) {
                                                if (h <= 900) return true;
                                                ++refusals;
                                                return false;
                                              }});
  TGet* diag = TGet::Define(d, 112, Bind(dg), {.picture = "!XXXX", .valid = [&](TGet& g) {
                                                 if (dg[0] != 'Z') return true;
                                                 dg = "    ";
                                                 g.Refresh();
                                                 return false;
                                               }});
  TGet* cod = TGet::Define(d, 125, Bind(codigo), {.picture = "99999999", .valid = [&](TGet& g) {
                                                    if (codigo != 7) g.SetFocus();
                                                    return true;
                                                  }});
  Run(d, [&] {
    hora->SetFocus();
    Type("9999");  // full: left as with Enter, refused
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(FocusId(), 108);
    EXPECT_EQ(hora->nPos(), 1);
    Type("12");
    EXPECT_EQ(hora->text(), QStringLiteral("12  "));
    Key(Qt::Key_Tab);
    EXPECT_EQ(h, 12);
    EXPECT_NE(FocusId(), 108);

    // Refused when left with a click: the same.
    hora->SetFocus();
    Type("999");
    Key(Qt::Key_Left);
    Click(104);
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(FocusId(), 108);
    Type("5");
    EXPECT_EQ(hora->text(), QStringLiteral("5   "));

    // A text field set back by its validation starts again at its start.
    diag->SetFocus();
    Type("z12");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 112);
    EXPECT_EQ(diag->nPos(), 1);
    Type("a01");
    EXPECT_EQ(diag->text(), QStringLiteral("A01 "));

    // Accepted but sent back to itself.
    cod->SetFocus();
    Type("123");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 125);
    Type("7");
    EXPECT_EQ(cod->text(), QStringLiteral("7       "));
    Key(Qt::Key_Tab);
    EXPECT_EQ(codigo, 7);
    EXPECT_NE(FocusId(), 125);
  });
}

}  // namespace
}  // namespace ui
