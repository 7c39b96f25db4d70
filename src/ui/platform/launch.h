// Starting other programs of the system as separate processes: the
// calculator, the document opener and the text editor.
#ifndef PRESTADORES_UI_PLATFORM_LAUNCH_H_
#define PRESTADORES_UI_PLATFORM_LAUNCH_H_

#include <QString>
#include <QStringList>

namespace ui {

// Starts the first of `candidates` found on the PATH with `args`, detached.
// Returns false when none is found or none starts.
bool StartFirst(const QStringList& candidates, const QStringList& args = {});

// The calculator; tells the user when there is none.
void StartCalculator();
// Opens `file` with the desktop's document opener.  False when the file is
// not there or no program on this desktop opens its kind of file.
bool OpenDocument(const QString& file);
// Opens `file` in a text editor; tells the user when there is none.
void EditText(const QString& file);

}  // namespace ui

#endif  // PRESTADORES_UI_PLATFORM_LAUNCH_H_
