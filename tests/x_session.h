#pragma once
// A private X display (Xvfb) for tests and benchmarks that give the program its input
// as a user does: a click or a key goes in through the XTest extension, so it travels
// the X server, the platform's event reader and the program's event loop, the same way
// as one from the mouse. Xvfb and the libraries are looked for at run time; without
// them Start says why and the caller skips what needs them.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QPoint>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

namespace xsession {

class Display {
 public:
  // Starts Xvfb on a display of its own and points DISPLAY and QT_QPA_PLATFORM at it:
  // call before the application object exists. Null, with the reason, when it cannot.
  static std::unique_ptr<Display> Start(QString* why) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return Refuse(why, QStringLiteral("Xvfb (xvfb) is not installed"));
    std::unique_ptr<Display> d(new Display);
    if (!d->LoadLibraries()) return Refuse(why, QStringLiteral("libX11 or libXtst (libxtst6) is not installed"));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Refuse(why, QStringLiteral("no pipe"));
    const QByteArray program = QFile::encodeName(xvfb);
    const QByteArray fd = QByteArray::number(fds[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      ::fcntl(fds[1], F_SETFD, 0);         // kept over exec: Xvfb writes its number there
      if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
      ::execl(program.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      return Refuse(why, QStringLiteral("cannot start Xvfb"));
    }
    d->server_ = pid;
    QByteArray number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.isEmpty()) return Refuse(why, QStringLiteral("Xvfb did not start"));
    d->name_ = ":" + number;
    d->display_ = d->open_(d->name_.constData());
    if (!d->display_) return Refuse(why, QStringLiteral("cannot open the Xvfb display"));
    qputenv("DISPLAY", d->name_);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(d->runtime_.path()));
    return d;
  }

  ~Display() {
    if (display_) close_(display_);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    if (xtst_) ::dlclose(xtst_);
    if (x11_) ::dlclose(x11_);
  }

  pid_t Server() const { return server_; }

  // A press and release of the left button at a point of the screen.
  void Click(QPoint global) {
    motion_(display_, -1, global.x(), global.y(), 0);
    button_(display_, 1, 1, 0);
    button_(display_, 1, 0, 0);
    sync_(display_, 0);
  }

  // A key pressed and released in window, given the focus first as a window manager
  // gives it to the window the user works in. keysym: the X name, such as "Escape".
  void Key(unsigned long window, const char* keysym) {
    focus_(display_, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
    const unsigned code = keycode_(display_, keysymOf_(keysym));
    key_(display_, code, 1, 0);
    key_(display_, code, 0, 0);
    sync_(display_, 0);
  }

  // What a window manager sends when the title bar's close button is pressed.
  void Close(unsigned long window) {
    union {
      struct {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        long data[5];
      } message;
      long pad[24];
    } event;
    std::memset(&event, 0, sizeof event);
    event.message.type = 33;  // ClientMessage
    event.message.window = window;
    event.message.messageType = atom_(display_, "WM_PROTOCOLS", 0);
    event.message.format = 32;
    event.message.data[0] = long(atom_(display_, "WM_DELETE_WINDOW", 0));
    send_(display_, window, 0, 0, &event);
    sync_(display_, 0);
  }

 private:
  Display() = default;

  static std::unique_ptr<Display> Refuse(QString* why, const QString& reason) {
    if (why) *why = reason;
    return nullptr;
  }

  template <class F>
  bool Find(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(lib, name));
    return f != nullptr;
  }

  bool LoadLibraries() {
    x11_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    return x11_ && xtst_ && Find(x11_, "XOpenDisplay", open_) && Find(x11_, "XCloseDisplay", close_) &&
           Find(x11_, "XSync", sync_) && Find(x11_, "XSetInputFocus", focus_) &&
           Find(x11_, "XStringToKeysym", keysymOf_) && Find(x11_, "XKeysymToKeycode", keycode_) &&
           Find(x11_, "XInternAtom", atom_) && Find(x11_, "XSendEvent", send_) &&
           Find(xtst_, "XTestFakeMotionEvent", motion_) && Find(xtst_, "XTestFakeButtonEvent", button_) &&
           Find(xtst_, "XTestFakeKeyEvent", key_);
  }

  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  pid_t server_ = -1;
  QByteArray name_;
  QTemporaryDir runtime_;
  void* (*open_)(const char*) = nullptr;
  int (*close_)(void*) = nullptr;
  int (*sync_)(void*, int) = nullptr;
  int (*focus_)(void*, unsigned long, int, unsigned long) = nullptr;
  unsigned long (*keysymOf_)(const char*) = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  unsigned long (*atom_)(void*, const char*, int) = nullptr;
  int (*send_)(void*, unsigned long, int, long, void*) = nullptr;
  int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
  int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
};

}  // namespace xsession
