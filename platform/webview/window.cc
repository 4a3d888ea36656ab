#include "platform/webview/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <vector>

#include "platform/glib/gobject_ptr.h"
#include "platform/ipc/bridge_script.h"
#include "platform/runtime/main_thread.h"
#include "platform/webview/window_manager.h"

namespace platform::webview {
namespace {

const Error kClosed{"window closed"};

GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

std::string css_for(Rgba c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "* { background-color: rgba(%u,%u,%u,%.4f); }", c.r, c.g, c.b, c.a / 255.0);
  return buf;
}

void finish_eval(GObject* source, GAsyncResult* result, gpointer) {
  GErrorPtr error;
  auto value = GRef<JSCValue>::adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
}

std::optional<url::Url> parse_uri(const char* uri) {
  if (!uri) return std::nullopt;
  auto parsed = url::parse(uri);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

bool is_web_scheme(const url::Url& address) {
  return address.scheme() == "http" || address.scheme() == "https";
}

// WebKit's code for a load its content rules stopped before any request left.
constexpr int kBlockedByContentRules = 104;

// What a web view's recent navigation actions asked for, main thread only: a
// load the content rules stopped is reported with the address it started
// from and without who started it.
struct NavigationMemory {
  std::string redirect_target;  // the last redirect of the current load
  // Recent addresses and whether the page itself or a user's gesture asked.
  std::deque<std::pair<std::string, bool>> started;
};
constexpr const char* kNavigationMemory = "platform-navigation-memory";
constexpr size_t kRememberedNavigations = 32;

NavigationMemory& memory_of(WebKitWebView* view) {
  auto* memory = static_cast<NavigationMemory*>(g_object_get_data(G_OBJECT(view), kNavigationMemory));
  if (!memory) {
    memory = new NavigationMemory;
    g_object_set_data_full(
        G_OBJECT(view), kNavigationMemory, memory,
        +[](gpointer p) { delete static_cast<NavigationMemory*>(p); });
  }
  return *memory;
}

// Web navigations that wait for the window's content rules: the first page
// of a window is not a web address, so it loads while the rules are read or
// compiled, but nothing may reach the web before they are in place.
struct RulesGate {
  bool pending = false;
  std::vector<GRef<WebKitPolicyDecision>> held;
};
constexpr const char* kRulesGate = "platform-rules-gate";

RulesGate* gate_of(WebKitWebView* view) {
  return static_cast<RulesGate*>(g_object_get_data(G_OBJECT(view), kRulesGate));
}

// Unknown addresses may leave: only a navigation seen to come from another
// frame without a gesture is held back.
bool may_leave(const NavigationMemory& memory, const std::string& address) {
  for (auto it = memory.started.rbegin(); it != memory.started.rend(); ++it)
    if (it->first == address) return it->second;
  return true;
}

// Whether the requesting document has the origin of the web view's own page.
// WebKit sets the Referer from the document that asked; a frame cannot name
// another origin there, only leave it out.
bool requested_by_page_itself(WebKitURIRequest* request, WebKitWebView* view) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  auto from = parse_uri(headers ? soup_message_headers_get_one(headers, "Referer") : nullptr);
  auto page = parse_uri(webkit_web_view_get_uri(view));
  return from && page && from->origin().same_origin(page->origin());
}

// A frame of another origin opens windows, or sends the window elsewhere,
// only on a user's gesture in it.
bool started_by_page_or_gesture(WebKitWebView* view, WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ||
         requested_by_page_itself(webkit_navigation_action_get_request(action), view);
}

// Top-frame web loads outside the allowed scopes are stopped by content
// rules before their request leaves (see load-failed); decide-policy cannot
// tell the main frame from the others, so frames inside a page load as they
// please (the bridge's access rules still decide what they may call). The
// main frame's response is judged too, for a web view without such rules.
// Other schemes never reach the network and are judged at once.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) noexcept {
  auto* config = static_cast<WindowConfig*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision) ||
        !config->on_navigation)
      return FALSE;
    auto target =
        parse_uri(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision)));
    if (!target || !is_web_scheme(*target) || config->on_navigation(*target)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto target = parse_uri(uri);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The framework never opens a window itself; the handler decides what to do.
    if (target && config->on_new_window && started_by_page_or_gesture(view, action))
      config->on_new_window(*target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (uri && target && is_web_scheme(*target)) {
    auto& memory = memory_of(view);
    // A redirect was asked for by whoever started the load it belongs to.
    const bool redirect = webkit_navigation_action_is_redirect(action);
    const char* from = webkit_web_view_get_uri(view);
    if (redirect) memory.redirect_target = uri;
    memory.started.emplace_back(
        uri, redirect ? may_leave(memory, from ? from : "") : started_by_page_or_gesture(view, action));
    if (memory.started.size() > kRememberedNavigations) memory.started.pop_front();
  }
  if (target && is_web_scheme(*target)) {
    if (RulesGate* gate = gate_of(view); gate && gate->pending) {
      gate->held.push_back(GRef<WebKitPolicyDecision>::retain(decision));
      return TRUE;
    }
  }
  if (!target || !config->on_navigation || is_web_scheme(*target))
    return FALSE;  // unparsable addresses proceed
  if (config->on_navigation(*target)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A main-frame web load that failed before any response (stopped by the
// content rules, an unknown host, a refused connection) is judged here: a
// refused address leaves the shell and the page stays as it was instead of
// showing an error page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) noexcept {
  auto* config = static_cast<WindowConfig*>(data);
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;
  if (!config->on_navigation) return FALSE;
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentRules)) {
    // Only a refused address is stopped: after a redirect the target is the
    // one. A frame that moved the window on its own launches nothing.
    auto& memory = memory_of(view);
    const std::string stopped =
        memory.redirect_target.empty() ? std::string(failing_uri ? failing_uri : "") : memory.redirect_target;
    memory.redirect_target.clear();
    auto target = parse_uri(stopped.c_str());
    if (target && may_leave(memory, stopped)) (void)config->on_navigation(*target);
    return TRUE;
  }
  auto target = parse_uri(failing_uri);
  if (!target || !is_web_scheme(*target)) return FALSE;
  return config->on_navigation(*target) ? FALSE : TRUE;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) noexcept {
  auto* config = static_cast<WindowConfig*>(data);
  auto target = parse_uri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  if (target && config->on_new_window && started_by_page_or_gesture(view, action))
    config->on_new_window(*target);
  return nullptr;
}

// Only the origins the window trusts may ask the user for a password; any
// other is refused at once, so no dialog ever shows a stranger's realm.
gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) noexcept {
  auto* config = static_cast<WindowConfig*>(data);
  if (!config->on_authenticate || webkit_authentication_request_is_for_proxy(request)) return FALSE;
  Handle<WebKitSecurityOrigin*, webkit_security_origin_unref> origin(
      webkit_authentication_request_get_security_origin(request));
  GCharPtr text(origin ? webkit_security_origin_to_string(origin.get()) : nullptr);
  auto parsed = parse_uri(text.get());
  if (parsed && config->on_authenticate(*parsed)) return FALSE;
  webkit_authentication_request_cancel(request);
  return TRUE;
}

}  // namespace

Window::Window(WindowManager& manager, WindowConfig config, uint64_t page_id, std::string bridge_global)
    : manager_(manager),
      config_(std::move(config)),
      label_(config_.label),
      page_id_(page_id),
      bridge_global_(std::move(bridge_global)) {}

Window::~Window() = default;

template <class F>
Status Window::on_main(F&& fn) {
  auto self = shared_from_this();
  return runtime::run_on_main([self, &fn]() -> Status {
    if (self->closed_ || !self->window_) return kClosed;
    return fn();
  });
}

Status Window::build() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = window;
  gtk_window_set_title(GTK_WINDOW(window), config_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config_.width, config_.height);
  if (config_.min_width || config_.min_height) {
    GdkGeometry hints{};
    hints.min_width = config_.min_width.value_or(0);
    hints.min_height = config_.min_height.value_or(0);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }

  css_provider_ = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  GtkCssProvider* provider = css_provider_.get();
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  std::string css = css_for(config_.background);
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);

  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  std::vector<std::string> scripts;
  scripts.push_back(ipc::bridge_script(bridge_global_, manager_.ipc_scheme()));
  for (auto& s : config_.main_frame_scripts) scripts.push_back(s);
  for (auto& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", manager_.web_context(),
                                            "user-content-manager", content.get(), nullptr));
  view_ = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (!config_.user_agent.empty()) webkit_settings_set_user_agent(settings, config_.user_agent.c_str());
  // A page's own script may open windows without a click; other frames are
  // held to a user gesture by the new-window handlers below.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  GdkRGBA bg = to_gdk(config_.background);
  webkit_web_view_set_background_color(view, &bg);

  signals_.emplace_back(view,
                        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &config_));
  signals_.emplace_back(view, g_signal_connect(view, "create", G_CALLBACK(on_create), &config_));
  signals_.emplace_back(view, g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &config_));
  signals_.emplace_back(view, g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), &config_));
  signals_.emplace_back(
      view,
      g_signal_connect(view, "load-changed",
                       G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
                         if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED)
                           memory_of(view).redirect_target.clear();
                         auto* self = static_cast<Window*>(data);
                         self->manager_.page_load(*self, event);
                       }),
                       this));
  signals_.emplace_back(
      window, g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) noexcept {
                                 static_cast<Window*>(data)->on_destroyed();
                               }),
                               this));
  // The geometry is taken while the window exists; at destroy it is gone.
  // Each handler lets the event go on. GTK's own configure handler ends the
  // emission (GDK has the new size by then), its state handler does not and
  // is what records a maximize, so ours runs after it there.
  auto* geometry_event = +[](GtkWidget*, GdkEvent*, gpointer data) noexcept -> gboolean {
    auto* self = static_cast<Window*>(data);
    self->manager_.geometry_changed(*self);
    return FALSE;
  };
  signals_.emplace_back(window,
                        g_signal_connect(window, "configure-event", G_CALLBACK(geometry_event), this));
  signals_.emplace_back(
      window, g_signal_connect_after(window, "window-state-event", G_CALLBACK(geometry_event), this));
  signals_.emplace_back(window, g_signal_connect(window, "delete-event", G_CALLBACK(geometry_event), this));

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  manager_.apply_theme(config_.theme);
  if (manager_.default_icon().rgba) {
    const Icon& icon = manager_.default_icon();
    auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf.get());
  }
  load_first_page();
  return {};
}

void Window::load_first_page() {
  if (!config_.top_frame_scopes) {
    webkit_web_view_load_uri(view_, config_.url.c_str());
    return;
  }
  // The rules must be in place before the first web request of the page. A
  // first page of the window's own schemes needs none, so it loads at once
  // (the web process starts meanwhile) and its web navigations wait instead.
  auto first = parse_uri(config_.url.c_str());
  const bool load_now = first && !is_web_scheme(*first);
  if (load_now) {
    auto* gate = new RulesGate;
    gate->pending = true;
    g_object_set_data_full(
        G_OBJECT(view_), kRulesGate, gate, +[](gpointer p) { delete static_cast<RulesGate*>(p); });
    webkit_web_view_load_uri(view_, config_.url.c_str());
  }
  std::weak_ptr<Window> weak = weak_from_this();
  manager_.with_rule_list(top_frame_rule_list(*config_.top_frame_scopes),
                          [weak, load_now](WebKitUserContentFilter* filter) {
                            auto self = weak.lock();
                            if (!self || self->closed_ || !self->view_) return;
                            if (filter)
                              webkit_user_content_manager_add_filter(
                                  webkit_web_view_get_user_content_manager(self->view_), filter);
                            if (!load_now)
                              return webkit_web_view_load_uri(self->view_, self->config_.url.c_str());
                            RulesGate* gate = gate_of(self->view_);
                            if (!gate) return;
                            gate->pending = false;
                            auto held = std::move(gate->held);
                            for (auto& decision : held) webkit_policy_decision_use(decision.get());
                          });
}

void Window::download_refused(WebKitURIRequest* request) {
  if (!config_.on_download || !view_ || !requested_by_page_itself(request, view_)) return;
  if (auto target = parse_uri(webkit_uri_request_get_uri(request))) config_.on_download(*target);
}

void Window::on_destroyed() {
  closed_ = true;
  window_ = nullptr;
  view_ = nullptr;
  manager_.window_destroyed(*this);
}

Result<bool> Window::is_visible() {
  auto self = shared_from_this();
  return runtime::run_on_main([self]() -> Result<bool> {
    if (self->closed_ || !self->window_) return kClosed;
    return static_cast<bool>(gtk_widget_get_visible(self->window_));
  });
}

Result<bool> Window::is_focused() {
  auto self = shared_from_this();
  return runtime::run_on_main([self]() -> Result<bool> {
    if (self->closed_ || !self->window_) return kClosed;
    return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(self->window_)));
  });
}

Status Window::show() {
  return on_main([this]() -> Status {
    gtk_widget_show(window_);
    return {};
  });
}

Status Window::hide() {
  return on_main([this]() -> Status {
    gtk_widget_hide(window_);
    return {};
  });
}

Status Window::unminimize() {
  return on_main([this]() -> Status {
    gtk_window_deiconify(GTK_WINDOW(window_));
    return {};
  });
}

Status Window::set_focus() {
  return on_main([this]() -> Status {
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
    if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_focus(gdk, GDK_CURRENT_TIME);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  });
}

Status Window::close() {
  return on_main([this]() -> Status {
    gtk_widget_destroy(window_);
    return {};
  });
}

Status Window::toggle_maximize() {
  return on_main([this]() -> Status {
    if (gtk_window_is_maximized(GTK_WINDOW(window_)))
      gtk_window_unmaximize(GTK_WINDOW(window_));
    else
      gtk_window_maximize(GTK_WINDOW(window_));
    return {};
  });
}

Status Window::start_dragging() {
  return on_main([this]() -> Status {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return make_error("no pointer to drag with");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
    return {};
  });
}

Status Window::set_background(Rgba colour) {
  return on_main([this, colour]() -> Status {
    std::string css = css_for(colour);
    gtk_css_provider_load_from_data(css_provider_.get(), css.c_str(), -1, nullptr);
    GdkRGBA bg = to_gdk(colour);
    webkit_web_view_set_background_color(view_, &bg);
    return {};
  });
}

Status Window::set_theme(Theme theme) {
  return on_main([this, theme]() -> Status {
    manager_.apply_theme(theme);
    return {};
  });
}

Status Window::eval(std::string script) {
  auto self = shared_from_this();
  auto job = [self, script = std::move(script)] {
    if (self->closed_ || !self->view_) return;
    webkit_web_view_evaluate_javascript(self->view_, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, finish_eval, nullptr);
  };
  if (runtime::on_main_thread()) {
    if (closed_) return kClosed;
    job();
  } else {
    runtime::post_to_main(std::move(job));
  }
  return {};
}

std::string Window::current_url() {
  auto self = shared_from_this();
  return runtime::run_on_main([self]() -> std::string {
    if (self->closed_ || !self->view_) return {};
    const char* uri = webkit_web_view_get_uri(self->view_);
    return uri ? uri : "";
  });
}

}  // namespace platform::webview
