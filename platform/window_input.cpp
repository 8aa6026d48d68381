#include "platform/window_input.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>
#include <type_traits>

#if __has_include(<xcb/xcb.h>) && defined(Q_OS_UNIX)
#include <dlfcn.h>
#include <xcb/xcb.h>
#define WINDOW_INPUT_XCB 1
#endif

namespace platform {

namespace {

void OnePass() {
  QGuiApplication::sync();
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
  QCoreApplication::processEvents();
}

#ifdef WINDOW_INPUT_XCB
// Qt's X11 platform reads the server's events in a thread of its own: after a round
// trip (QGuiApplication::sync) a click that came before it may still be on its way to
// the event queue, and one pass of the events misses it. The server sends a
// connection's events in order, so an event that a request of ours causes comes after
// every input the server had sent before; once it has been seen, the input before it
// has been handled too (the pass that reads the events delivers what they carry).
//
// libxcb is the one Qt's platform plugin loaded; it is looked up there, so that the
// program links nothing of X11 and runs as before where it is not loaded.
class XcbMarker : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
        static_cast<const xcb_property_notify_event_t*>(message)->window == window)
      seen = true;
    return false;
  }
  xcb_window_t window = 0;
  bool seen = false;
};

struct Xcb {
  decltype(&xcb_generate_id) generateId = nullptr;
  decltype(&xcb_get_setup) getSetup = nullptr;
  decltype(&xcb_setup_roots_iterator) roots = nullptr;
  decltype(&xcb_create_window) createWindow = nullptr;
  decltype(&xcb_change_property) changeProperty = nullptr;
  decltype(&xcb_destroy_window) destroyWindow = nullptr;
  decltype(&xcb_flush) flush = nullptr;
  bool ok = false;
};

const Xcb& XcbFunctions() {
  static const Xcb x = [] {
    Xcb f;
    void* lib = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return f;
    auto find = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      return fn != nullptr;
    };
    f.ok = find(f.generateId, "xcb_generate_id") && find(f.getSetup, "xcb_get_setup") &&
           find(f.roots, "xcb_setup_roots_iterator") && find(f.createWindow, "xcb_create_window") &&
           find(f.changeProperty, "xcb_change_property") && find(f.destroyWindow, "xcb_destroy_window") &&
           find(f.flush, "xcb_flush");
    return f;
  }();
  return x;
}

// False when this is no X11 session; the caller then takes one pass.
bool SettleXcb(int timeoutMs) {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = app ? app->connection() : nullptr;
  const Xcb& x = XcbFunctions();
  if (!c || !x.ok) return false;
  const xcb_setup_t* setup = x.getSetup(c);
  if (!setup) return false;
  // A window of ours that nobody sees, which tells us of its property changes.
  XcbMarker marker;
  marker.window = x.generateId(c);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  x.createWindow(c, XCB_COPY_FROM_PARENT, marker.window, x.roots(setup).data->root, 0, 0, 1, 1, 0,
                 XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  const char mark = 1;
  x.changeProperty(c, XCB_PROP_MODE_REPLACE, marker.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, &mark);
  x.flush(c);
  QCoreApplication::instance()->installNativeEventFilter(&marker);
  // Wakes the wait now and then, should the event never come (a server gone).
  QTimer tick;
  tick.start(20);
  const QDeadlineTimer deadline(timeoutMs);
  while (!marker.seen && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::instance()->removeNativeEventFilter(&marker);
  x.destroyWindow(c, marker.window);
  x.flush(c);
  // What the last pass read and did not yet deliver.
  QCoreApplication::processEvents();
  return true;
}
#endif

}  // namespace

void SettleInput(int timeoutMs) {
#ifdef WINDOW_INPUT_XCB
  if (SettleXcb(timeoutMs)) return;
#else
  (void)timeoutMs;
#endif
  OnePass();
}

}  // namespace platform
