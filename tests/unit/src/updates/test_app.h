#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/acl/authority.h"
#include "platform/app/app.h"
#include "src/updates/updates_setup.h"

namespace updates_test {

// A real application with the updater plugin and these updater settings; it
// needs a display (one per process, as in the shell).
inline platform::app::App& build_test_app(const nlohmann::json& updater_settings) {
  platform::app::Builder builder;
  builder.plugin(dazo_desktop::updates::updater_plugin());
  platform::app::Context context;
  context.product_name = "Updates Test";
  context.version = "0.9.1";
  context.identifier = "example.updates.test";
  context.package = {"Updates Test", "0.9.1", "update tests", "updates-test"};
  context.plugin_settings = {{"updater", updater_settings}};
  auto authority = platform::acl::Authority::build({}, {});
  if (!authority) throw std::runtime_error(authority.message());
  context.authority = std::make_shared<platform::acl::Authority>(std::move(authority).value());
  auto app = builder.build(std::move(context));
  if (!app) throw std::runtime_error(app.message());
  return **app;
}

}  // namespace updates_test
