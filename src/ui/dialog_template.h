// Dialog templates: the named resources from which every dialog is built.
//
// A template holds the caption, the client size in dialog units, the font
// (face and size in points) and the ordered list of its controls; the order
// is the keyboard focus order.  Templates are text files, one per template
// ("NAME.dlg"), in folders the application adds with AddTemplates: a folder
// on disk or one compiled into the program as a Qt resource.
#ifndef PRESTADORES_UI_DIALOG_TEMPLATE_H_
#define PRESTADORES_UI_DIALOG_TEMPLATE_H_

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace ui {

// The id of template controls that the code never addresses.
inline constexpr int kUnaddressed = 65535;

enum class ControlClass { kEdit, kButton, kStatic, kBrowse, kBitmap };
enum class ControlStyle { kLeft, kRight, kCenter, kPush, kCheck, kGroup, kNone };

struct TemplateControl {
  int id = kUnaddressed;
  ControlClass cls = ControlClass::kStatic;
  ControlStyle style = ControlStyle::kLeft;
  QRect rect;  // x, y, width, height in dialog units
  QString text;
  // EDIT, push buttons, check boxes and browse lists take the keyboard focus.
  bool TabStop() const;
};

struct DialogTemplate {
  QString name;  // upper case
  QString caption;
  QSize size;  // client area, dialog units
  QString font_face;
  int font_points = 8;
  std::vector<TemplateControl> controls;  // focus order
  // The control with `id`, nullptr when none (never for kUnaddressed).
  const TemplateControl* Find(int id) const;
};

// A fatal programming error of the screens (a template that does not exist,
// an id defined twice); its message names the culprit.  It never arises from
// user input.
class ProgrammingError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Adds the templates in the "*.dlg" files of `folder` (a path, or a resource
// path such as ":/templates"); the file's name without ".dlg" is the
// template's name.  The folder is read at the next look-up; a template of a
// later folder replaces one of the same name.  Adding a folder twice reads
// it once.  Call before the first dialog is built.
void AddTemplates(const QString& folder);

// The template called `name`, matched without regard to case.  Throws
// ProgrammingError naming it when there is none.
const DialogTemplate& FindTemplate(const QString& name);

// Names of every template added, upper case, sorted.
QStringList TemplateNames();

// Parses the text of a template file.  Lines are blank, comments ('#'), one
// header line
//   DIALOG width height "font face" points "caption"
// and one line per control
//   id class style x y width height "text"
// with class EDIT (style LEFT/RIGHT), BUTTON (PUSH/CHECK/GROUP), STATIC
// (LEFT/CENTER/RIGHT), TWBROWSE or TBITMAP (style -).  Throws
// ProgrammingError naming the template and line on anything else, and on a
// control id other than 65535 that occurs twice.
DialogTemplate ParseTemplate(const QString& name, const QString& text);

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_TEMPLATE_H_
