#include "platform/webview/window_manager.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/base/log.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/runtime/main_thread.h"

namespace platform::webview {
namespace {

// Nothing a page starts is written to disk unasked: every download is
// stopped before it has a destination, and its window decides what else.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) noexcept {
  webkit_download_cancel(download);
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (auto window = view ? static_cast<WindowManager*>(data)->find(view) : nullptr)
    window->download_refused(webkit_download_get_request(download));
}

std::string rule_list_identifier(const std::string& source) {
  // Named by its content: an unchanged list is found again at the next start,
  // a changed one never takes the old one's place.
  GCharPtr digest(g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                              reinterpret_cast<const guchar*>(source.data()), source.size()));
  return std::string("rules-") + digest.get();
}

}  // namespace

// A rule list on its way: first from the store's compiled copy, compiled
// anew only when there is none that this WebKit can read.
struct RuleListJob {
  WindowManager* manager;
  std::string source;
  std::string identifier;
};

WindowManager::WindowManager(std::string bridge_global, std::string ipc_scheme)
    : bridge_global_(std::move(bridge_global)), ipc_scheme_(std::move(ipc_scheme)) {
  context_ = webkit_web_context_get_default();
  download_started_ = SignalConnection(
      context_, g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this));
}

WindowManager::~WindowManager() = default;

void unref_content_filter(WebKitUserContentFilter* filter) { webkit_user_content_filter_unref(filter); }

void WindowManager::with_rule_list(const std::string& source, RuleListReady ready) {
  auto& list = rule_lists_[source];
  if (list.done) return ready(list.filter.get());
  list.waiting.push_back(std::move(ready));
  if (list.waiting.size() > 1) return;
  if (!filter_store_) {
    const char* program = g_get_prgname();
    GCharPtr dir(
        g_build_filename(g_get_user_cache_dir(), program ? program : "webview", "content-rules", nullptr));
    filter_store_ =
        GRef<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(dir.get()));
  }
  auto* job = new RuleListJob{this, source, rule_list_identifier(source)};
  webkit_user_content_filter_store_load(
      filter_store_.get(), job->identifier.c_str(), nullptr,
      +[](GObject* store, GAsyncResult* result, gpointer data) noexcept {
        std::unique_ptr<RuleListJob> job(static_cast<RuleListJob*>(data));
        GErrorPtr error;
        WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, error.out());
        if (filter) return job->manager->rule_list_compiled(job->source, filter);
        WindowManager* manager = job->manager;
        manager->compile_rule_list(std::move(job));
      },
      job);
}

void WindowManager::compile_rule_list(std::unique_ptr<RuleListJob> job) {
  GBytesPtr bytes(g_bytes_new(job->source.data(), job->source.size()));
  const std::string identifier = job->identifier;
  webkit_user_content_filter_store_save(
      filter_store_.get(), identifier.c_str(), bytes.get(), nullptr,
      +[](GObject* store, GAsyncResult* result, gpointer data) noexcept {
        std::unique_ptr<RuleListJob> job(static_cast<RuleListJob*>(data));
        GErrorPtr error;
        WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, error.out());
        if (!filter) log_line("webview", "content rules not compiled: " + error.message());
        job->manager->rule_list_compiled(job->source, filter);
      },
      job.release());
}

void WindowManager::rule_list_compiled(const std::string& source, WebKitUserContentFilter* filter) {
  auto& list = rule_lists_[source];
  list.done = true;
  list.filter.reset(filter);
  auto waiting = std::move(list.waiting);
  for (auto& ready : waiting) ready(filter);
}

Result<std::shared_ptr<Window>> WindowManager::build(WindowConfig config) {
  return runtime::run_on_main(
      [this, config = std::move(config)]() mutable -> Result<std::shared_ptr<Window>> {
        if (config.label.empty()) return make_error("a window needs a label");
        {
          std::lock_guard lock(mutex_);
          if (windows_.count(config.label))
            return make_error("a window with the label `" + config.label + "` already exists");
        }
        std::shared_ptr<Window> window(new Window(*this, std::move(config), next_page_id_++, bridge_global_));
        {
          std::lock_guard lock(mutex_);
          windows_[window->label()] = window;
        }
        if (auto built = window->build(); !built) {
          std::lock_guard lock(mutex_);
          windows_.erase(window->label());
          return built.error();
        }
        for (auto& hook : created_hooks_) hook(*window);
        if (window->config_.visible) gtk_widget_show(window->gtk_window());
        return window;
      });
}

std::shared_ptr<Window> WindowManager::get(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> WindowManager::all() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> list;
  for (auto& [label, window] : windows_) list.push_back(window);
  return list;
}

std::shared_ptr<Window> WindowManager::find(WebKitWebView* view) {
  std::lock_guard lock(mutex_);
  for (auto& [label, window] : windows_)
    if (window->web_view() == view) return window;
  return nullptr;
}

void WindowManager::apply_theme(Theme theme) {
  // Every set, even of the value it already has, makes GTK parse its whole
  // theme again: tens of milliseconds on the way to each window's first page.
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  if (static_cast<bool>(dark) != (theme == Theme::Dark))
    g_object_set(settings, "gtk-application-prefer-dark-theme", theme == Theme::Dark, nullptr);
}

void WindowManager::page_load(Window& window, int event) {
  if (event == WEBKIT_LOAD_STARTED) {
    for (auto& hook : load_hooks_) hook(window, PageLoadEvent::Started);
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    for (auto& hook : commit_hooks_) hook(window);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    for (auto& hook : load_hooks_) hook(window, PageLoadEvent::Finished);
  }
}

void WindowManager::geometry_changed(Window& window) {
  for (auto& hook : geometry_hooks_) hook(window);
}

void WindowManager::window_destroyed(Window& window) {
  for (auto& hook : closing_hooks_) hook(window);
  std::shared_ptr<Window> keep;
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window.label());
    if (it != windows_.end() && it->second.get() == &window) {
      keep = it->second;
      windows_.erase(it);
    }
    last = windows_.empty();
  }
  if (last && last_closed_) last_closed_();
}

}  // namespace platform::webview
