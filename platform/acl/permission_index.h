#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/acl/manifest.h"
#include "platform/base/result.h"

namespace platform::acl {

// What one permission identifier comes to: the command keys it grants and
// refuses (for a set, those of all its permissions).
struct ResolvedPermission {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// Every permission and set of every manifest, by full identifier.
class PermissionIndex {
 public:
  // Fails on a repeated or malformed owner, a malformed or repeated name, or a
  // set naming a permission its manifest does not declare.
  static Result<PermissionIndex> build(const std::vector<Manifest>& manifests);

  // nullptr when no manifest declares `identifier`.
  const ResolvedPermission* find(std::string_view identifier) const;

 private:
  StringMap<ResolvedPermission> by_identifier_;
};

}  // namespace platform::acl
