#include "platform/acl/framework_manifests.h"

#include <initializer_list>
#include <string_view>

namespace platform::acl {
namespace {

// allow-/deny- of every command, and a "default" set of the allow ones when
// `default_set` is true.
Manifest allow_deny_manifest(std::string_view owner, std::initializer_list<std::string_view> commands,
                             bool default_set) {
  Manifest m{std::string(owner), {}, {}};
  PermissionSet defaults{"default", {}, {}};
  for (auto command : commands) {
    m.permissions.push_back(allow_permission(command));
    m.permissions.push_back(deny_permission(command));
    defaults.permissions.push_back(m.permissions[m.permissions.size() - 2].name);
  }
  if (default_set) m.sets.push_back(std::move(defaults));
  return m;
}

}  // namespace

std::vector<Manifest> framework_manifests() {
  std::vector<Manifest> out;
  out.push_back(allow_deny_manifest("core:event", {"listen", "unlisten", "emit", "emit_to"}, true));
  out.push_back(allow_deny_manifest("core:window", {"start_dragging", "internal_toggle_maximize"}, false));
  out.push_back(allow_deny_manifest("deep-link", {"get_current"}, true));

  Manifest opener = allow_deny_manifest("opener", {"open_url"}, false);
  // A scope of addresses the opener may open; it grants no command by itself.
  opener.permissions.push_back(
      Permission{"allow-default-urls", "The opener's default address scope.", {}, {}});
  out.push_back(std::move(opener));
  return out;
}

}  // namespace platform::acl
