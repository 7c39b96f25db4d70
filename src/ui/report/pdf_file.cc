#include "ui/report/pdf_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "ui/dialog/dialog_seam.h"
#include "ui/dialog/file_chooser.h"
#include "ui/message/msg_box.h"

namespace ui {

QString PdfFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

std::optional<QString> AskPdfFile(QWidget* parent, const QString& offered) {
  QString proposed = QDir(PdfFolder()).filePath(offered + QStringLiteral(".pdf"));
  for (;;) {
    QFileDialog dialog(parent, QStringLiteral("Guardar Informe Como PDF"));
    PrepareFileChooser(dialog, QStringLiteral("&Guardar"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked below, through the seam
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Archivos PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (ExecModal(&dialog, BoxKind::kDialog, QFileInfo(proposed).fileName()) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    QString file = dialog.selectedFiles().first();
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    if (!QFileInfo::exists(file) ||
        MSGNOYES(QStringLiteral("El Archivo ") + QDir::toNativeSeparators(file) +
                     QStringLiteral(" Ya Existe.\r\n¿Desea Reemplazarlo?"),
                 ui::kAtencion)) {
      return file;
    }
    proposed = file;
  }
}

}  // namespace ui
