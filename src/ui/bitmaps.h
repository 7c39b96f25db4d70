// Bitmaps, icons and the hand cursor by resource name, drawn in code so that
// they need no files.  Names are matched without regard to case.  The
// toolkit draws the common pictures of bars, menus and dialogs; an
// application adds its own (its logo, its marks) with AddBitmapSource.
#ifndef PRESTADORES_UI_BITMAPS_H_
#define PRESTADORES_UI_BITMAPS_H_

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>

namespace ui {

// Draws the bitmap called `upper_name` (upper case); a null image when the
// source has none of that name.
using BitmapSource = std::function<QImage(const QString& upper_name)>;

// Adds `source` to the bitmap resources.  Sources are asked in the order
// added, before the toolkit's own pictures.  Call before the first bitmap is
// drawn.
void AddBitmapSource(BitmapSource source);

// The bitmap resource `name`: the first added source that draws it, else the
// toolkit's own (QUIT, PEOPLE, PRINT, CALCULADORA, GENTE, EDIT,
// DBFSMAL, HELP, SALIDA, VEO, MANUAL, ...); a null image when there is none
// of that name.
QImage ResourceBitmap(const QString& name);

// The bitmap in file `name` of the working folder when it exists and can be
// read, otherwise the resource of that name (null when neither).
QPixmap LoadBitmap(const QString& name);

// The icon in file `name` when it exists, otherwise the bitmap resource of
// that name.
QIcon LoadIcon(const QString& name);

// The hand cursor DEDO.
QCursor HandCursor();

}  // namespace ui

#endif  // PRESTADORES_UI_BITMAPS_H_
