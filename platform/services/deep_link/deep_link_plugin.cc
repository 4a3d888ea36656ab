#include "platform/services/deep_link/deep_link_plugin.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/app/app.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/paths/app_dirs.h"
#include "platform/runtime/process.h"
#include "platform/services/deep_link/scheme_links.h"

namespace platform::services::deep_link {

namespace {

Result<std::string> running_program() {
  auto exe = runtime::running_executable();
  if (!exe) return make_error("cannot find the running program");
  if (exe->unlinked) return make_error("the running program's file is gone");
  return std::move(exe->path);
}

bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

Status DeepLinkPlugin::setup(app::App& app) {
  auto settings = app.context().plugin_settings.find(name());
  if (settings != app.context().plugin_settings.end()) schemes_ = configured_schemes(*settings);
  if (auto link = link_argument(runtime::process_arguments(), schemes_)) current_ = {link->href()};
  return {};
}

bool DeepLinkPlugin::invoke(app::App&, ipc::Invoke& call) {
  if (call.command() != "get_current") return false;
  auto links = current();
  call.resolve(links.empty() ? nlohmann::json() : nlohmann::json(links));
  return true;
}

std::vector<std::string> DeepLinkPlugin::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void DeepLinkPlugin::handle_cli_arguments(app::App& app, const std::vector<std::string>& args) {
  auto link = link_argument(args, schemes_);
  if (!link) return;
  {
    std::lock_guard lock(mutex_);
    current_ = {link->href()};
  }
  (void)app.emit(kNewUrlEvent, nlohmann::json::array({link->href()}));
}

Status DeepLinkPlugin::register_all(app::App& app) {
  if (schemes_.empty()) return {};
  auto data_home = paths::app_data_home();
  if (!data_home) return make_error("no data directory to register the URL schemes in");
  const std::string& identifier = app.context().identifier;
  if (!plain_file_name(identifier)) return make_error("the application identifier is not a plain file name");
  auto program = running_program();
  if (!program) return program.error();
  auto entry = handler_entry(app.context().product_name, *program, schemes_);
  if (!entry) return entry.error();

  const std::filesystem::path dir = *data_home / "applications";
  const std::filesystem::path file = dir / (identifier + "-handler.desktop");
  if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) return make_error("cannot create " + dir.string());
  GErrorPtr error;
  if (!g_file_set_contents(file.c_str(), entry->data(), static_cast<gssize>(entry->size()), error.out()))
    return make_error(error.message());

  auto info = GRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(file.c_str()));
  if (!info) return make_error("the desktop does not read " + file.string());
  for (const auto& scheme : schemes_) {
    const std::string type = "x-scheme-handler/" + scheme;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), error.out()))
      return make_error(error.message());
  }

  // The desktop's MIME cache, where the tool exists; its outcome changes nothing here.
  if (GCharPtr tool{g_find_program_in_path("update-desktop-database")}) {
    app.runtime().spawn_blocking([tool = std::string(tool.get()), dir = dir.string()] {
      const char* argv[] = {tool.c_str(), "-q", dir.c_str(), nullptr};
      (void)g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                         static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }
  return {};
}

}  // namespace platform::services::deep_link
