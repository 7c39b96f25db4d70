/*
 * Checks the printer-setup call through a DialogSeam that acts on each dialog as it opens.
 * Rejecting must return 0 and leave CurrentPrinter unchanged, with a PDF entry among the combo-box
 * items. Accepting must return nonzero and replace the printer.
 */
#include "ui/report/printer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPrinter>

#include "ui/dialog/dialog_seam.h"

namespace ui {
namespace {

TEST(PrinterTest, CancelKeepsTheChoiceOkReplacesItAndPdfIsAlwaysOffered) {
  QPrinter* before = CurrentPrinter();
  ASSERT_NE(before, nullptr);
  DialogSeam seam;
  QStringList offered;
  seam.ActOnNext([&](QDialog* d) {
    for (QComboBox* c : d->findChildren<QComboBox*>()) {
      for (int i = 0; i < c->count(); ++i) offered << c->itemText(i);
    }
    d->reject();
  });
  EXPECT_EQ(PRINTERSETUP(), 0);
  EXPECT_EQ(CurrentPrinter(), before);
  EXPECT_TRUE(offered.join('|').contains("PDF")) << offered.join('|').toStdString();

  seam.ActOnNext([](QDialog* d) { d->accept(); });
  EXPECT_NE(PRINTERSETUP(), 0);
  EXPECT_NE(CurrentPrinter(), before);
  EXPECT_EQ(seam.shown().size(), 2u);
}

}  // namespace
}  // namespace ui
