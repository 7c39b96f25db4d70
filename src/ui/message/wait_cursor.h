// The wait cursor over every window of the program while a piece of work
// with no steps to count runs on the screen's thread: a copy of the data, a
// month packed and written out.  It shows from the moment the object is
// made, before the work starts, and goes when the object goes; nested ones
// stack.  Keep a message box out of its scope: the box would show the wait
// cursor too.
#ifndef PRESTADORES_UI_MESSAGE_WAIT_CURSOR_H_
#define PRESTADORES_UI_MESSAGE_WAIT_CURSOR_H_

namespace ui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace ui

#endif  // PRESTADORES_UI_MESSAGE_WAIT_CURSOR_H_
