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
//
// A non-empty `destination` names a place inside the document (a PDF's
// named destination, such as a chapter).  Where the desktop's opener for the
// file is a viewer known to go to one (the document viewers that take
// --named-dest, the one that takes FILE#NAME, the browsers' PDF viewers
// that take #nameddest=NAME) it is started at that place; any other opener
// shows the document from its start.
bool OpenDocument(const QString& file, const QString& destination = {});
// Opens `file` in a text editor; tells the user when there is none.
void EditText(const QString& file);

}  // namespace ui

#endif  // PRESTADORES_UI_PLATFORM_LAUNCH_H_
