// The toolkit's tests build their dialogs on small templates of their own,
// compiled into the test binary from tests/ui/templates.qrc.
#include "ui/dialog/dialog_template.h"

namespace {

const bool kTemplates = [] {
  ui::AddTemplates(QStringLiteral(":/toolkit_tests/templates"));
  return true;
}();

}  // namespace
