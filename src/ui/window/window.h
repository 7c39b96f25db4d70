// The main window with its button bar, message bar and menus.
//
// The window's client area (below the menu bar) is painted with the
// background brush and then the paint hook; the button bar sits docked on its
// top edge and the message bar on its bottom edge as child windows, which the
// hook does not paint over.
#ifndef PRESTADORES_UI_WINDOW_WINDOW_H_
#define PRESTADORES_UI_WINDOW_WINDOW_H_

#include <QAbstractButton>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;

namespace ui {

// Upper- and lower-part gradient colours of the bars in "2007" style.
struct BarColors {
  QColor top_from, top_to, bottom_from, bottom_to;
};
BarColors RestingBarColors();  // (219,230,244)-(207,221,239) / (201,217,237)-(231,242,255)
BarColors HotBarColors();      // (255,253,222)-(255,231,151) / (255,215,84)-(255,233,162)
// Paints `r` with a quarter / three-quarter vertical gradient.
void PaintBarGradient(QPainter& p, const QRect& r, const BarColors& c);

// A button of the button bar: its bitmap above its caption.
class BtnBmp : public QAbstractButton {
 public:
  BtnBmp(QWidget* parent, const QString& bitmap, const QString& caption, bool gradient);
  const QString& bitmap_name() const { return bitmap_name_; }
  bool hot() const { return hot_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QString bitmap_name_;
  QPixmap bitmap_;
  bool gradient_;
  bool hot_ = false;
};

// A row of bitmap buttons docked at the top of the window.
class ButtonBar : public QWidget {
 public:
  ButtonBar(QWidget* parent, int button_width, int button_height, bool three_d, bool gradient);
  // Adds a button after the last one (8 more pixels when it starts a group).
  BtnBmp* AddButton(const QString& bitmap, const QString& caption, const QString& tooltip,
                    bool new_group, std::function<void()> action);
  const std::vector<BtnBmp*>& buttons() const { return buttons_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int width_, height_;
  bool three_d_, gradient_;
  int next_x_ = 0;
  std::vector<BtnBmp*> buttons_;
};

// Reads the keyboard lock states for the message bar.
struct KeyboardState {
  std::function<bool()> num_lock;
  std::function<bool()> caps_lock;
};
// Lock states from the keyboard LEDs the kernel exposes; off when unknown.
KeyboardState SystemKeyboardState();
// The insert mode shared by every edit field: toggled by the Insert key.
bool InsertMode();
void SetInsertMode(bool on);

// The status line at the bottom of the window.
class MsgBar : public QWidget {
 public:
  MsgBar(QWidget* parent, const QString& default_text, bool centred, bool clock, bool date,
         bool keyboard, bool gradient);
  // An empty message brings the default text back.
  void SetMsg(const QString& message);
  // The text shown: the message, or the default text when it is empty.
  QString shown_text() const;
  // Item texts at the right, left to right ("Num", "Caps", "Ins", "hh:mm:ss").
  QStringList item_texts() const;
  void set_keyboard_state(KeyboardState state) { keys_ = std::move(state); }
  QTimer* timer() { return &timer_; }
  int refresh_count() const { return refreshes_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  QRect ItemRect(int index) const;

  QString default_text_, message_;
  bool centred_, clock_, date_, keyboard_, gradient_;
  KeyboardState keys_;
  QTimer timer_;
  int refreshes_ = 0;
};

class Window : public QMainWindow {
 public:
  Window(const QString& title, QMenuBar* menu, const QPixmap& brush, const QIcon& icon);

  ButtonBar* CreateButtonBar(int button_width, int button_height, bool three_d, bool gradient);
  MsgBar* CreateMsgBar(const QString& text, bool centred, bool clock, bool date, bool keyboard,
                       bool gradient);
  ButtonBar* button_bar() const { return bar_; }
  MsgBar* msg_bar() const { return msg_; }
  // The client area below the menu bar.
  QWidget* client() const;
  // Runs on every repaint, after the background brush.
  void SetPaintHook(std::function<void(QPainter&, const QRect&)> hook);

 protected:
  bool event(QEvent* e) override;

 private:
  class Client;
  Client* client_;
  ButtonBar* bar_ = nullptr;
  MsgBar* msg_ = nullptr;
};

// Menus: adds an item with `prompt` ('&' marks the shortcut), the message-bar
// text shown while it is highlighted, the bitmap drawn beside it and the
// action.
QAction* MENUADDITEM(QMenu* menu, const QString& prompt, const QString& message,
                     std::function<void()> action, const QString& bitmap);
// Adds a separator line.
QAction* MENUADDITEM(QMenu* menu);
// Adds a top-level entry to a menu bar: `prompt` with the bitmap resource
// `bitmap` drawn left of it (nothing is drawn when no bitmap has that name).
// Returns the entry's pull-down list, to which MENUADDITEM adds items.
QMenu* MENUADDPULLDOWN(QMenuBar* bar, const QString& prompt, const QString& bitmap);

// Switches tool tips to balloon style (rounded, pale yellow) for the run.
void SETBALLOON(bool on);

}  // namespace ui

#endif  // PRESTADORES_UI_WINDOW_WINDOW_H_
