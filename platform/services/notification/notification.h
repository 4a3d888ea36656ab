#pragma once

#include <optional>
#include <string>

#include "platform/app/plugin.h"

namespace platform::services::notification {

// A desktop notification: a title and, when given, a body.
struct Notification {
  std::string title;
  std::optional<std::string> body;
};

// Hands the notification to the freedesktop notification service on the
// session bus and returns at once; the answer is not awaited. A desktop
// without the service, or without a session bus, drops it.
void show(std::string app_name, Notification notification);

// The notification service as a plugin of the application: it shows under the
// application's product name. It takes no page commands.
class NotificationPlugin : public app::Plugin {
 public:
  std::string name() const override { return "notification"; }
  Status setup(app::App& app) override;
  void notify(Notification notification) const;

 private:
  std::string app_name_;
};

}  // namespace platform::services::notification
