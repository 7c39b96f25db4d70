// The toolkit's tests build their dialogs on the program's own templates,
// compiled into the test binary from resources/prestadores.qrc.
#include "ui/dialog_template.h"

namespace {

const bool kTemplates = [] {
  ui::AddTemplates(QStringLiteral(":/templates"));
  return true;
}();

}  // namespace
