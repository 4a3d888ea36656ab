#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/authority.h"
#include "platform/acl/label_pattern.h"
#include "platform/acl/permission_index.h"
#include "platform/acl/remote_pattern.h"

namespace platform::acl {

// The callers one capability covers, compiled once.
struct Scope {
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  bool local = false;
  std::vector<RemotePattern> remote;

  bool covers(const Caller& caller) const;
};

Result<std::unique_ptr<Scope>> compile_scope(const Capability& capability);

// Command key -> the scopes that grant it and the scopes that refuse it.
class GrantTable {
 public:
  // Enters every command of `permission` for `scope`, which the table then owns.
  void add(const ResolvedPermission& permission, const Scope* scope);
  void adopt(std::unique_ptr<Scope> scope) { scopes_.push_back(std::move(scope)); }
  void merge(GrantTable&& other);

  enum class Verdict { kNone, kAllowed, kDenied };
  Verdict judge(std::string_view command_key, const Caller& caller) const;

  std::vector<std::string> granted_commands() const;

 private:
  struct Rules {
    std::vector<const Scope*> allow;
    std::vector<const Scope*> deny;
  };
  StringMap<Rules> rules_;
  std::vector<std::unique_ptr<Scope>> scopes_;
};

}  // namespace platform::acl
