#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dazo_desktop::bridge {

// One item of the menu the page hands over.
struct SpecItem {
  std::string id;
  std::string label;
  std::string menu;
  std::optional<std::vector<std::string>> chord;
  std::optional<std::string> path;
};

// The page's items, looked up by id when a menu event arrives.
struct MenuSpec {
  std::mutex mutex;
  std::vector<SpecItem> items;
};

}  // namespace dazo_desktop::bridge
