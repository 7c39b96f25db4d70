// The program's own bitmaps, icons and cursor, drawn here so that they need no
// files.  Names are matched without regard to case.
#ifndef PRESTADORES_UI_BITMAPS_H_
#define PRESTADORES_UI_BITMAPS_H_

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace ui {

// The bitmap resource `name` (QUIT, PEOPLE, FACTURACION, PRINT, CALCULADORA,
// GENTE, EDIT, DBFSMAL, HELP, SALIDA, VEO, MANUAL, VARENTA, LOGO.BMP,
// FONDO.BMP, ...); a null image when there is none of that name.
QImage ResourceBitmap(const QString& name);

// The bitmap in file `name` of the working folder when it exists and can be
// read, otherwise the resource of that name (null when neither).
QPixmap LoadBitmap(const QString& name);

// The icon in file `name` when it exists, otherwise the resource "LOGO.ICO".
QIcon LoadIcon(const QString& name);

// The hand cursor DEDO.
QCursor HandCursor();

}  // namespace ui

#endif  // PRESTADORES_UI_BITMAPS_H_
