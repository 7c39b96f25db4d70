// The toolkit's file chooser, in Spanish whatever translations Qt found.
//
// PrepareFileChooser turns a QFileDialog into the toolkit's own chooser
// (never the desktop's native one, which ExecModal's test seam cannot
// answer), names its labels and its cancel button in Spanish, and names its
// accept button `accept` ("&Abrir", "&Guardar", "&Elegir").  The labels mark
// their keys with "&": each label is tied to the field it names, so that the
// "&" underlines a key instead of showing as text.  Call it before the
// chooser's mode, filters and folder are set; it changes none of them.
#ifndef PRESTADORES_UI_DIALOG_FILE_CHOOSER_H_
#define PRESTADORES_UI_DIALOG_FILE_CHOOSER_H_

class QFileDialog;
class QString;

namespace ui {

void PrepareFileChooser(QFileDialog& dialog, const QString& accept);

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_FILE_CHOOSER_H_
