/*
 * Tests the message box and progress meter helpers through DialogSeam, which records each shown
 * box's kind, caption and text and answers it with a queued key press, button click or action.
 * Answers are queued before the call that shows the box, because the box is modal and the call
 * returns only once it is answered. A box with no queued answer makes the call return false and
 * counts as unanswered. MSGMETER runs a caller's action inside a progress dialog and returns
 * whether it was cancelled.
 */
#include "ui/message/msg_box.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/dialog/dialog_seam.h"
#include "ui/message/meter.h"

namespace ui {
namespace {

// One row per box kind: the expected caption, icon, button set and default, and what pressing
// Enter returns. The show field wraps the void helpers so every case yields a bool.
struct BoxCase {
  const char* name;
  std::function<bool()> show;  // returns the box's result (false when none)
  BoxKind kind;
  const char* caption;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button;
  bool enter_result;
};

TEST(MsgBoxTest, EachKindWithItsIconButtonsDefaultCaptionAndEnterAnswer) {
  const BoxCase cases[] = {
      {"stop",
       [] {
         MSGSTOP(QStringLiteral("t"));
         return false;
       },
       BoxKind::kStop, "Stop", QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, false},
      {"alert",
       [] {
         MSGALERT(QStringLiteral("t"));
         return false;
       },
       BoxKind::kAlert, "Alert", QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, false},
      {"info",
       [] {
         MSGINFO(QStringLiteral("t"));
         return false;
       },
       BoxKind::kInfo, "Information", QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
       false},
      {"yesno", [] { return MSGYESNO(QStringLiteral("t")); }, BoxKind::kYesNo, "Select an option",
       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
      {"noyes", [] { return MSGNOYES(QStringLiteral("t")); }, BoxKind::kNoYes, "Select an option",
       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogSeam seam;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList texts;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    // The action runs on the shown box before it is answered, so it reads the icon, buttons and
    // default there and then answers with Enter itself.
    seam.ActOnNext([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      buttons = box->standardButtons();
      for (QAbstractButton* b : box->buttons()) texts << b->text();
      // defaultButton gives the push button, and standardButton maps it back to the enum compared
      // with default_button, for example No for MSGNOYES.
      def = box->standardButton(box->defaultButton());
      QTest::keyClick(box, Qt::Key_Return);
    });
    bool result = c.show();
    // Enter activates the default button, so yesno yields true and noyes false; the OK-only kinds
    // give false through their wrapper.
    EXPECT_EQ(result, c.enter_result);
    ASSERT_EQ(seam.shown().size(), 1u);
    EXPECT_EQ(seam.shown()[0].kind, c.kind);
    EXPECT_EQ(seam.shown()[0].caption, QString::fromLatin1(c.caption));
    EXPECT_EQ(seam.shown()[0].text, QStringLiteral("t"));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    // Spanish captions without any translation installed (the tests install
    // none).
    texts.sort();
    // After sorting, "&No" comes before "&Sí", so the order of the buttons in the box does not
    // matter.
    EXPECT_EQ(texts, c.buttons == QMessageBox::Ok ? QStringList({"Aceptar"})
                                                  : QStringList({"&No", "&Sí"}));
    EXPECT_EQ(def, c.default_button);
    EXPECT_EQ(seam.unanswered(), 0);
  }
}

// The buttons carry Spanish texts, so a click queued for "&Yes" matches none; the box ends
// unanswered and MSGNOYES returns false.
TEST(MsgBoxTest, AClickOnAButtonTheBoxDoesNotHaveClosesItAsUnanswered) {
  DialogSeam seam;
  seam.ClickOnNext(QStringLiteral("&Yes"));
  EXPECT_FALSE(MSGNOYES(QStringLiteral("x"), QStringLiteral("Seleccione")));
  EXPECT_EQ(seam.unanswered(), 1);
}

TEST(MsgBoxTest, GivenCaptionAndClickedAnswers) {
  DialogSeam seam;
  seam.ClickOnNext(QStringLiteral("&No"));
  // The text is shown as given, CR LF included, and an explicit caption replaces the default one,
  // spelled exactly as passed.
  EXPECT_FALSE(MSGYESNO(QStringLiteral("a\r\nb"), QStringLiteral("Atención !!")));
  seam.ClickOnNext(QStringLiteral("&Sí"));
  EXPECT_TRUE(MSGNOYES(QStringLiteral("x"), QStringLiteral("Seleccione")));
  seam.PressOnNext(Qt::Key_Return);
  MSGALERT(QStringLiteral("y"), QStringLiteral("Atencion !!"));
  ASSERT_EQ(seam.shown().size(), 3u);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam.shown()[0].text, QStringLiteral("a\r\nb"));
  EXPECT_EQ(seam.shown()[1].caption, QStringLiteral("Seleccione"));
  EXPECT_EQ(seam.shown()[2].caption, QStringLiteral("Atencion !!"));
}

// Nothing is queued, so the seam itself must end the modal box; the call returns false instead of
// blocking the test.
TEST(MsgBoxTest, UnansweredBoxDoesNotHang) {
  DialogSeam seam;
  EXPECT_FALSE(MSGYESNO(QStringLiteral("q")));
  EXPECT_EQ(seam.unanswered(), 1);
}

TEST(MsgBoxTest, WqoutListsValuesAfterAnEmptyLine) {
  DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  // Each value goes on its own line after a leading CR LF, in an Alert box: one value gives
  // "\r\nKKJ", two give "\r\n1\r\ndos".
  WQOUT({QStringLiteral("KKJ")});
  seam.PressOnNext(Qt::Key_Return);
  WQOUT({QStringLiteral("1"), QStringLiteral("dos")});
  ASSERT_EQ(seam.shown().size(), 2u);
  EXPECT_EQ(seam.shown()[0].kind, BoxKind::kAlert);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Alert"));
  EXPECT_EQ(seam.shown()[0].text, QStringLiteral("\r\nKKJ"));
  EXPECT_EQ(seam.shown()[1].text, QStringLiteral("\r\n1\r\ndos"));
}

TEST(MsgBoxTest, AboutCarriesApplicationInTitle) {
  DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  // The application name becomes the caption of the About box.
  MSGABOUT(QStringLiteral("Prestadores"));
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, BoxKind::kAbout);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Prestadores"));
  EXPECT_TRUE(seam.shown()[0].text.endsWith(QStringLiteral("About")));
}

TEST(MeterTest, DefaultsAndUncancelledRun) {
  DialogSeam seam;
  int last = -1, maximum = 0;
  // The action gets the meter, a label, the dialog, the cancel flag and a button; the bar's
  // maximum follows nTotal and its value the last Set, both 50 here.
  bool result = MSGMETER([&](Meter* m, QLabel*, QDialog* d, bool* cancel, QPushButton*) {
    m->nTotal = 50;
    for (int i = 1; i <= 50 && !*cancel; ++i) {
      m->Set(i);
      SYSREFRESH();
    }
    auto* bar = d->findChild<QProgressBar*>();
    last = bar->value();
    maximum = bar->maximum();
  });
  // False means the run ended without a cancel; with no caption or text given, the defaults
  // "Please, wait" and "Processing..." appear.
  EXPECT_FALSE(result);
  EXPECT_EQ(last, 50);
  EXPECT_EQ(maximum, 50);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Please, wait"));
  EXPECT_EQ(seam.shown()[0].text, QStringLiteral("Processing..."));
}

TEST(MeterTest, EscapeAndCloseIgnoredWhileRunningCancelStopsIt) {
  DialogSeam seam;
  seam.ActOnNext([](QDialog* d) {
    // Once the action runs: Escape and the close box first, then "&Cancel".
    QTimer::singleShot(20, d, [d] {
      QTest::keyClick(d, Qt::Key_Escape);
      d->close();
      // Neither Escape nor the close box may hide the meter while its action runs.
      EXPECT_TRUE(d->isVisible());
      QTest::mouseClick(FindButton(d, QStringLiteral("&Cancel")), Qt::LeftButton);
    });
  });
  int steps = 0;
  bool saw_cancel = false;
  bool result = MSGMETER(
      [&](Meter* m, QLabel*, QDialog*, bool* cancel, QPushButton*) {
        m->nTotal = 1000000;
        // The 100000 cap ends the loop even if the cancel never arrives, so the test cannot spin
        // forever.
        while (!*cancel && steps < 100000) {
          m->Set(++steps);
          SYSREFRESH();
        }
        saw_cancel = *cancel;
      },
      QStringLiteral("Reindexando"), QStringLiteral("Espere"));
  // True means the run was cancelled; the third argument became the caption.
  EXPECT_TRUE(result);
  EXPECT_TRUE(saw_cancel);
  EXPECT_GT(steps, 0);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Espere"));
}

}  // namespace
}  // namespace ui
