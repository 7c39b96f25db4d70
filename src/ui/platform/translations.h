// Qt's own Spanish texts for what it draws itself: the standard buttons of
// its dialogs and the print, page set-up and file dialogs.
//
// The translation is Qt's "qtbase" catalogue for Spanish, read from Qt's
// translation folder (on Debian it comes with the package
// qt6-translations-l10n).  Message boxes of this toolkit name their buttons
// themselves (msg_box.h), so they speak Spanish with or without it.
#ifndef PRESTADORES_UI_PLATFORM_TRANSLATIONS_H_
#define PRESTADORES_UI_PLATFORM_TRANSLATIONS_H_

class QTranslator;

namespace ui {

// Installs the Spanish catalogue into the running application and returns it
// (owned by the application); nullptr, with nothing installed, when the
// catalogue cannot be found or read.
QTranslator* InstallQtSpanish();

}  // namespace ui

#endif  // PRESTADORES_UI_PLATFORM_TRANSLATIONS_H_
