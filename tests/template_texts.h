// Opens the dialog of a template and checks that every caption and fixed
// text keeps the dialog's font and fits its control.
#ifndef PRESTADORES_TESTS_TEMPLATE_TEXTS_H_
#define PRESTADORES_TESTS_TEMPLATE_TEXTS_H_

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>

#include "ui/dialog/dialog.h"
#include "ui/dialog/dialog_seam.h"

namespace ui::testing {

// `prepare` defines what the template needs before it opens.
inline void ExpectTemplateTextsFit(const QString& name,
                                   const std::function<void(TDialog&)>& prepare = {}) {
  SCOPED_TRACE(name.toStdString());
  DialogSeam seam;
  TDialog d(std::nullopt, name);
  if (prepare) prepare(d);
  seam.ActOnNext([&](QDialog* w) {
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QString text;
      int room = c->width();
      if (auto* b = qobject_cast<QPushButton*>(c)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
        text = b->text().remove('&');
      } else if (auto* l = qobject_cast<QLabel*>(c)) {
        text = l->text();
      } else {
        continue;
      }
      EXPECT_EQ(c->font().family(), d.font().family()) << text.toStdString();
      EXPECT_LE(c->fontMetrics().horizontalAdvance(text), room) << text.toStdString();
    }
    d.End();
  });
  d.Activate();
}

}  // namespace ui::testing

#endif  // PRESTADORES_TESTS_TEMPLATE_TEXTS_H_
