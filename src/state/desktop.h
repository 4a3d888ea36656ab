#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/channel/channel_config.h"
#include "src/state/opened_file_set.h"
#include "src/state/prefs.h"

namespace dazo_desktop::state {

// The shell's state, one per process. The channel record and the preferences
// path never change; every mutable part has its own lock or is atomic, and no
// code path holds two of these locks at once.
struct Desktop {
  Desktop(channel::ChannelConfig config, std::optional<std::filesystem::path> prefs_file, Prefs loaded)
      : channel_config(std::move(config)), prefs_path(std::move(prefs_file)), prefs(std::move(loaded)) {}

  const platform::url::Url& home_url() const { return channel_config.home_url; }
  const std::string& auth_host() const { return channel_config.auth_host; }
  channel::ReleaseChannel channel() const { return channel_config.channel; }

  const channel::ChannelConfig channel_config;
  const std::optional<std::filesystem::path> prefs_path;

  std::mutex prefs_mutex;  // held for a whole save, file work included
  Prefs prefs;

  std::mutex opened_files_mutex;
  OpenedFileSet opened_files;  // the files the page may read, by canonical path

  std::mutex pending_links_mutex;
  std::vector<std::string> pending_links;  // file links waiting for a seated page

  std::atomic<int64_t> badge{0};
  std::atomic<uint32_t> next_window{1};
  std::atomic<bool> ready{false};
  std::atomic<bool> seated{false};
};

Prefs prefs_snapshot(Desktop& desktop);
// Stores the route and saves the file, on every call.
void remember_last_path(Desktop& desktop, const std::string& route);

}  // namespace dazo_desktop::state
