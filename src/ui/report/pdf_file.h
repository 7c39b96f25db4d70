// Where a report printed on "Archivo PDF" goes: the user names the file.
//
// The dialog "Guardar Informe Como PDF" starts in the user's documents
// folder (the home folder when there is none) with `offered` + ".pdf"
// proposed, lists PDF files only and adds ".pdf" to a name typed without it.
// A file that exists already is replaced only after the question
// "... Ya Existe. ¿Desea Reemplazarlo?" is answered Yes (No by default); on
// No the dialog opens again.  Runs through ExecModal, so tests answer it.
#ifndef PRESTADORES_UI_REPORT_PDF_FILE_H_
#define PRESTADORES_UI_REPORT_PDF_FILE_H_

#include <QString>
#include <optional>

class QWidget;

namespace ui {

// The file chosen, or nothing when the user cancelled.
std::optional<QString> AskPdfFile(QWidget* parent, const QString& offered);

// The folder the dialog starts in.
QString PdfFolder();

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PDF_FILE_H_
