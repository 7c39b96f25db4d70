// Message boxes: refusals, failures, results and yes/no questions.
//
// Each box is modal, owned by the active window, and its text may hold line
// breaks ("\r\n").  The caption is the second argument when one is given,
// otherwise the box's default caption: "Stop", "Alert", "Information",
// "Select an option".  Their buttons read "Aceptar", "Sí" and "No" whatever
// translation Qt has installed.
#ifndef PRESTADORES_UI_MESSAGE_MSG_BOX_H_
#define PRESTADORES_UI_MESSAGE_MSG_BOX_H_

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

// The caption of the boxes that call for the user's attention.
inline const QString kAtencion = QStringLiteral("Atención !!");

void MSGSTOP(const QString& text = {}, std::optional<QString> caption = std::nullopt);
void MSGALERT(const QString& text = {}, std::optional<QString> caption = std::nullopt);
void MSGINFO(const QString& text = {}, std::optional<QString> caption = std::nullopt);
// Yes is the default button; true when Yes was chosen.
bool MSGYESNO(const QString& text = {}, std::optional<QString> caption = std::nullopt);
// No is the default button; true when Yes was chosen.
bool MSGNOYES(const QString& text = {}, std::optional<QString> caption = std::nullopt);

// The about box: its title carries `application`, its body the system's own
// version lines followed by `further` ("About" when absent).
void MSGABOUT(const QString& application, std::optional<QString> further = std::nullopt);

// One exclamation box captioned "Alert" listing `values`, each on a line of
// its own after a line break, so the text starts with an empty line.
void WQOUT(const QStringList& values);

}  // namespace ui

#endif  // PRESTADORES_UI_MESSAGE_MSG_BOX_H_
