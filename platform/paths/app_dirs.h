#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::paths {

// The per-user configuration directory of an application: $XDG_CONFIG_HOME when
// it is an absolute path, else the home directory's ".config", joined with
// `identifier`. Empty when no base directory can be found or when `identifier`
// is not a single plain file name.
std::optional<std::filesystem::path> app_config_dir(std::string_view identifier);

// The user's data directory: $XDG_DATA_HOME when it is an absolute path, else
// the home directory's ".local/share". Empty when no home directory is known.
std::optional<std::filesystem::path> app_data_home();

}  // namespace platform::paths
