#include "platform/url/query_parameter.h"

namespace platform::url {

std::optional<std::string_view> query_parameter(std::string_view address, std::string_view name) {
  address = address.substr(0, address.find('#'));
  const size_t question = address.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(question + 1);
  for (;;) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (pair.size() > name.size() && pair[name.size()] == '=' && pair.substr(0, name.size()) == name)
      return pair.substr(name.size() + 1);
    if (amp == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(amp + 1);
  }
}

}  // namespace platform::url
