// Where the keyboard focus is on push buttons and check boxes.
//
// The dialogs move the focus themselves, and the platform styles mark a
// focused button only after the user pressed Tab, so a focused button looked
// like any other.  FocusStyle draws a dotted rectangle inside a focused push
// button and around the text of a focused check box (or radio button),
// whatever moved the focus there, and leaves the style's own focus marks out
// so that there is only one.  ExecModal gives it to every push button and
// check box of a dialog before the dialog runs.
#ifndef PRESTADORES_UI_DIALOG_FOCUS_STYLE_H_
#define PRESTADORES_UI_DIALOG_FOCUS_STYLE_H_

#include <QProxyStyle>

class QWidget;

namespace ui {

// Over the application's style; a control that needs more of its own
// derives from it.
class FocusStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

// Gives `button` the style `style` (the shared FocusStyle when none) and
// marks it, so that ShowFocus leaves it as it is.
void UseFocusStyle(QWidget* button, QStyle* style = nullptr);

// Gives every push button, check box and radio button under `root` not yet
// marked by UseFocusStyle the shared FocusStyle.
void ShowFocus(QWidget* root);

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_FOCUS_STYLE_H_
