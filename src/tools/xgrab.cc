// xgrab FILE.png [DELAY_MS]: saves a picture of the whole X screen named by
// DISPLAY, after an optional delay.  Used to look at the program's windows
// in a virtual X server (xvfb-run), where no other screen grabber is
// installed.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: xgrab FILE.png [DELAY_MS]\n");
    return 2;
  }
  if (argc == 3) QThread::msleep(static_cast<unsigned long>(std::strtoul(argv[2], nullptr, 10)));
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "xgrab: no screen\n");
    return 1;
  }
  if (!screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "xgrab: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
