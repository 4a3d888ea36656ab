#include "platform/services/single_instance/single_instance_plugin.h"

#include <glib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/app/app.h"
#include "platform/base/log.h"
#include "platform/runtime/process.h"
#include "platform/runtime/sanitizers.h"
#include "platform/services/single_instance/instance_directory.h"

namespace platform::services::single_instance {

// Launches taken before the application's set-up step has run wait here: the
// callback may rely on what set-up makes.
struct SingleInstancePlugin::Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  void wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  static gboolean open_now(gpointer data) {
    auto* gate = static_cast<Gate*>(data);
    {
      std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->opened.notify_all();
    return G_SOURCE_REMOVE;
  }
};

SingleInstancePlugin::SingleInstancePlugin(Callback callback, Resolver resolve)
    : callback_(std::move(callback)), resolve_(std::move(resolve)) {}

SingleInstancePlugin::~SingleInstancePlugin() = default;

Status SingleInstancePlugin::setup(app::App& app) {
  auto dir = instance_directory(app.context().identifier);
  if (!dir) {
    // Without a private place for the endpoint this process runs on its own,
    // neither listening nor handing over.
    log_line("single-instance", "running alone: " + dir.message());
    return {};
  }
  Launch launch{runtime::process_arguments(), runtime::working_directory().value_or("")};
  if (resolve_) launch.args = resolve_(std::move(launch.args), launch.cwd);
  auto claim = claim_endpoint(*dir, launch);
  if (!claim) return claim.error();
  if (std::holds_alternative<HandedOver>(*claim)) {
    std::fflush(nullptr);
    platform::runtime::check_leaks_before_exit();
    ::_exit(0);
  }
  if (auto* refused = std::get_if<NotTaken>(&*claim)) {
    // Ending here would drop what this launch was given; it is served by this
    // process instead, beside the owner that does not answer.
    log_line("single-instance",
             "the running instance did not take this launch (" + refused->reason + "); running alone");
    return {};
  }
  // The set-up step is queued on the main loop at default priority when the
  // application runs; an idle source of lower priority runs only after it.
  gate_ = std::make_unique<Gate>();
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &Gate::open_now, gate_.get(), nullptr);
  app::App* owner = &app;
  Gate* gate = gate_.get();
  listener_ = std::make_unique<Listener>(std::get<Owner>(std::move(*claim)).socket,
                                         [this, owner, gate](Launch launch) {
                                           gate->wait();
                                           if (callback_)
                                             callback_(*owner, std::move(launch.args), std::move(launch.cwd));
                                         });
  return {};
}

}  // namespace platform::services::single_instance
