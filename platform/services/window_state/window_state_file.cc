#include "platform/services/window_state/window_state_file.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/base/atomic_write.h"
#include "platform/base/regular_file.h"
#include "platform/ipc/json_intake.h"

namespace platform::services::window_state {

GeometryByLabel read_window_state(const std::filesystem::path& file) {
  GeometryByLabel state;
  const std::optional<std::string> text = read_regular_file(file, kMaxWindowStateFileSize);
  if (!text) return state;
  auto parsed = ipc::take_json(*text);
  if (!parsed.ok() || !parsed->is_object()) return state;
  const nlohmann::json& json = *parsed;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const nlohmann::json& entry = it.value();
    if (!entry.is_object()) continue;
    WindowGeometry g;
    auto num = [&](const char* key, int& out) {
      auto it = entry.find(key);
      if (it == entry.end() || !it->is_number_integer()) return;
      // Read wide, so a value past the range of int is dropped, not wrapped.
      if (it->is_number_unsigned()) {
        const auto wide = it->get<std::uint64_t>();
        if (wide <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) out = static_cast<int>(wide);
      } else {
        const auto wide = it->get<std::int64_t>();
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
          out = static_cast<int>(wide);
      }
    };
    auto flag = [&](const char* key, bool& out) {
      auto it = entry.find(key);
      if (it != entry.end() && it->is_boolean()) out = it->get<bool>();
    };
    num("width", g.width);
    num("height", g.height);
    num("x", g.x);
    num("y", g.y);
    flag("maximized", g.maximized);
    flag("decorated", g.decorated);
    flag("fullscreen", g.fullscreen);
    state[it.key()] = g;
  }
  return state;
}

bool write_window_state(const std::filesystem::path& file, const GeometryByLabel& state) {
  nlohmann::json json = nlohmann::json::object();
  for (auto& [label, g] : state) {
    json[label] = {{"width", g.width},
                   {"height", g.height},
                   {"x", g.x},
                   {"y", g.y},
                   {"maximized", g.maximized},
                   {"decorated", g.decorated},
                   {"fullscreen", g.fullscreen}};
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  return write_file_atomically(file, file.string() + ".tmp", text, 0644).ok();
}

}  // namespace platform::services::window_state
