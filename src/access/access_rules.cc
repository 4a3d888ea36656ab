#include "src/access/access_rules.h"

#include "device/plugin/device_permissions.h"
#include "platform/acl/framework_manifests.h"
#include "src/access/app_manifest.h"
#include "src/access/static_capabilities.h"

namespace dazo_desktop::access {

AccessRules access_rules() {
  AccessRules rules;
  rules.manifests.push_back(app_manifest());
  rules.manifests.push_back(dazo_device::device_manifest());
  for (auto& m : platform::acl::framework_manifests()) rules.manifests.push_back(std::move(m));
  rules.capabilities = static_capabilities();
  return rules;
}

platform::Result<platform::acl::Authority> build_authority() {
  AccessRules rules = access_rules();
  return platform::acl::Authority::build(std::move(rules.manifests), rules.capabilities);
}

}  // namespace dazo_desktop::access
