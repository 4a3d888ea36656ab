#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/capability.h"
#include "platform/acl/manifest.h"
#include "platform/base/result.h"
#include "platform/url/url.h"

namespace platform::acl {

// Who is calling a command, as the native side learned it (never from what the
// page sent).
struct Caller {
  std::string window_label;
  std::string webview_label;
  bool local = false;                        // one of the framework's own asset pages
  const platform::url::Url* page = nullptr;  // the remote page address when !local
};

// The platform name capabilities are matched against ("linux" here).
std::string_view current_platform();

// The resolved access rules: a static part built once from the manifests and
// the configured capabilities, and a run-time part that capabilities can be
// added to later. Every permission is resolved to command grants up front so
// that check() is a hash lookup and a few pattern matches.
class Authority {
 public:
  // Fails, with a text naming the culprit, on a malformed manifest, a capability
  // naming a permission that no manifest declares, a bad remote pattern or a
  // repeated capability identifier. Capabilities restricted to other platforms
  // are checked but grant nothing.
  static Result<Authority> build(std::vector<Manifest> manifests, const std::vector<Capability>& capabilities,
                                 std::string platform = std::string(current_platform()));

  Authority(Authority&&) noexcept;
  Authority& operator=(Authority&&) noexcept;
  ~Authority();

  // Adds a run-time capability, all or nothing, under the authority's lock;
  // refused for the same reasons as build().
  Status add_capability(const Capability& capability);

  // Allowed only when some grant of `command_key` covers the caller and no
  // denial does. Otherwise the error "Command <command_key> not allowed by ACL".
  // Safe to call from any thread, also while add_capability() runs.
  Status check(std::string_view command_key, const Caller& caller) const;

  // The command keys the static part grants (denials not applied), sorted.
  std::vector<std::string> statically_granted_commands() const;

 private:
  struct Impl;
  explicit Authority(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::acl
