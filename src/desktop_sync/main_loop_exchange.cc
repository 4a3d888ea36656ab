#include "src/desktop_sync/main_loop_exchange.h"

#include <glib-unix.h>
#include <glib.h>

#include <memory>
#include <utility>

#include "platform/runtime/main_thread.h"
#include "platform/runtime/threads.h"
#include "src/desktop_sync/pipe_discard.h"

namespace dazo_desktop::desktop_sync {
namespace {

struct Watch {
  Watch(StartedExchange e, ExchangeDone d) : exchange(std::move(e)), done(std::move(d)) {}
  StartedExchange exchange;
  ExchangeDone done;
  StartedExchange::Waits registered{};
  gpointer tags[4] = {};
};

struct ExchangeSource {
  GSource source;
  Watch* watch;
};

// Brings the source's descriptors in line with what the exchange awaits now.
void follow(GSource* source, Watch& watch) {
  const StartedExchange::Waits wanted = watch.exchange.waits();
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const pollfd& now = wanted[i];
    pollfd& before = watch.registered[i];
    if (watch.tags[i] && now.fd == before.fd && now.events == before.events) continue;
    if (watch.tags[i]) g_source_remove_unix_fd(source, watch.tags[i]);
    watch.tags[i] =
        now.fd >= 0 ? g_source_add_unix_fd(source, now.fd, static_cast<GIOCondition>(now.events)) : nullptr;
    before = now;
  }
}

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
  Watch& watch = *reinterpret_cast<ExchangeSource*>(source)->watch;
  StartedExchange::Waits ready = watch.registered;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    ready[i].revents = watch.tags[i] ? static_cast<short>(g_source_query_unix_fd(source, watch.tags[i])) : 0;
    if (!watch.tags[i]) ready[i].fd = -1;
  }
  if (!watch.exchange.advance(ready)) {
    follow(source, watch);
    return G_SOURCE_CONTINUE;
  }
  ExchangeDone done = std::move(watch.done);
  done(std::move(watch.exchange).result());
  return G_SOURCE_REMOVE;
}

void finalize(GSource* source) { delete reinterpret_cast<ExchangeSource*>(source)->watch; }

GSourceFuncs kExchangeFuncs = {nullptr, nullptr, dispatch, finalize, nullptr, nullptr};

}  // namespace

void finish_on_main_loop(StartedExchange exchange, ExchangeDone done) {
  if (!exchange.end_is_awaitable()) {
    auto held = std::make_shared<Watch>(std::move(exchange), std::move(done));
    platform::runtime::spawn_detached(
        [held] {
          auto result =
              std::make_shared<platform::Result<nlohmann::json>>(std::move(held->exchange).finish());
          platform::runtime::post_to_main([held, result] { held->done(std::move(*result)); });
        },
        kThreadFailure);
    return;
  }
  GSource* source = g_source_new(&kExchangeFuncs, sizeof(ExchangeSource));
  auto* watch = new Watch(std::move(exchange), std::move(done));
  reinterpret_cast<ExchangeSource*>(source)->watch = watch;
  // Below drawing: a sidecar that floods its pipes never holds up the window.
  g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
  g_source_set_name(source, "sync sidecar exchange");
  follow(source, *watch);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace dazo_desktop::desktop_sync
