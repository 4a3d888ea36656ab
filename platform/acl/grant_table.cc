#include "platform/acl/grant_table.h"

#include <algorithm>

namespace platform::acl {
namespace {

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const LabelPattern& p) { return p.matches(label); });
}

}  // namespace

bool Scope::covers(const Caller& caller) const {
  if (!any_matches(windows, caller.window_label)) return false;
  if (!webviews.empty() && !any_matches(webviews, caller.webview_label)) return false;
  if (caller.local) return local;
  if (caller.page == nullptr) return false;
  return std::any_of(remote.begin(), remote.end(),
                     [&](const RemotePattern& p) { return p.matches(*caller.page); });
}

Result<std::unique_ptr<Scope>> compile_scope(const Capability& capability) {
  auto scope = std::make_unique<Scope>();
  for (const auto& w : capability.windows) scope->windows.emplace_back(w);
  for (const auto& w : capability.webviews) scope->webviews.emplace_back(w);
  scope->local = capability.local;
  for (const auto& text : capability.remote_urls) {
    auto pattern = RemotePattern::parse(text);
    if (!pattern.ok()) return make_error("capability '" + capability.identifier + "': " + pattern.message());
    scope->remote.push_back(std::move(*pattern));
  }
  return scope;
}

void GrantTable::add(const ResolvedPermission& permission, const Scope* scope) {
  for (const auto& key : permission.allow) rules_[key].allow.push_back(scope);
  for (const auto& key : permission.deny) rules_[key].deny.push_back(scope);
}

void GrantTable::merge(GrantTable&& other) {
  for (auto& [key, rules] : other.rules_) {
    Rules& mine = rules_[key];
    mine.allow.insert(mine.allow.end(), rules.allow.begin(), rules.allow.end());
    mine.deny.insert(mine.deny.end(), rules.deny.begin(), rules.deny.end());
  }
  for (auto& scope : other.scopes_) scopes_.push_back(std::move(scope));
  other.rules_.clear();
  other.scopes_.clear();
}

GrantTable::Verdict GrantTable::judge(std::string_view command_key, const Caller& caller) const {
  auto it = rules_.find(command_key);
  if (it == rules_.end()) return Verdict::kNone;
  const Rules& r = it->second;
  auto covers = [&](const Scope* s) { return s->covers(caller); };
  if (std::any_of(r.deny.begin(), r.deny.end(), covers)) return Verdict::kDenied;
  if (std::any_of(r.allow.begin(), r.allow.end(), covers)) return Verdict::kAllowed;
  return Verdict::kNone;
}

std::vector<std::string> GrantTable::granted_commands() const {
  std::vector<std::string> out;
  for (const auto& [key, rules] : rules_) {
    if (!rules.allow.empty()) out.push_back(key);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace platform::acl
