// The logo popup shown at start-up (MSGLOGO).
#ifndef PRESTADORES_UI_MESSAGE_LOGO_H_
#define PRESTADORES_UI_MESSAGE_LOGO_H_

#include <QString>

class QWidget;

namespace ui {

// Shows the bitmap `bitmap` (file, else resource) in a borderless window 2
// pixels larger each way, centred on the screen, closed by a click or after
// `seconds`.  Returns at once: the popup, or nullptr when no bitmap loads.
// `parent`, when given, is the window the popup belongs to (the desktop
// keeps it in front of that window).
QWidget* MSGLOGO(const QString& bitmap, int seconds, QWidget* parent = nullptr);

}  // namespace ui

#endif  // PRESTADORES_UI_MESSAGE_LOGO_H_
