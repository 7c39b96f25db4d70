#include "ui/dialog/file_chooser.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QString>

namespace ui {

void PrepareFileChooser(QFileDialog& dialog, const QString& accept) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Buscar en:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("&Nombre:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("&Tipo:"));
  dialog.setLabelText(QFileDialog::Accept, accept);
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("&Cancelar"));
  // The type's label has no field of its own in Qt's layout: without one
  // its "&" would show as text.
  if (auto* tipo = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) {
    tipo->setBuddy(dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")));
  }
}

}  // namespace ui
