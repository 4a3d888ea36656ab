#include "src/links/deep_link_urls.h"

#include "platform/base/text.h"
#include "platform/url/url.h"

namespace dazo_desktop::links {

std::optional<std::vector<std::string>> deep_link_urls(const nlohmann::json& payload) {
  if (!payload.is_array()) return std::nullopt;
  std::vector<std::string> urls;
  for (const auto& item : payload) {
    if (!item.is_string()) return std::nullopt;
    const auto& text = item.get_ref<const std::string&>();
    if (!platform::is_valid_utf8(text)) return std::nullopt;
    auto parsed = platform::url::parse(text);
    if (!parsed) return std::nullopt;
    urls.push_back(parsed->href());
  }
  return urls;
}

}  // namespace dazo_desktop::links
