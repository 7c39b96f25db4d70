// Driving a screen of the system in a test: the screen function builds and
// activates its own dialog, so the driver acts on the dialog that is current
// inside the modal loop.
#ifndef PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_
#define PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_

#include <QApplication>
#include <QPointer>

#include "dialog_driver.h"
#include "ui/preview.h"

namespace app {

class ScreenDriver : public ui::DialogDriver {
 public:
  ScreenDriver() : DialogDriver(ui::TDialog::Current()) {
    (void)QTest::qWaitForWindowExposed(dialog_->window(), 1000);
  }

  // The report preview that an action of this screen opened, when it is in
  // front of the screen: the topmost modal window and the active one.
  static ui::TPreview* Preview() {
    auto* preview = qobject_cast<ui::TPreview*>(QApplication::activeModalWidget());
    if (preview == nullptr || !QTest::qWaitForWindowActive(preview, 1000)) return nullptr;
    return preview;
  }
  // A key pressed on the preview as the window system delivers it: a window
  // that a modal screen blocks would not get it.
  static void PreviewKey(ui::TPreview* preview, int key) {
    QTest::keyClick(preview->windowHandle(), static_cast<Qt::Key>(key));
  }
  // Closes the preview with Escape; true when it went and this screen is
  // again the one in front.
  bool EscapePreview(ui::TPreview* preview) {
    QPointer<ui::TPreview> guard(preview);
    PreviewKey(preview, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return guard.isNull() && dialog_->active() &&
           QApplication::activeModalWidget() == dialog_->window();
  }
};

}  // namespace app

#endif  // PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_
