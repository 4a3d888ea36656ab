#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/webview/window.h"
#include "platform/webview/window_config.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;
typedef struct _WebKitUserContentFilterStore WebKitUserContentFilterStore;

namespace platform::webview {

struct RuleListJob;

// Frees a compiled rule list (this header does not include WebKit).
void unref_content_filter(WebKitUserContentFilter* filter);

// The application's windows by label. build() and the lookups may be called
// from any thread; hooks run on the main thread.
class WindowManager {
 public:
  using WindowHook = std::function<void(Window&)>;
  using LoadHook = std::function<void(Window&, PageLoadEvent)>;

  WindowManager(std::string bridge_global, std::string ipc_scheme);
  ~WindowManager();

  Result<std::shared_ptr<Window>> build(WindowConfig config);
  std::shared_ptr<Window> get(const std::string& label);
  std::vector<std::shared_ptr<Window>> all();
  std::shared_ptr<Window> find(WebKitWebView* view);

  void on_created(WindowHook hook) { created_hooks_.push_back(std::move(hook)); }
  void on_closing(WindowHook hook) { closing_hooks_.push_back(std::move(hook)); }
  // Called while the window still exists whenever its size, position or
  // state may have changed, and once more when the user asks to close it:
  // by the time it is destroyed GTK no longer reports what it was.
  void on_geometry_changed(WindowHook hook) { geometry_hooks_.push_back(std::move(hook)); }
  void on_page_load(LoadHook hook) { load_hooks_.push_back(std::move(hook)); }
  // Called when a new document has replaced the old one in a window.
  void on_committed(WindowHook hook) { commit_hooks_.push_back(std::move(hook)); }
  void on_last_window_closed(std::function<void()> fn) { last_closed_ = std::move(fn); }
  void set_default_icon(Icon icon) { icon_ = icon; }

  // Main thread only.
  WebKitWebContext* web_context() const { return context_; }
  const std::string& ipc_scheme() const { return ipc_scheme_; }
  const Icon& default_icon() const { return icon_; }
  void apply_theme(Theme theme);
  // Hands ready the content rule list of a source text, at once when this
  // process already has it; null when it cannot be compiled. A list compiled
  // by an earlier run is read back from the cache, not compiled again.
  using RuleListReady = std::function<void(WebKitUserContentFilter*)>;
  void with_rule_list(const std::string& source, RuleListReady ready);

 private:
  friend class Window;
  void page_load(Window& window, int webkit_load_event);
  void window_destroyed(Window& window);
  void geometry_changed(Window& window);

  std::string bridge_global_;
  std::string ipc_scheme_;
  WebKitWebContext* context_ = nullptr;  // the default context, not owned
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Window>> windows_;
  std::atomic<uint64_t> next_page_id_{1};
  std::vector<WindowHook> created_hooks_;
  std::vector<WindowHook> closing_hooks_;
  std::vector<WindowHook> geometry_hooks_;
  std::vector<LoadHook> load_hooks_;
  std::vector<WindowHook> commit_hooks_;
  std::function<void()> last_closed_;
  Icon icon_;
  struct RuleList {
    bool done = false;
    Handle<WebKitUserContentFilter*, unref_content_filter> filter;  // null when it failed
    std::vector<RuleListReady> waiting;
  };
  SignalConnection download_started_;
  GRef<WebKitUserContentFilterStore> filter_store_;
  std::map<std::string, RuleList> rule_lists_;  // main thread only
  void compile_rule_list(std::unique_ptr<RuleListJob> job);
  void rule_list_compiled(const std::string& source, WebKitUserContentFilter* filter);
};

}  // namespace platform::webview
