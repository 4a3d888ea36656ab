#include "platform/app/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/app/schemes.h"
#include "platform/base/fatal.h"
#include "platform/paths/app_dirs.h"
#include "platform/runtime/main_thread.h"
#include "platform/runtime/sanitizers.h"
#include "platform/webview/gtk_main.h"

#include <glib-unix.h>
#include <csignal>

namespace platform::app {

Plugin* App::plugin_by_name(std::string_view name) {
  for (auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

Status App::emit(const std::string& event, const nlohmann::json& payload) {
  return events_.emit(event, payload, std::nullopt, true);
}

Status App::emit_to(const std::string& window_label, const std::string& event, const nlohmann::json& payload) {
  return events_.emit(event, payload, window_label, true);
}

uint64_t App::listen(const std::string& event, ipc::EventHub::NativeListener listener) {
  return events_.listen_native(event, std::move(listener));
}

void App::add_menu_listener(MenuListener listener) {
  std::lock_guard lock(menu_mutex_);
  menu_listeners_.push_back(std::move(listener));
}

void App::dispatch_menu_event(const MenuEvent& event) {
  std::vector<MenuListener> listeners;
  {
    std::lock_guard lock(menu_mutex_);
    listeners = menu_listeners_;
  }
  for (auto& listener : listeners) listener(*this, event);
}

Status App::add_capability(const acl::Capability& capability) {
  return context_.authority->add_capability(capability);
}

std::optional<std::filesystem::path> App::config_dir() const { return paths::app_config_dir(context_.identifier); }

std::string App::asset_url(std::string_view path) const {
  std::string url(kAssetScheme);
  url += "://";
  url += kAssetHost;
  url += "/";
  url += path;
  return url;
}

bool App::trust_certificate_for_hosts(const std::string& pem_path, const std::vector<std::string>& hosts) {
  return runtime::run_on_main([&] { return schemes_->trust_certificate_for_hosts(pem_path, hosts); });
}

void App::on_exit(std::function<void()> hook) {
  std::lock_guard lock(exit_mutex_);
  exit_hooks_.push_back(std::move(hook));
}

void App::run_exit_hooks() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(exit_mutex_);
    if (exiting_) return;
    exiting_ = true;
    hooks.swap(exit_hooks_);
  }
  for (auto& hook : hooks) hook();
}

void App::exit(int code) {
  if (!runtime::on_main_thread()) {
    // Window work at exit belongs to the main thread; this thread waits there.
    runtime::post_to_main([this, code] { exit(code); });
    for (;;) pause();
  }
  run_exit_hooks();
  std::fflush(nullptr);
  runtime::check_leaks_before_exit();
  // Worker threads may still run; skip static destructors they could race with.
  _exit(code);
}

void App::restart() {
  run_exit_hooks();
  std::fflush(nullptr);
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // After an install the running image's file is gone; execute the path it had.
  const char* appimage = std::getenv("APPIMAGE");
  std::string target;
  if (appimage && *appimage) {
    target = appimage;
  } else {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    target = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "/proc/self/exe";
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  }
  execv(target.c_str(), argv.data());
  fatal("failed to restart the application: " + std::string(std::strerror(errno)));
}

void App::run() {
  // A polite stop from the session ends the process the way closing the last
  // window does, so the exit hooks (window geometry) still run.
  auto on_stop = +[](gpointer data) -> gboolean {
    static_cast<App*>(data)->exit(0);
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, on_stop, this);
  g_unix_signal_add(SIGINT, on_stop, this);
  runtime::post_to_main([this] {
    if (!setup_) return;
    if (auto status = setup_(*this); !status) fatal("Failed to setup app: " + status.message());
  });
  webview::run_main_loop();
  exit(0);
}

}  // namespace platform::app
