// Dialogs: focus order and keys, validation when the focus moves, buttons,
// check boxes, bitmaps, enabling conditions, Escape and bound widgets.
#include "ui/dialog/dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <memory>

#include "dialog_test_util.h"
#include "template_texts.h"
#include "ui/dialog/controls.h"
#include "ui/get/get.h"
#include "ui/message/msg_box.h"
#include "ui/platform/beep.h"

namespace ui {
namespace {

using storage::Date;

// A two-field form: month 104, year 105, "&Acepta" 500, "&Salir" 540,
// and the three fields of the group after them.
class FormaTest : public DialogTestBase {
 protected:
  void SetUp() override {
    d_ = std::make_unique<TDialog>(std::nullopt, QStringLiteral("forma"));
    month_ = TGet::Define(*d_, 104, Bind(month), {.picture = "99", .valid = [this](TGet& g) {
                                                    log_ << "valid104";
                                                    return valid104_ ? valid104_(g) : true;
                                                  }});
    year_ = TGet::Define(*d_, 105, Bind(year), {.picture = "9999", .valid = [this](TGet& g) {
                                                  log_ << "valid105";
                                                  return valid105_ ? valid105_(g) : true;
                                                }});
    TButton::Define(
        *d_, 500, [this] { log_ << "acepta"; }, [this] { return !when500_ || when500_(); });
    TButton::Define(*d_, 540, [this] {
      log_ << "salir";
      d_->End();
    });
    TSay::Define(*d_, 101, [] { return storage::Value(25.0); },
                 {.text_color = 0, .back_color = 15660461});
  }
  double month = 0, year = 0;
  QStringList log_;
  std::function<bool(TGet&)> valid104_, valid105_;
  std::function<bool()> when500_;
  std::unique_ptr<TDialog> d_;
  TGet *month_, *year_;
};

TEST_F(FormaTest, OpensCentredModalWithTemplateCaptionAndFirstField) {
  const int result = Run(*d_, [this] {
    QDialog* w = d_->window();
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Forma de Prueba"));
    EXPECT_EQ(w->size(), d_->units().ToPixels(QSize(387, 151)));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(FocusId(), 104);
    EXPECT_EQ(static_cast<TSay*>(d_->Find(101))->text(), QStringLiteral("25"));
    EXPECT_EQ(d_->WidgetOf(101)->palette().color(QPalette::Base), QColor(173, 245, 238));
    // Template controls no element names keep their text.
    auto* acepta = qobject_cast<QPushButton*>(d_->WidgetOf(500));
    EXPECT_EQ(acepta->text(), QStringLiteral("&Acepta"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 500);
    Key(Qt::Key_Right);
    EXPECT_EQ(FocusId(), 540);
    Key(Qt::Key_Return);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(log_, QStringList({"valid104", "valid105", "salir"}));
  EXPECT_EQ(seam_.shown().back().kind, BoxKind::kDialog);
  EXPECT_EQ(seam_.shown().back().text, QStringLiteral("FORMA"));
}

TEST_F(FormaTest, KeysMoveInTemplateOrderAndWrap) {
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int focus;
  } steps[] = {
      {Qt::Key_Backtab, Qt::ShiftModifier, 103},  // wraps to the last tab stop
      {Qt::Key_Tab, Qt::NoModifier, 104},         // and back to the first
      {Qt::Key_Down, Qt::NoModifier, 105},
      {Qt::Key_Up, Qt::NoModifier, 104},
      {Qt::Key_Return, Qt::NoModifier, 105},
      {Qt::Key_Down, Qt::NoModifier, 500},
      {Qt::Key_Down, Qt::NoModifier, 540},
      {Qt::Key_Left, Qt::NoModifier, 500},
      {Qt::Key_Up, Qt::NoModifier, 105},
      {Qt::Key_Tab, Qt::ShiftModifier, 104},
      // The read-only text 101 is passed by; 102 and 103, bare template
      // edit controls, are tab stops.
      {Qt::Key_Backtab, Qt::ShiftModifier, 103},
      {Qt::Key_Backtab, Qt::ShiftModifier, 102},
      {Qt::Key_Backtab, Qt::ShiftModifier, 540},
      {Qt::Key_Tab, Qt::NoModifier, 102},
  };
  Run(*d_, [&] {
    for (const Step& s : steps) {
      Key(s.key, s.mods);
      EXPECT_EQ(FocusId(), s.focus) << "after key " << s.key;
    }
  });
  EXPECT_EQ(log_.count("valid104"), 4);
}

TEST_F(FormaTest, RefusedValidationKeepsTheFocusAndStopsTheButton) {
  valid105_ = [this](TGet&) { return year >= 2008; };
  Run(*d_, [this] {
    year_->SetFocus();
    Type("19");
    for (int key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down}) {
      Key(key);
      EXPECT_EQ(FocusId(), 105);
    }
    EXPECT_EQ(year, 19);  // stored before the validation
    EXPECT_EQ(d_->last_key(), LeaveKey::kNone);
    Click(500);
    Click(540);
    EXPECT_EQ(FocusId(), 105);
    EXPECT_TRUE(d_->active());
    Key(Qt::Key_A, Qt::AltModifier);  // the button's letter
    EXPECT_FALSE(log_.contains("acepta"));
    year_->SetFocus();
    Key(Qt::Key_Home);
    Type("2009");  // full: accepted, moves on
    EXPECT_EQ(FocusId(), 500);
    EXPECT_EQ(year, 2009);
    month_->SetFocus();  // a move by screen code validates the year? no: the year was left
    Click(500);
    EXPECT_EQ(log_.count("acepta"), 1);
  });
}

TEST_F(FormaTest, MouseAndSetFocusValidateLikeKeys) {
  Run(*d_, [this] {
    Click(105);
    EXPECT_EQ(FocusId(), 105);
    EXPECT_EQ(log_, QStringList({"valid104"}));
    month_->SetFocus();
    EXPECT_EQ(log_, QStringList({"valid104", "valid105"}));
    // A click on a label or frame takes nothing.
    QTest::mouseClick(d_->window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(FocusId(), 104);
    EXPECT_EQ(log_.size(), 2);
  });
}

TEST_F(FormaTest, JumpGoesOnceToTheGivenControl) {
  valid105_ = [this](TGet& g) {
    if (year == 1) g.oJump = month_;
    return true;
  };
  Run(*d_, [this] {
    year_->SetFocus();
    Type("1");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 104);
    year_->SetFocus();
    Type("2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 500);
  });
}

TEST_F(FormaTest, MessageBoxAndSetFocusInsideAValidation) {
  // As the new-month dialog does: a refusal message, the fields reset and
  // the focus sent back to the month, while the validation accepts.
  valid105_ = [this](TGet&) {
    MSGSTOP("Mes de Facturación Es Invalido", "Atencion !!");
    month = year = 0;
    month_->Refresh();
    year_->Refresh();
    month_->SetFocus();
    return true;
  };
  Run(*d_, [this] {
    Type("13");
    EXPECT_EQ(FocusId(), 105);
    seam_.PressOnNext(Qt::Key_Return);
    Type("2009");
    EXPECT_EQ(FocusId(), 104);
    EXPECT_EQ(month_->text(), QStringLiteral(" 0"));
    EXPECT_EQ(year, 0);
  });
  // The box took the focus without validating anything again.
  EXPECT_EQ(log_, QStringList({"valid104", "valid105"}));
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].text, QStringLiteral("Mes de Facturación Es Invalido"));
}

TEST_F(FormaTest, EscapeAndCloseBoxStoreWithoutValidating) {
  valid105_ = [](TGet&) { return false; };
  struct Case {
    bool close_box;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SetUp();
    valid105_ = [](TGet&) { return false; };
    const int result = Run(*d_, [&] {
      year_->SetFocus();
      Type("20");
      if (c.close_box) {
        d_->window()->close();
      } else {
        Key(Qt::Key_Escape);
      }
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(year, 20);
    EXPECT_FALSE(log_.contains("valid105"));
    EXPECT_FALSE(log_.contains("salir"));
  }
}

TEST_F(FormaTest, EnablingConditionsFollowValidations) {
  when500_ = [this] { return month != 0; };
  Run(*d_, [this] {
    QWidget* acepta = d_->WidgetOf(500);
    EXPECT_FALSE(acepta->isEnabled());
    Type("5");
    EXPECT_FALSE(acepta->isEnabled());  // not yet validated
    Key(Qt::Key_Tab);
    EXPECT_TRUE(acepta->isEnabled());
    // The condition turns false without a validation: the press does nothing.
    month = 0;
    Click(500);
    EXPECT_FALSE(log_.contains("acepta"));
    EXPECT_FALSE(acepta->isEnabled());
  });
}

TEST(DialogTest, CheckBoxesBitmapsAndBoundWidgets) {
  struct Runner : DialogTestBase {
    void TestBody() override {}
  } t;
  TDialog d(QStringLiteral("Carga"), QStringLiteral("CARGA"), QStringLiteral("Write"));
  d.lHelpIcon = false;
  double loc = 0, bono = 0;
  std::string diag = "    ";
  bool keep = false;
  int valids = 0, clicks = 0;
  bool refuse = false, list_enabled = true;
  TGet* g104 = TGet::Define(d, 104, Bind(loc), {.picture = "@Z 99", .valid = [&](TGet&) {
                                                  ++valids;
                                                  return !refuse;
                                                }});
  TGet::Define(d, 105, Bind(bono), {.picture = "@Z 99999999"});
  TGet* g112 = TGet::Define(d, 112, Bind(diag), {.picture = "!XXXX"});
  TCheckBox::Define(d, 301, Bind(keep));
  bool keep11 = false;
  TCheckBox* box11 = TCheckBox::Define(d, 311, Bind(keep11));
  bool keep12 = false;
  TCheckBox* box12 = TCheckBox::Define(d, 312, Bind(keep12));
  TButton::Define(d, 540, [&] { d.End(); });
  TCursor dedo("Dedo");
  TBitmap* pic = TBitmap::Define(
      d, 111, "BUSCAR",
      [&](int, int, Qt::KeyboardModifiers) {
        ++clicks;
        diag = "A01 ";
        g112->Refresh();
      },
      true, &dedo);
  auto owned = std::make_unique<QListWidget>();
  QListWidget* list = owned.get();
  list->addItems({"uno", "dos"});
  Control* bound = d.BindWidget(600, std::move(owned), [&] { return list_enabled; });
  t.Run(d, [&] {
    EXPECT_FALSE(d.window()->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.window()->windowTitle(), QStringLiteral("Carga"));
    EXPECT_EQ(list->geometry(), d.units().ToPixels(QRect(10, 213, 374, 94)));
    EXPECT_EQ(list->font(), d.font());
    EXPECT_EQ(pic->widget()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(pic->widget()->focusPolicy(), Qt::NoFocus);
    // A check box's text is never cut: " (12)" is wider than its rectangle.
    EXPECT_GE(box12->widget()->width(), box12->widget()->sizeHint().width());
    EXPECT_EQ(box12->widget()->x(), d.units().ToPixels(QRect(345, 57, 26, 12)).x());
    // Nor does it run up to the next box: " (11)" ends a digit's width
    // before the square of box 12.
    auto* k11 = static_cast<QCheckBox*>(box11->widget());
    QStyleOptionButton opt;
    opt.initFrom(k11);
    const int end = k11->x() +
                    k11->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, k11).left() +
                    k11->fontMetrics().horizontalAdvance(k11->text());
    EXPECT_LE(end + k11->fontMetrics().horizontalAdvance('0'), box12->widget()->x());

    // A bitmap click acts at once and leaves the field being typed in alone.
    t.Type("7");
    QTest::mouseClick(pic->widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(valids, 0);
    EXPECT_EQ(g112->text(), QStringLiteral("A01 "));
    EXPECT_EQ(t.FocusId(), 104);
    g112->SetFocus();  // screen code moving the focus validates the field left
    EXPECT_EQ(valids, 1);
    EXPECT_EQ(loc, 7);

    // The bound list sits between 540 and the check boxes in the order.
    d.Find(104)->SetFocus();
    refuse = true;
    t.Click(600);
    EXPECT_EQ(t.FocusId(), 104);  // refused: the list does not get it
    EXPECT_EQ(valids, 2);
    refuse = false;
    t.Click(600);
    EXPECT_EQ(t.FocusId(), 600);
    EXPECT_EQ(valids, 3);
    t.Key(Qt::Key_Down);  // the list's own key
    EXPECT_EQ(list->currentRow(), 1);
    t.Key(Qt::Key_Tab);
    EXPECT_EQ(t.FocusId(), 301);
    t.Key(Qt::Key_Space);
    EXPECT_TRUE(keep);
    t.Key(Qt::Key_Return);
    EXPECT_EQ(t.FocusId(), 302);
    t.Key(Qt::Key_Tab, Qt::ShiftModifier);
    t.Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(t.FocusId(), 600);
    // Disabled by its condition after the next validation: skipped.
    list_enabled = false;
    g104->SetFocus();
    t.Key(Qt::Key_Tab);
    EXPECT_FALSE(bound->widget()->isEnabled());
    d.Find(540)->SetFocus();
    t.Key(Qt::Key_Tab);
    EXPECT_EQ(t.FocusId(), 301);
  });
}

// The list's two print buttons share the letter I: Alt+I goes from one
// to the other without pressing either; a letter of its own presses.
TEST(DialogTest, ASharedButtonLetterOnlyMovesTheFocus) {
  struct Runner : DialogTestBase {
    void TestBody() override {}
  } t;
  TDialog d(std::nullopt, "Lista");
  QStringList pressed;
  for (int id : {500, 530, 560}) {
    TButton::Define(d, id, [&pressed, id] { pressed << QString::number(id); });
  }
  t.Run(d, [&] {
    t.Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(t.FocusId(), 530);
    t.Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(t.FocusId(), 560);
    EXPECT_TRUE(pressed.isEmpty());
    t.Key(Qt::Key_Return);
    t.Key(Qt::Key_N, Qt::AltModifier);
  });
  EXPECT_EQ(pressed, (QStringList{"560", "500"}));
}

TEST(DialogTest, NoSecondValidationWhileOneRuns) {
  struct Runner : DialogTestBase {
    void TestBody() override {}
  } t;
  TDialog d(std::nullopt, "Forma");
  double month = 0, year = 0;
  int v104 = 0, v105 = 0;
  TGet* year_get = nullptr;
  TGet* month_get = TGet::Define(d, 104, Bind(month), {.valid = [&](TGet&) {
                                   ++v104;
                                   year_get->SetFocus();
                                   EXPECT_TRUE(d.validating());
                                   return true;
                                 }});
  year_get = TGet::Define(d, 105, Bind(year), {.valid = [&](TGet&) {
                            ++v105;
                            return true;
                          }});
  t.Run(d, [&] {
    // Clicking the second button sends the focus to the year instead.
    t.Click(540);
    EXPECT_EQ(t.FocusId(), 105);
    EXPECT_EQ(v104, 1);
    EXPECT_EQ(v105, 0);
    (void)month_get;
  });
}

// A group's caption sits on the frame's top line, which goes on to its right.
TEST(DialogTest, GroupCaptionsSitOnTheFrameLine) {
  DialogSeam seam;
  TDialog d(std::nullopt, QStringLiteral("forma"));
  seam.ActOnNext([&](QDialog* w) {
    auto* g = w->findChild<QGroupBox*>();
    EXPECT_NE(g, nullptr);
    if (g != nullptr) {
      const QImage img = g->grab().toImage();
      const QFontMetrics fm = g->fontMetrics();
      const int line = fm.height() / 2;
      const QRgb mid = g->palette().color(QPalette::Mid).rgb();
      const int x0 = fm.averageCharWidth();
      const int x1 = x0 + fm.horizontalAdvance(g->title());
      EXPECT_EQ(img.pixel(0, line), mid);
      EXPECT_NE(img.pixel(0, line - 2), mid);
      EXPECT_EQ(img.pixel(x1 + 4, line), mid);
      int above = 0, below = 0;  // the caption's dark pixels on either side
      for (int y = 0; y < fm.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
          if (img.pixelColor(x, y).lightness() < 100) ++(y < line ? above : below);
        }
      }
      EXPECT_GT(above, 0);
      EXPECT_GT(below, 0);
    }
    d.End();
  });
  d.Activate();
}

// Under an application style sheet (the balloon tool tips) the controls
// keep the template's font, and every caption and fixed text fits.
TEST(DialogTest, TemplateTextsKeepTheirFontAndFitUnderAStyleSheet) {
  SETBALLOON(true);
  struct Restore {
    ~Restore() { SETBALLOON(false); }
  } restore;
  for (const QString& name : TemplateNames()) testing::ExpectTemplateTextsFit(name);
}

// A push button or check box with the focus looks different from one
// without, on the dialogs from templates and on any dialog run through
// ExecModal, also under the program's style sheet.
TEST(DialogTest, FocusedButtonsAndCheckBoxesShowTheirFocus) {
  // `w` grabbed without the focus, with it, and without it again.
  const auto compare = [](QWidget* w, QWidget* elsewhere) {
    elsewhere->setFocus();
    const QImage off = w->grab().toImage();
    w->setFocus();
    ASSERT_TRUE(w->hasFocus());
    const QImage on = w->grab().toImage();
    elsewhere->setFocus();
    EXPECT_NE(on, off);
    EXPECT_EQ(w->grab().toImage(), off);
  };
  const auto active = [](QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  };
  for (bool balloon : {false, true}) {
    SCOPED_TRACE(balloon);
    SETBALLOON(balloon);
    DialogSeam seam;
    {
      TDialog d(std::nullopt, QStringLiteral("carga"));
      bool caja = false;
      TCheckBox::Define(d, 301, Bind(caja));
      TButton::Define(d, 540, [&d] { d.End(); });
      seam.ActOnNext([&](QDialog* w) {
        active(w);
        for (int id : {301, 540, 500}) {  // 500: a button no element names
          SCOPED_TRACE(id);
          compare(d.WidgetOf(id), d.WidgetOf(104));
        }
        d.End();
      });
      d.Activate();
    }
    QDialog plain;
    auto* uno = new QPushButton(QStringLiteral("&Uno"), &plain);
    auto* dos = new QPushButton(QStringLiteral("&Dos"), &plain);
    auto* check = new QCheckBox(QStringLiteral("Tres"), &plain);
    uno->setAutoDefault(false);
    dos->setAutoDefault(false);
    dos->move(0, 40);
    check->move(0, 80);
    plain.resize(200, 120);
    seam.ActOnNext([&](QDialog* w) {
      active(w);
      compare(uno, dos);
      compare(check, dos);
      w->accept();
    });
    ExecModal(&plain);
  }
  SETBALLOON(false);
}

}  // namespace
}  // namespace ui
