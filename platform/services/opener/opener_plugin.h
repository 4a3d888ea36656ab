#pragma once

#include "platform/app/plugin.h"

namespace platform::services::opener {

// "plugin:opener|open_url" {url}: opens a link outside, with the same scheme
// rule as open_url, whatever URL scope a capability grants.
class OpenerPlugin : public app::Plugin {
 public:
  std::string name() const override { return "opener"; }
  bool invoke(app::App& app, ipc::Invoke& call) override;
};

}  // namespace platform::services::opener
