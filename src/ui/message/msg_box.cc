#include "ui/message/msg_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <utility>

#include "ui/dialog/dialog_seam.h"

namespace ui {

namespace {

// Boxes show "\r\n" as a single line break.
QString ForDisplay(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// Captions of the standard buttons, as a Spanish desktop names them.
const std::pair<QMessageBox::StandardButton, QString> kButtonTexts[] = {
    {QMessageBox::Ok, QStringLiteral("Aceptar")},
    {QMessageBox::Yes, QStringLiteral("&Sí")},
    {QMessageBox::No, QStringLiteral("&No")},
};

// Shows one box; returns the standard button chosen (NoButton when the box
// was closed otherwise).
QMessageBox::StandardButton Show(BoxKind kind, const QString& text, const QString& caption) {
  QMessageBox box(ModalOwner());
  box.setWindowTitle(caption);
  box.setText(ForDisplay(text));
  box.setTextFormat(Qt::PlainText);
  switch (kind) {
    case BoxKind::kStop:
      box.setIcon(QMessageBox::Critical);
      break;
    case BoxKind::kAlert:
      box.setIcon(QMessageBox::Warning);
      break;
    case BoxKind::kInfo:
    case BoxKind::kAbout:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::Question);
      break;
  }
  if (kind == BoxKind::kYesNo || kind == BoxKind::kNoYes) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(kind == BoxKind::kYesNo ? QMessageBox::Yes : QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
  // The buttons speak Spanish whether or not Qt's translation is installed.
  for (const auto& [button, caption] : kButtonTexts) {
    if (QAbstractButton* b = box.button(button)) b->setText(caption);
  }
  ExecModal(&box, kind, text);
  QAbstractButton* clicked = box.clickedButton();
  return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

}  // namespace

void MSGSTOP(const QString& text, std::optional<QString> caption) {
  Show(BoxKind::kStop, text, caption.value_or(QStringLiteral("Stop")));
}

void MSGALERT(const QString& text, std::optional<QString> caption) {
  Show(BoxKind::kAlert, text, caption.value_or(QStringLiteral("Alert")));
}

void MSGINFO(const QString& text, std::optional<QString> caption) {
  Show(BoxKind::kInfo, text, caption.value_or(QStringLiteral("Information")));
}

bool MSGYESNO(const QString& text, std::optional<QString> caption) {
  return Show(BoxKind::kYesNo, text, caption.value_or(QStringLiteral("Select an option"))) ==
         QMessageBox::Yes;
}

bool MSGNOYES(const QString& text, std::optional<QString> caption) {
  return Show(BoxKind::kNoYes, text, caption.value_or(QStringLiteral("Select an option"))) ==
         QMessageBox::Yes;
}

void MSGABOUT(const QString& application, std::optional<QString> further) {
  QString body = QSysInfo::prettyProductName() + QStringLiteral("\r\n") +
                 QStringLiteral("Kernel ") + QSysInfo::kernelVersion() + QStringLiteral(", Qt ") +
                 QString::fromLatin1(qVersion()) + QStringLiteral("\r\n\r\n") +
                 further.value_or(QStringLiteral("About"));
  Show(BoxKind::kAbout, body, application);
}

void WQOUT(const QStringList& values) {
  QString text;
  for (const QString& v : values) text += QStringLiteral("\r\n") + v;
  Show(BoxKind::kAlert, text, QStringLiteral("Alert"));
}

}  // namespace ui
