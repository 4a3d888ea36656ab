#include "platform/acl/authority.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "platform/acl/grant_table.h"
#include "platform/acl/permission_index.h"

namespace platform::acl {

struct Authority::Impl {
  std::string platform;
  PermissionIndex index;
  GrantTable fixed;  // read-only once built

  mutable std::shared_mutex mu;
  GrantTable added;                             // guarded by mu
  std::unordered_set<std::string> identifiers;  // guarded by mu

  // Resolves one capability into a table of its own, touching nothing shared,
  // so a refused capability leaves no trace.
  Result<GrantTable> resolve(const Capability& capability) const {
    if (capability.identifier.empty()) return make_error("a capability needs an identifier");
    auto scope = compile_scope(capability);
    if (!scope.ok()) return std::move(scope).error();

    std::vector<const ResolvedPermission*> resolved;
    for (const auto& id : capability.permissions) {
      require_valid_permission_identifier(id);
      const ResolvedPermission* p = index.find(id);
      if (p == nullptr) {
        return make_error("capability '" + capability.identifier + "' names permission '" + id +
                          "', which no manifest declares");
      }
      resolved.push_back(p);
    }

    GrantTable table;
    const auto& only = capability.platforms;
    if (only && std::find(only->begin(), only->end(), platform) == only->end()) return table;
    for (const ResolvedPermission* p : resolved) table.add(*p, scope->get());
    table.adopt(std::move(*scope));
    return table;
  }
};

std::string_view current_platform() {
#if defined(__linux__)
  return "linux";
#else
#error "no platform name for this target"
#endif
}

Authority::Authority(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Authority::Authority(Authority&&) noexcept = default;
Authority& Authority::operator=(Authority&&) noexcept = default;
Authority::~Authority() = default;

Result<Authority> Authority::build(std::vector<Manifest> manifests,
                                   const std::vector<Capability>& capabilities, std::string platform) {
  auto index = PermissionIndex::build(manifests);
  if (!index.ok()) return std::move(index).error();
  auto impl = std::make_unique<Impl>();
  impl->platform = std::move(platform);
  impl->index = std::move(*index);
  for (const Capability& c : capabilities) {
    if (!impl->identifiers.insert(c.identifier).second) {
      return make_error("capability '" + c.identifier + "' is declared twice");
    }
    auto table = impl->resolve(c);
    if (!table.ok()) return std::move(table).error();
    impl->fixed.merge(std::move(*table));
  }
  return Authority(std::move(impl));
}

Status Authority::add_capability(const Capability& capability) {
  auto table = impl_->resolve(capability);
  if (!table.ok()) return std::move(table).error();
  std::unique_lock lock(impl_->mu);
  if (!impl_->identifiers.insert(capability.identifier).second) {
    return make_error("capability '" + capability.identifier + "' already exists");
  }
  impl_->added.merge(std::move(*table));
  return {};
}

Status Authority::check(std::string_view command_key, const Caller& caller) const {
  using Verdict = GrantTable::Verdict;
  Verdict fixed = impl_->fixed.judge(command_key, caller);
  Verdict added;
  {
    std::shared_lock lock(impl_->mu);
    added = impl_->added.judge(command_key, caller);
  }
  if (fixed != Verdict::kDenied && added != Verdict::kDenied &&
      (fixed == Verdict::kAllowed || added == Verdict::kAllowed)) {
    return {};
  }
  std::string text = "Command ";
  text.append(command_key);
  text.append(" not allowed by ACL");
  return make_error(std::move(text));
}

std::vector<std::string> Authority::statically_granted_commands() const {
  return impl_->fixed.granted_commands();
}

}  // namespace platform::acl
