#include "platform/acl/permission_index.h"

#include <unordered_set>

#include "platform/acl/identifier.h"

namespace platform::acl {
namespace {

bool is_valid_owner(std::string_view owner) {
  if (owner == kAppOwner) return true;
  constexpr std::string_view kCore = "core:";
  if (owner.starts_with(kCore)) owner.remove_prefix(kCore.size());
  return is_valid_name(owner);
}

std::string full_identifier(std::string_view owner, std::string_view name) {
  if (owner == kAppOwner) return std::string(name);
  std::string id(owner);
  id.push_back(':');
  id.append(name);
  return id;
}

}  // namespace

Result<PermissionIndex> PermissionIndex::build(const std::vector<Manifest>& manifests) {
  PermissionIndex index;
  std::unordered_set<std::string> owners;
  for (const Manifest& m : manifests) {
    if (!is_valid_owner(m.owner)) return make_error("invalid permission manifest owner '" + m.owner + "'");
    if (!owners.insert(m.owner).second)
      return make_error("permission manifest '" + m.owner + "' declared twice");

    StringMap<const Permission*> own;
    for (const Permission& p : m.permissions) {
      if (!is_valid_name(p.name)) {
        return make_error("invalid permission name '" + p.name + "' in manifest '" + m.owner + "'");
      }
      if (!own.emplace(p.name, &p).second) {
        return make_error("permission '" + p.name + "' declared twice in manifest '" + m.owner + "'");
      }
      ResolvedPermission r;
      for (const auto& c : p.allow) r.allow.push_back(command_key(m.owner, c));
      for (const auto& c : p.deny) r.deny.push_back(command_key(m.owner, c));
      index.by_identifier_.emplace(full_identifier(m.owner, p.name), std::move(r));
    }

    for (const PermissionSet& s : m.sets) {
      if (!is_valid_name(s.name)) {
        return make_error("invalid permission set name '" + s.name + "' in manifest '" + m.owner + "'");
      }
      ResolvedPermission r;
      for (const auto& member : s.permissions) {
        auto it = own.find(member);
        if (it == own.end()) {
          return make_error("permission set '" + full_identifier(m.owner, s.name) + "' names permission '" +
                            member + "' that its manifest does not declare");
        }
        for (const auto& c : it->second->allow) r.allow.push_back(command_key(m.owner, c));
        for (const auto& c : it->second->deny) r.deny.push_back(command_key(m.owner, c));
      }
      if (!index.by_identifier_.emplace(full_identifier(m.owner, s.name), std::move(r)).second) {
        return make_error("permission set '" + s.name + "' clashes with another name in manifest '" +
                          m.owner + "'");
      }
    }
  }
  return index;
}

const ResolvedPermission* PermissionIndex::find(std::string_view identifier) const {
  auto it = by_identifier_.find(identifier);
  return it == by_identifier_.end() ? nullptr : &it->second;
}

}  // namespace platform::acl
