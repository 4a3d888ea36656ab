#include "src/config/generated_context.h"

#include "dazo_boot_assets.h"
#include "dazo_window_icon.h"
#include "platform/app/schemes.h"
#include "platform/base/fatal.h"
#include "platform/semver/semver.h"
#include "src/access/access_rules.h"
#include "src/config/build_config.h"
#include "src/config/overrides.h"

namespace dazo_desktop::config {

std::string content_security_policy() {
  return std::string("default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; ") +
         "connect-src " + std::string(platform::app::kIpcScheme) + ": " +
         std::string(platform::app::kIpcLocalOrigin) + " https:";
}

platform::app::Context generated_context() {
  platform::app::Context context;
  context.product_name = kProductName;
  context.version = kVersion;
  if (!platform::semver::parse(kVersion)) platform::fatal(std::string("version is not semver: ") + kVersion);
  context.identifier = build::kAppIdentifier;
  context.content_security_policy = content_security_policy();
  context.bridge_global = kBridgeGlobal;
  context.file_reply_commands = {"desktop_read_file"};
  context.assets = embedded_assets();
  context.default_window_icon = platform::webview::Icon{32, 32, kWindowIcon.data()};
  context.package = {kProductName, kVersion, "DAZO desktop shell", "dazo-desktop"};
  context.plugin_settings = {
      {"deep-link", {{"desktop", {{"schemes", {"dazo"}}}}}},
      {"updater",
       {{"endpoints", {build_value("DAZO_UPDATE_ENDPOINT", build::kUpdateEndpoint)}},
        {"pubkey", build_value("DAZO_UPDATE_PUBKEY", build::kUpdatePubkey)}}},
  };
  auto authority = access::build_authority();
  if (!authority) platform::fatal("the compiled-in access rules do not resolve: " + authority.message());
  context.authority = std::make_shared<platform::acl::Authority>(std::move(authority).value());
  return context;
}

}  // namespace dazo_desktop::config
