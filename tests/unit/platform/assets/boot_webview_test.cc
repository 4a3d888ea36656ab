// The boot script in a real web view: the page is served from the embedded
// table under its hash-carrying CSP, a small stand-in bridge answers
// desktop_boot, and a loopback HTTP server plays the workspace origin, either
// dropping every connection (offline) or answering.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "assets_test_boot.h"
#include "platform/assets/asset_table.h"
#include "platform/glib/gobject_ptr.h"
#include "tests/support/private_display.h"

namespace {

using platform::GRef;

// Drives the boot page in an offscreen WebKit view and judges it by its bridge calls, the HTTP
// paths it requests, its theme and its final address. load() injects a bridge script, creates the
// view and opens the page; serve() answers the custom scheme from the asset table, on_message()
// records bridge calls and Workspace records requests. These callbacks run on the default GLib
// main context while wait_until() spins it on the test's own thread, so the recorded vectors need
// no lock. A test that loads several pages calls close_page() between them.
constexpr const char* kScheme = "boot-test";

// A private X server for the web view, so the test needs no display of its own.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(
    new dazo_test::PrivateDisplay([] { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }));

// Each turn dispatches whatever events are ready without blocking, then sleeps for 1 ms. The
// condition is tested before the deadline, so one that is already true passes even when time has
// run out. The condition may call eval(), which runs this loop again inside itself; the outer
// deadline is then looked at only after the inner wait returns.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// The workspace origin: answers or drops connections, and records each path asked for.
class Workspace {
 public:
  Workspace() : server_(GRef<SoupServer>::adopt(soup_server_new(nullptr, nullptr))) {
    soup_server_add_handler(server_.get(), nullptr, &Workspace::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port, which is read back below. If listening fails,
    // origin_ stays empty and SetUp() stops the test.
    EXPECT_TRUE(soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    if (error) g_error_free(error);
    GSList* uris = soup_server_get_uris(server_.get());
    if (uris) {
      origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    }
    // The caller owns both the list and the GUri in each node, so both are released here.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }

  const std::string& origin() const { return origin_; }
  void set_answering(bool answering) { answering_ = answering; }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self_ptr) {
    auto* self = static_cast<Workspace*>(self_ptr);
    // Recorded before the answering check, so dropped connections count as requests too.
    // RetriesAtOnceOnEachTrigger needs them in its baseline.
    self->paths_.emplace_back(path);
    if (!self->answering_) {
      // No answer at all: to the page this is a network error.
      GIOStream* stream = soup_server_message_steal_connection(msg);
      g_io_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
      return;
    }
    // The probe proves reachability with any status, a failing one included.
    bool route = std::string(path) == "/workspace/route";
    soup_server_message_set_status(msg, route ? 200 : 503, nullptr);
    const char* body = route ? "<!doctype html><title>workspace</title>" : "down for maintenance";
    // SOUP_MEMORY_STATIC makes libsoup use the bytes without copying them, which works because
    // both bodies are string literals.
    soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, body, strlen(body));
  }

  GRef<SoupServer> server_;
  std::string origin_;
  // Starts false, so a test that never calls set_answering() gets an offline page; the theme test
  // relies on this.
  bool answering_ = false;
  std::vector<std::string> paths_;
};

// Describes how the injected bridge behaves. load() looks at refuse_boot before
// boot_never_answers, so a refusal wins if both are set, and with present false the other fields
// have no effect.
struct Bridge {
  bool present = true;
  bool refuse_boot = false;
  bool boot_never_answers = false;
  std::string theme_json = "\"light\"";  // JSON text, or empty for no "theme" key
};

// Keeps one workspace, web context and content manager for a whole test, while each load() puts a
// new view on top of them. calls_ and the workspace's paths therefore add up across loads, and a
// test with several loads has to clear them or measure from a baseline.
class BootPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(workspace_.origin().empty());
    context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    webkit_web_context_register_uri_scheme(context_.get(), kScheme, &BootPage::serve, this, nullptr);
    manager_ = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // The detail after "::" has to equal the handler name registered below, which is also the name
    // the injected script uses under window.webkit.messageHandlers. Connecting before registering
    // means that no message can arrive without a listener.
    g_signal_connect(manager_.get(), "script-message-received::bootTest", G_CALLBACK(&BootPage::on_message),
                     this);
    ASSERT_TRUE(webkit_user_content_manager_register_script_message_handler(manager_.get(), "bootTest"));
  }

  void TearDown() override {
    close_page();
    g_signal_handlers_disconnect_by_data(manager_.get(), this);
  }

  // Destroying the window takes the view with it, so both pointers are cleared together. Removing
  // the user scripts keeps the next load() from running the previous bridge as well. The null
  // check lets TearDown() call this again after a test has already closed its page.
  void close_page() {
    if (window_) gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
    webkit_user_content_manager_remove_all_scripts(manager_.get());
  }

  static std::string boot_page() { return std::string(kScheme) + "://localhost/index.html"; }
  std::string target() const { return workspace_.origin() + "/workspace/route"; }

  // Installs the bridge before the view exists, because it has to be in place at document start,
  // ahead of the page's own script. theme_json is pasted into the reply as it stands, so it must
  // be valid JSON or empty. The function returns once loading has been requested; callers have to
  // wait for the effect they need.
  void load(const Bridge& bridge) {
    if (bridge.present) {
      std::string reply = "{\"channel\":\"dev\",\"platform\":\"linux\",\"version\":\"0.9.0\",\"url\":\"" +
                          target() + "\",\"origin\":\"" + workspace_.origin() + "\"" +
                          (bridge.theme_json.empty() ? "" : ",\"theme\":" + bridge.theme_json) + "}";
      std::string boot = bridge.refuse_boot ? "Promise.reject('Command desktop_boot not allowed by ACL')"
                         : bridge.boot_never_answers ? "new Promise(function () {})"
                                                     : "Promise.resolve(" + reply + ")";
      // invoke posts its message before it returns a promise, so refused and unanswered commands
      // are recorded too. A call with 'desktop_boot' and an empty object arrives as "desktop_boot
      // {}". Other commands resolve to null.
      std::string source =
          "window.__DAZO_IPC__ = { invoke: function (cmd, args) {"
          "  window.webkit.messageHandlers.bootTest.postMessage(cmd + ' ' + JSON.stringify(args));"
          "  return cmd === 'desktop_boot' ? " +
          boot + " : Promise.resolve(null); } };";
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(manager_.get(), script);
      webkit_user_script_unref(script);
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", manager_.get(), nullptr));
    window_ = gtk_offscreen_window_new();
    // The new view has a floating reference, which the container takes over here; from then on the
    // window keeps the view alive.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    webkit_web_view_load_uri(view_, boot_page().c_str());
  }

  // Runs `js` in the page and returns its value as text ("" when it failed).
  std::string eval(const std::string& js) {
    struct Pending {
      bool done = false;
      std::string value;
    } pending;
    webkit_web_view_evaluate_javascript(
        view_, js.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          // A null result means that the script threw or could not be evaluated. value then stays
          // empty, but done is still set so that the wait ends at once.
          if (value) {
            gchar* text = jsc_value_to_string(value);
            p->value = text;
            g_free(text);
            g_object_unref(value);
          }
          p->done = true;
        },
        &pending);
    EXPECT_TRUE(wait_until([&] { return pending.done; }));
    return pending.value;
  }

  // While the element does not exist yet, the script throws and eval() gives "", which counts as
  // not shown. That makes this usable as a wait condition from the start of loading.
  bool panel_shown() { return eval("String(document.querySelector('.boot__offline').hidden)") == "false"; }
  // An absent attribute reads as the text "null", because String() converts the null that
  // getAttribute() returns.
  std::string theme() { return eval("String(document.documentElement.getAttribute('data-theme'))"); }
  bool on_workspace() {
    // The address can change as soon as a navigation starts, so loading must have ended as well
    // before the workspace counts as reached.
    return webkit_web_view_get_uri(view_) == target() && !webkit_web_view_is_loading(view_);
  }

  Workspace workspace_;
  std::vector<std::string> calls_;  // "<cmd> <args as JSON>" in call order
  GRef<WebKitWebContext> context_;
  GRef<WebKitUserContentManager> manager_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<BootPage*>(self_ptr);
    // Built on the first request and kept for the rest of the process, so later fixtures share it.
    static const platform::assets::AssetTable table = assets_test::boot_assets();
    std::string key = webkit_uri_scheme_request_get_path(request);
    auto bytes = table.get(key);
    if (!bytes) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The shell's own policy, with the test workspace as the one origin it may reach.
    std::string policy = platform::assets::csp_with_hashes(
        "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src " +
            self->workspace_.origin(),
        table, key, {});
    GBytes* body = g_bytes_new(bytes->data(), bytes->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
    std::string mime(platform::assets::mime_type_for(key));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The policy is built for each request because connect-src has to name the port this fixture's
    // workspace was given.
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    // The response takes ownership of the headers, which is why they have no release below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
  }

  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self_ptr) {
    // The script value belongs to result; only the text made from it has to be freed.
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    static_cast<BootPage*>(self_ptr)->calls_.emplace_back(text);
    g_free(text);
  }
};

TEST_F(BootPage, LeavesForTheWorkspaceWhenItsOriginAnswers) {
  workspace_.set_answering(true);
  load(Bridge{});
  // This one wait covers the whole chain: the bridge's answer, the probe of "/" and the navigation
  // to target().
  ASSERT_TRUE(wait_until([&] { return on_workspace(); })) << webkit_web_view_get_uri(view_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"desktop_boot {}", "desktop_ready {}"}));
  // A 503 at "/" still proves the origin is there; the page then goes to "url", not to the origin.
  EXPECT_EQ(workspace_.paths(), (std::vector<std::string>{"/", "/workspace/route"}));
  EXPECT_FALSE(webkit_web_view_can_go_back(view_)) << "the boot page must leave no history entry";
}

// The system prefers dark throughout: it decides only until desktop_boot answers.
TEST_F(BootPage, ThemeIsDarkOnlyForExactlyDark) {
  // The setting is global to the process, so the last line of the test turns it off again for the
  // tests that follow.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  const std::string dark_paper = "rgb(19, 20, 22)";
  const std::string light_paper = "rgb(255, 255, 255)";
  auto paper = [&] { return eval("getComputedStyle(document.body).backgroundColor"); };

  Bridge waiting;
  // A promise that never settles holds the page in its state before the answer, where no
  // data-theme is set.
  waiting.boot_never_answers = true;
  load(waiting);
  // The address is tested first because the empty document of a new view can also report
  // "complete".
  ASSERT_TRUE(wait_until([&] {
    return webkit_web_view_get_uri(view_) == boot_page() && !webkit_web_view_is_loading(view_) &&
           eval("document.readyState") == "complete";
  }));
  EXPECT_EQ(theme(), "null");
  EXPECT_EQ(paper(), dark_paper) << "before desktop_boot answers the system preference decides";
  close_page();

  // Pairs the JSON text of the reply's theme with the expected attribute. "Dark" shows that case
  // matters, and the last entry leaves the key out. The system still prefers dark, so each light
  // result shows the answer overriding it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"dark\"", "dark"}, {"\"Dark\"", "light"}, {"\"light\"", "light"},
      {"\"\"", "light"},    {"null", "light"},     {"", "light"},
  };
  for (const auto& [theme_json, expected] : cases) {
    SCOPED_TRACE("theme " + (theme_json.empty() ? std::string("absent") : theme_json));
    Bridge bridge;
    bridge.theme_json = theme_json;
    load(bridge);
    // Offline, so the page stays and shows its panel in the chosen theme.
    ASSERT_TRUE(wait_until([&] { return panel_shown(); }));
    EXPECT_EQ(theme(), expected);
    EXPECT_EQ(paper(), expected == "dark" ? dark_paper : light_paper);
    close_page();
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

TEST_F(BootPage, RetriesAtOnceOnEachTrigger) {
  const std::vector<std::pair<std::string, std::string>> triggers = {
      {"the retry button", "document.querySelector('.boot__retry').click()"},
      {"a click inside the button",
       "(function () { var s = document.createElement('span'); s.textContent = '!';"
       " document.querySelector('.boot__retry').appendChild(s); s.click(); })()"},
      {"the online event", "window.dispatchEvent(new Event('online'))"},
  };
  for (const auto& [name, js] : triggers) {
    SCOPED_TRACE(name);
    workspace_.set_answering(false);
    load(Bridge{});
    ASSERT_TRUE(wait_until([&] { return panel_shown(); }));
    // Paths pile up over the rounds, so each round counts from its own baseline. From a baseline
    // of 1, the trigger has to bring the total to 3: "/" and then "/workspace/route". A probe
    // caused by the heading click would make it 4.
    size_t probes = workspace_.paths().size();
    // A click elsewhere is not a retry.
    eval("document.querySelector('h1').click()");
    workspace_.set_answering(true);
    eval(js);
    // The retry timer is 10 s away; leaving well before that shows the trigger probed.
    ASSERT_TRUE(wait_until([&] { return on_workspace(); }, std::chrono::seconds(9)));
    EXPECT_EQ(workspace_.paths().size(), probes + 2) << "one probe, then the workspace";
    close_page();
  }
}

TEST_F(BootPage, StaysOfflineWithoutAUsableBridge) {
  struct Case {
    const char* name;
    Bridge bridge;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"no bridge", Bridge{.present = false}, {}},
      {"desktop_boot refused", Bridge{.refuse_boot = true}, {"desktop_boot {}", "desktop_ready {}"}},
  };
  // The origin does answer here, so an empty path list means the page never tried to reach it, not
  // that it tried and failed.
  workspace_.set_answering(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    load(c.bridge);
    ASSERT_TRUE(wait_until([&] { return panel_shown(); }));
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(theme(), "null");
    // Nothing to probe: neither trigger does anything.
    eval("document.querySelector('.boot__retry').click(); window.dispatchEvent(new Event('online'))");
    // One more round trip keeps the loop running, which gives a request started by the triggers a
    // chance to be recorded before the check.
    eval("1");
    EXPECT_TRUE(workspace_.paths().empty());
    EXPECT_EQ(webkit_web_view_get_uri(view_), boot_page());
    close_page();
  }
}

}  // namespace
