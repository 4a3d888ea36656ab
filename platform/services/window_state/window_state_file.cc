#include "platform/services/window_state/window_state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/base/unique_fd.h"
#include "platform/ipc/json_intake.h"

namespace platform::services::window_state {

GeometryByLabel read_window_state(const std::filesystem::path& file) {
  GeometryByLabel state;
  std::ifstream in(file, std::ios::binary);
  if (!in) return state;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = ipc::take_json(text);
  if (!parsed.ok() || !parsed->is_object()) return state;
  const nlohmann::json& json = *parsed;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const nlohmann::json& entry = it.value();
    if (!entry.is_object()) continue;
    WindowGeometry g;
    auto num = [&](const char* key, int& out) {
      auto it = entry.find(key);
      if (it != entry.end() && it->is_number_integer()) out = it->get<int>();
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
  const std::filesystem::path temp = file.string() + ".tmp";
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) return false;
  if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      ::fsync(fd.get()) != 0)
    return false;
  fd.reset();
  return ::rename(temp.c_str(), file.c_str()) == 0;
}

}  // namespace platform::services::window_state
