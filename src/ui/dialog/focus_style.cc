/*
 * Draws a dotted focus rectangle on focused push buttons, check boxes and radio buttons through
 * one shared proxy style. ShowFocus walks a widget tree and gives that style to each such button
 * not yet marked; UseFocusStyle sets a style and marks the button with a dynamic property, so a
 * button given a style of its own is skipped by later ShowFocus calls. drawControl lets the base
 * style paint the button without its focus state, then adds the dotted rectangle itself.
 */
#include "ui/dialog/focus_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

namespace ui {

namespace {

// Name of the dynamic property that tells ShowFocus a button's style has already been chosen.
constexpr char kMarked[] = "ui_focus_style";

// One FocusStyle for the whole program, created on first use and parented to the application
// object, which deletes it.
QStyle* Shared() {
  static FocusStyle* style = [] {
    auto* s = new FocusStyle;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

// Rectangles under 2 pixels either way are skipped; with a 1-pixel pen, shrinking by one on the
// right and bottom makes the outline cover exactly the pixels of r.
void DrawDotted(QPainter* p, const QRect& r, const QColor& colour) {
  if (r.width() < 2 || r.height() < 2) return;
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setBrush(Qt::NoBrush);
  p->setPen(QPen(colour, 1, Qt::DotLine));
  p->drawRect(r.adjusted(0, 0, -1, -1));
  p->restore();
}

}  // namespace

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  const bool ours = element == CE_PushButton || element == CE_CheckBox || element == CE_RadioButton;
  if (!ours || !button || !(option->state & State_HasFocus)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The copy loses both focus flags, so the base style draws no focus mark of its own.
  QStyleOptionButton bare(*button);
  bare.state &= ~(State_HasFocus | State_KeyboardFocusChange);
  QProxyStyle::drawControl(element, &bare, painter, widget);
  switch (element) {
    case CE_PushButton:
      // Inside the frame, clear of a bitmap drawn 4 pixels in.
      DrawDotted(painter, button->rect.adjusted(3, 3, -3, -3),
                 button->palette.color(QPalette::ButtonText));
      break;
    case CE_CheckBox:
      DrawDotted(painter, subElementRect(SE_CheckBoxFocusRect, button, widget),
                 button->palette.color(QPalette::WindowText));
      break;
    // Only radio buttons reach here, since ours admits just the three elements.
    default:
      DrawDotted(painter, subElementRect(SE_RadioButtonFocusRect, button, widget),
                 button->palette.color(QPalette::WindowText));
      break;
  }
}

void UseFocusStyle(QWidget* button, QStyle* style) {
  button->setStyle(style ? style : Shared());
  button->setProperty(kMarked, true);
}

void ShowFocus(QWidget* root) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    const bool kind = qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b) ||
                      qobject_cast<QRadioButton*>(b);
    if (kind && !b->property(kMarked).toBool()) UseFocusStyle(b);
  }
}

}  // namespace ui
