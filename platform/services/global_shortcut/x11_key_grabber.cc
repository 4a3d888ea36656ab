#include "platform/services/global_shortcut/x11_key_grabber.h"

#include <X11/Xlib.h>
// Xlib's macro would replace the framework's Status below.
#undef Status
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/native_library.h"
#include "platform/base/unique_fd.h"
#include "platform/runtime/threads.h"

namespace platform::services::global_shortcut {

namespace {

// The few libX11 entry points used here, looked up once.
struct XLib {
  NativeLibrary library;
  int (*InitThreads)() = nullptr;
  Display* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(Display*) = nullptr;
  Window (*default_root_window)(Display*) = nullptr;
  int (*connection_number)(Display*) = nullptr;
  KeySym (*StringToKeysym)(const char*) = nullptr;
  KeyCode (*KeysymToKeycode)(Display*, KeySym) = nullptr;
  int (*GrabKey)(Display*, int, unsigned int, Window, Bool, int, int) = nullptr;
  int (*UngrabKey)(Display*, int, unsigned int, Window) = nullptr;
  int (*Sync)(Display*, Bool) = nullptr;
  int (*Pending)(Display*) = nullptr;
  int (*NextEvent)(Display*, XEvent*) = nullptr;
  XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;
};

const XLib* load_xlib() {
  static const XLib* loaded = [] {
    const XLib* x = keep_library_table<XLib>("libX11.so.6", [](const NativeLibrary& so, XLib& t) {
      return so.bind("XInitThreads", t.InitThreads) && so.bind("XOpenDisplay", t.OpenDisplay) &&
             so.bind("XCloseDisplay", t.CloseDisplay) &&
             so.bind("XDefaultRootWindow", t.default_root_window) &&
             so.bind("XConnectionNumber", t.connection_number) &&
             so.bind("XStringToKeysym", t.StringToKeysym) && so.bind("XKeysymToKeycode", t.KeysymToKeycode) &&
             so.bind("XGrabKey", t.GrabKey) && so.bind("XUngrabKey", t.UngrabKey) &&
             so.bind("XSync", t.Sync) && so.bind("XPending", t.Pending) &&
             so.bind("XNextEvent", t.NextEvent) && so.bind("XSetErrorHandler", t.SetErrorHandler);
    });
    // Xlib must know of threads before this process's own connection is made.
    if (x) x->InitThreads();
    return x;
  }();
  return loaded;
}

void close_display(Display* display) { load_xlib()->CloseDisplay(display); }
using DisplayPtr = Handle<Display*, close_display>;

constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int kChordMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned int x_modifiers(std::uint32_t modifiers) {
  unsigned int m = 0;
  if (modifiers & kShift) m |= ShiftMask;
  if (modifiers & kControl) m |= ControlMask;
  if (modifiers & kAlt) m |= Mod1Mask;
  if (modifiers & kSuper) m |= Mod4Mask;
  return m;
}

// The error handler is process-wide; it records errors of the grabbing
// connection while a grab is checked and passes every other one on.
std::mutex g_error_mutex;
Display* g_checked_display = nullptr;
XErrorHandler g_previous_handler = nullptr;
std::atomic<int> g_error_code{0};

int on_x_error(Display* display, XErrorEvent* event) {
  if (display == g_checked_display) {
    int expected = 0;
    g_error_code.compare_exchange_strong(expected, event->error_code);
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

}  // namespace

struct X11KeyGrabber::Impl {
  const XLib* x = nullptr;
  DisplayPtr display;
  Window root = 0;
  Handler handler;
  UniqueFd wake_read, wake_write;
  struct GrabJob {
    Shortcut shortcut;
    std::shared_ptr<std::promise<Status>> done;
  };
  std::mutex jobs_mutex;
  std::deque<GrabJob> jobs;
  bool stopping = false;
  bool ended = false;
  struct Grabbed {
    KeyCode keycode;
    unsigned int modifiers;
    Shortcut shortcut;
  };
  std::vector<Grabbed> grabbed;  // event thread only
  std::optional<Grabbed> held;   // the chord pressed and not yet released
  std::thread thread;

  Status request_grab(const Shortcut& shortcut) {
    auto done = std::make_shared<std::promise<Status>>();
    auto answer = done->get_future();
    {
      std::lock_guard lock(jobs_mutex);
      if (ended) return make_error("the X connection of the shortcuts is closed");
      jobs.push_back({shortcut, done});
    }
    char byte = 1;
    (void)!::write(wake_write.get(), &byte, 1);
    return answer.get();
  }

  void run() {
    runtime::set_current_thread_name("global-shortcut");
    serve();
    std::deque<GrabJob> left;
    {
      std::lock_guard lock(jobs_mutex);
      ended = true;
      left.swap(jobs);
    }
    for (auto& job : left) job.done->set_value(make_error("the X connection of the shortcuts is closed"));
  }

  void serve() {
    const int xfd = x->connection_number(display.get());
    for (;;) {
      while (x->Pending(display.get()) > 0) {
        XEvent event;
        x->NextEvent(display.get(), &event);
        if (event.type == KeyPress || event.type == KeyRelease) report(event.xkey);
      }
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the display went away
      if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(wake_read.get(), drain, sizeof drain) > 0) {
        }
        std::deque<GrabJob> ready;
        {
          std::lock_guard lock(jobs_mutex);
          if (stopping) return;
          ready.swap(jobs);
        }
        for (auto& job : ready) job.done->set_value(grab_now(job.shortcut));
      }
    }
  }

  void report(const XKeyEvent& key) {
    if (key.type == KeyRelease) {
      // The modifiers are often let go first, so a release is matched to the
      // press it ends, not by its own modifier state.
      if (!held || held->keycode != key.keycode) return;
      const Shortcut released = held->shortcut;
      held.reset();
      if (handler) handler(released, ShortcutState::Released);
      return;
    }
    const unsigned int mods = key.state & kChordMask;
    for (const auto& g : grabbed) {
      if (g.keycode == key.keycode && g.modifiers == mods) {
        held = g;
        if (handler) handler(g.shortcut, ShortcutState::Pressed);
        return;
      }
    }
  }

  Status grab_now(const Shortcut& shortcut) {
    KeySym sym = x->StringToKeysym(shortcut.key.c_str());
    if (sym == NoSymbol) {
      std::string lower = shortcut.key;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      sym = x->StringToKeysym(lower.c_str());
    }
    if (sym == NoSymbol) return make_error("unknown key `" + shortcut.key + "`");
    KeyCode keycode = x->KeysymToKeycode(display.get(), sym);
    if (keycode == 0) return make_error("no key of this keyboard makes `" + shortcut.key + "`");
    const unsigned int mods = x_modifiers(shortcut.modifiers);
    for (const auto& g : grabbed)
      if (g.keycode == keycode && g.modifiers == mods)
        return make_error("the shortcut is already registered");

    int error = 0;
    {
      std::lock_guard lock(g_error_mutex);
      g_error_code.store(0);
      g_checked_display = display.get();
      g_previous_handler = x->SetErrorHandler(on_x_error);
      for (unsigned int variant : kLockVariants)
        x->GrabKey(display.get(), keycode, mods | variant, root, False, GrabModeAsync, GrabModeAsync);
      x->Sync(display.get(), False);
      error = g_error_code.load();
      if (error != 0) {
        // Release whichever variants were granted before the refusal.
        for (unsigned int variant : kLockVariants) x->UngrabKey(display.get(), keycode, mods | variant, root);
        x->Sync(display.get(), False);
      }
      x->SetErrorHandler(g_previous_handler);
      g_checked_display = nullptr;
    }
    if (error == BadAccess) return make_error("another program holds the shortcut");
    if (error != 0)
      return make_error("the display refused the shortcut (X error " + std::to_string(error) + ")");
    grabbed.push_back({keycode, mods, shortcut});
    return {};
  }
};

X11KeyGrabber::X11KeyGrabber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<X11KeyGrabber>> X11KeyGrabber::open(Handler handler) {
  const XLib* x = load_xlib();
  if (!x) return make_error("libX11 is not available");
  auto impl = std::make_unique<Impl>();
  impl->x = x;
  impl->display.reset(x->OpenDisplay(nullptr));
  if (!impl->display) return make_error("no X display to grab shortcuts on");
  impl->root = x->default_root_window(impl->display.get());
  impl->handler = std::move(handler);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return make_error("cannot make the shortcut thread's wake pipe");
  impl->wake_read.reset(fds[0]);
  impl->wake_write.reset(fds[1]);
  // The X connection must not leak into programs this process starts.
  int xfd = x->connection_number(impl->display.get());
  ::fcntl(xfd, F_SETFD, ::fcntl(xfd, F_GETFD) | FD_CLOEXEC);
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<X11KeyGrabber>(new X11KeyGrabber(std::move(impl)));
}

X11KeyGrabber::~X11KeyGrabber() {
  {
    std::lock_guard lock(impl_->jobs_mutex);
    impl_->stopping = true;
  }
  char byte = 1;
  (void)!::write(impl_->wake_write.get(), &byte, 1);
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->display.reset();
}

Status X11KeyGrabber::grab(const Shortcut& shortcut) { return impl_->request_grab(shortcut); }

}  // namespace platform::services::global_shortcut
