#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/ipc/page.h"
#include "platform/webview/window_config.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURIRequest WebKitURIRequest;

namespace platform::webview {

class WindowManager;

// One top-level window holding one web view. Every public method may be called
// from any thread: the work itself runs on the main thread. Calls on a window
// that has been closed fail with "window closed" (or do nothing).
class Window : public ipc::Page, public std::enable_shared_from_this<Window> {
 public:
  ~Window() override;

  const std::string& label() const { return label_; }

  Result<bool> is_visible();
  Result<bool> is_focused();
  Status show();
  Status hide();
  Status unminimize();
  Status set_focus();
  Status close();
  Status toggle_maximize();
  Status start_dragging();
  Status set_background(Rgba colour);
  Status set_theme(Theme theme);
  // Runs a script in the page; its result is collected and dropped.
  Status eval(std::string script);
  // The web view's current address ("" once closed).
  std::string current_url();
  bool closed() const { return closed_.load(); }

  // ipc::Page
  uint64_t page_id() const override { return page_id_; }
  std::string window_label() const override { return label_; }

  // Main thread only.
  GtkWidget* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  // A download of this web view was stopped; its page may still have it.
  void download_refused(WebKitURIRequest* request);

 private:
  friend class WindowManager;
  Window(WindowManager& manager, WindowConfig config, uint64_t page_id, std::string bridge_global);

  Status build();          // main thread
  void load_first_page();  // main thread
  void on_destroyed();
  template <class F>
  Status on_main(F&& fn);

  WindowManager& manager_;
  WindowConfig config_;
  std::string label_;
  uint64_t page_id_;
  std::string bridge_global_;
  GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  GRef<GtkCssProvider> css_provider_;
  std::atomic<bool> closed_{false};
  // Last, so the handlers go before anything they use.
  std::vector<SignalConnection> signals_;
};

}  // namespace platform::webview
