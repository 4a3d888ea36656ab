#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/plugin.h"
#include "platform/services/single_instance/instance_endpoint.h"

namespace platform::services::single_instance {

// One running instance per user and application. At set-up (the first plugin
// set up, before any window) the process either takes the instance or hands
// its argument list and working directory to the running one and ends with
// status 0. The callback runs on the service's own thread.
class SingleInstancePlugin : public app::Plugin {
 public:
  using Callback = std::function<void(app::App&, std::vector<std::string> args, std::string cwd)>;
  // Runs in the launching process on its own arguments before they are handed
  // over, where names that depend on the process (/proc/self) still mean it.
  using Resolver =
      std::function<std::vector<std::string>(std::vector<std::string> args, const std::string& cwd)>;
  explicit SingleInstancePlugin(Callback callback, Resolver resolve = {});
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }
  Status setup(app::App& app) override;

 private:
  struct Gate;
  Callback callback_;
  Resolver resolve_;
  std::unique_ptr<Gate> gate_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace platform::services::single_instance
