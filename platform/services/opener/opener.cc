#include "platform/services/opener/opener.h"

#include <gio/gio.h>

#include "platform/glib/gobject_ptr.h"
#include "platform/url/url.h"

namespace platform::services::opener {

bool is_openable_scheme(std::string_view scheme) {
  return scheme == "tel" || scheme == "http" || scheme == "https" || scheme == "mailto";
}

Status open_url(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) return parsed.error();
  if (!is_openable_scheme(parsed->scheme())) return make_error("only web, mail and phone links open outside");
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(parsed->href().c_str(), nullptr, error.out()))
    return make_error(error.message());
  return {};
}

}  // namespace platform::services::opener
