/*
 * Drives a TPreview of the sample report, as a clerk would, through keys, the wheel, the mouse,
 * its toolbar actions and its dialogs. Each test calls Open first. Open builds the report,
 * activates the preview and gives it a fixed size, and the helpers act on that window. Dialogs are
 * answered through a DialogSeam that runs a callback on the next dialog shown. Closing is checked
 * through the QPointer, which becomes null once the window is deleted.
 */
#include "ui/preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include "report_test_device.h"
#include "ui/beep.h"
#include "ui/dialog_seam.h"
#include "ui/tprinter.h"

namespace ui {
namespace {

class PreviewTest : public testing::PageFolderTest {
 protected:
  // A test that closed the preview leaves the QPointer null, and deleting null does nothing. The
  // preview goes before the fixture's own TearDown.
  void TearDown() override {
    delete preview_.data();
    PageFolderTest::TearDown();
  }
  // A preview of the sample report with `rows` rows (150 make 3 pages).
  TPreview* Open(int rows) {
    rows_.Fill(rows);
    report_ = testing::SampleReport(printer_.get(), &rows_);
    preview_ = report_->Activate({}, rows_.More());
    // A fixed size keeps page rectangles and scroll ranges the same on every run. processEvents
    // lets the layout settle before any test measures them.
    preview_->resize(1000, 800);
    QApplication::processEvents();
    return preview_;
  }
  // The page indicator is found by its object name "page".
  QString Indicator() const { return preview_->findChild<QLabel*>(QStringLiteral("page"))->text(); }
  void Key(int key) { QTest::keyClick(preview_->area(), static_cast<Qt::Key>(key)); }
  void Wheel(int delta) {
    QWidget* target = preview_->area()->viewport();
    QPointF at(target->width() / 2.0, target->height() / 2.0);
    // The angle delta is vertical, and 120 is one notch. As the next test shows, -120 turns
    // forward a page and 120 turns back.
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  }

  testing::Rows rows_;
  std::unique_ptr<TReport> report_;
  QPointer<TPreview> preview_;
};

TEST_F(PreviewTest, OpensMaximizedWithItsButtonsIndicatorAndFactor) {
  Open(150);
  EXPECT_EQ(preview_->windowTitle(), QStringLiteral("Prueba"));
  EXPECT_TRUE(preview_->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(preview_->isModal());
  QStringList order;
  for (QAction* a : preview_->findChild<QToolBar*>()->actions()) {
    // Only named actions count, so separators and other unnamed entries are skipped.
    if (!a->objectName().isEmpty()) order << a->objectName();
  }
  EXPECT_EQ(order, QStringList({"first", "prev", "next", "last", "zoom", "two", "print", "exit"}));
  EXPECT_EQ(Indicator(), QStringLiteral("Página: 1 / 3"));
  auto* factor = preview_->findChild<QComboBox*>(QStringLiteral("factor"));
  ASSERT_EQ(factor->count(), 9);
  EXPECT_EQ(factor->itemText(0), QStringLiteral("1"));
  EXPECT_EQ(factor->itemText(8), QStringLiteral("9"));
  // Light grey around a white page.
  QImage shot = preview_->canvas()->grab().toImage();
  // (2,2) lies in the margin around the page, outside PageRect.
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(192, 192, 192));
  QRectF page = preview_->PageRect(0);
  EXPECT_EQ(shot.pixelColor(qRound(page.left()) + 3, qRound(page.top()) + 3), QColor(Qt::white));
  // Unzoomed, the page fills more than 80% of the viewport's height.
  EXPECT_GT(page.height(), preview_->area()->viewport()->height() * 0.8);
}

TEST_F(PreviewTest, KeysWheelAndButtonsTurnPagesAndBeepAtTheEnds) {
  Open(150);
  // Resetting the counter starts every beep count below from zero.
  ResetBeepCount();
  Key(Qt::Key_End);
  EXPECT_EQ(Indicator(), QStringLiteral("Página: 3 / 3"));
  // PageDown on the last page stays on page 3 and beeps once.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(preview_->nPage(), 3);
  EXPECT_EQ(BeepCount(), 1);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(preview_->nPage(), 2);
  Key(Qt::Key_Home);
  EXPECT_EQ(preview_->nPage(), 1);
  // "prev" on page 1 beeps again, so the count is 2.
  preview_->action("prev")->trigger();
  EXPECT_EQ(BeepCount(), 2);
  Wheel(-120);
  EXPECT_EQ(preview_->nPage(), 2);
  Wheel(120);
  EXPECT_EQ(preview_->nPage(), 1);
  preview_->action("last")->trigger();
  preview_->action("next")->trigger();
  EXPECT_EQ(BeepCount(), 3);
  preview_->action("first")->trigger();
  preview_->action("next")->trigger();
  EXPECT_EQ(Indicator(), QStringLiteral("Página: 2 / 3"));
}

TEST_F(PreviewTest, DoubleClickZoomsAtThePointAndKeysThenScroll) {
  Open(150);
  QRectF page = preview_->PageRect(0);
  // The double-click falls at 80% across and 90% down the page. After zooming, both scroll bars
  // should sit past half their range to keep that point in view.
  QPoint low_right = (page.topLeft() + QPointF(page.width() * 0.8, page.height() * 0.9)).toPoint();
  QTest::mouseDClick(preview_->canvas(), Qt::LeftButton, Qt::NoModifier, low_right);
  ASSERT_TRUE(preview_->zoomed());
  QScrollBar* h = preview_->area()->horizontalScrollBar();
  QScrollBar* v = preview_->area()->verticalScrollBar();
  EXPECT_GT(h->value(), h->maximum() / 2);  // the point clicked is in view
  EXPECT_GT(v->value(), v->maximum() / 2);
  int wide = preview_->canvas()->width();
  Key(Qt::Key_Home);
  EXPECT_EQ(h->value(), 0);
  EXPECT_EQ(v->value(), 0);
  Key(Qt::Key_Down);
  EXPECT_GT(v->value(), 0);
  Key(Qt::Key_End);
  EXPECT_EQ(h->value(), h->maximum());
  EXPECT_EQ(v->value(), v->maximum());
  Key(Qt::Key_PageDown);
  EXPECT_EQ(preview_->nPage(), 1);  // scrolls, does not turn
  // A larger factor shows the page larger.
  auto* factor = preview_->findChild<QComboBox*>(QStringLiteral("factor"));
  // The items run from 1 to 9, so index 3 is factor 4.
  factor->setCurrentIndex(3);
  EXPECT_EQ(preview_->factor(), 4);
  EXPECT_GT(preview_->canvas()->width(), wide);
  // A second double-click returns to the unzoomed view.
  QTest::mouseDClick(preview_->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  EXPECT_FALSE(preview_->zoomed());
}

TEST_F(PreviewTest, TwoPagesSideBySide) {
  Open(150);
  preview_->action("two")->trigger();
  ASSERT_TRUE(preview_->two_pages());
  QRectF left = preview_->PageRect(0), right = preview_->PageRect(1);
  EXPECT_GT(right.left(), left.right());
  EXPECT_EQ(left.top(), right.top());
  QImage shot = preview_->canvas()->grab().toImage();
  // 45% of the height above the centre is still inside the right page, so it must be white.
  EXPECT_EQ(shot.pixelColor(right.center().toPoint() + QPoint(0, -right.height() * 0.45)),
            QColor(Qt::white));
}

TEST_F(PreviewTest, ThePrintDialogEnablesTheRangeOnlyForTheRangeChoice) {
  Open(150);
  DialogSeam seam;
  bool before = true, after = false;
  seam.ActOnNext([&](QDialog* d) {
    auto* from = d->findChild<QSpinBox*>(QStringLiteral("from"));
    // The "from" spin box is read before and after the "range" choice. Cancel then closes the
    // dialog.
    before = from->isEnabled();
    QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("range")), Qt::LeftButton);
    after = from->isEnabled();
    QTest::mouseClick(FindButton(d, QStringLiteral("&Cancelar")), Qt::LeftButton);
  });
  preview_->action("print")->trigger();
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Imprimir"));
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  // After cancel, no output file is written.
  EXPECT_FALSE(QFile::exists(temp_.filePath(QStringLiteral("out.pdf"))));
}

TEST_F(PreviewTest, ExitClosesTheWindowAndRemovesThePages) {
  Open(10);
  // 10 rows fit one page, so there is one page file.
  QStringList files = preview_->device()->aMeta();
  ASSERT_EQ(files.size(), 1);
  preview_->action("exit")->trigger();
  // The window is deleted later; delivering DeferredDelete events makes the deletion happen before
  // the checks.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(preview_.isNull());
  EXPECT_FALSE(QFile::exists(files[0]));
}

TEST_F(PreviewTest, OpensInFrontWithTheKeyboard) {
  QWidget before;
  // Another window is active first, so the test shows the preview takes activation from it.
  before.show();
  before.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&before));
  Open(10);
  EXPECT_TRUE(QTest::qWaitForWindowActive(preview_));
}

// Opened from a modal dialog, the preview is the window in front that gets
// the keys as the window system delivers them (a window blocked by the
// dialog would not), and Escape gives the dialog back.
TEST_F(PreviewTest, AboveAModalDialogItTakesTheKeysAndEscapeReturnsToTheDialog) {
  QDialog screen;
  DialogSeam seam;
  bool ran = false;
  seam.ActOnNext([&](QDialog* d) {
    ran = true;
    Open(150);
    // Opened while a dialog is modal, the preview is modal itself and becomes the active modal
    // widget.
    EXPECT_TRUE(preview_->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), preview_.data());
    EXPECT_TRUE(QTest::qWaitForWindowActive(preview_));
    // Keys go to the window handle, not to a widget, so they arrive as the window system would
    // deliver them.
    QTest::keyClick(preview_->windowHandle(), Qt::Key_PageDown);
    EXPECT_EQ(Indicator(), QStringLiteral("Página: 2 / 3"));
    QTest::keyClick(preview_->windowHandle(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview_.isNull());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), d);
    // Accepting the dialog ends ExecModal with Accepted.
    d->accept();
  });
  EXPECT_EQ(ExecModal(&screen), QDialog::Accepted);
  EXPECT_TRUE(ran);
}

TEST_F(PreviewTest, CtrlPPrintsAndEscapeCloses) {
  Open(150);
  preview_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(preview_));
  DialogSeam seam;
  // Escape dismisses the print dialog that Ctrl+P opens.
  seam.PressOnNext(Qt::Key_Escape);
  QTest::keyClick(preview_->area(), Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Imprimir"));
  // The preview is activated and awaited again before Escape is sent to it.
  preview_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(preview_));
  QTest::keyClick(preview_->area(), Qt::Key_Escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(preview_.isNull());
}

}  // namespace
}  // namespace ui
