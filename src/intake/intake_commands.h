#pragma once

#include <nlohmann/json.hpp>

#include "platform/app/app.h"
#include "platform/ipc/reply.h"

namespace dazo_desktop::intake {

// The intake queue is not kept by this shell: each command takes its
// arguments, keeps nothing and answers a fixed value, so a page sees an empty
// queue and no stored token.

// {"items":[],"group_path":null}, in that order.
nlohmann::ordered_json empty_queue_reply();

platform::Result<platform::ipc::Reply> intake_drain_queue(platform::app::App& app,
                                                          const platform::ipc::Invoke& call);
platform::Result<platform::ipc::Reply> intake_mark_posted(platform::app::App& app,
                                                          const platform::ipc::Invoke& call);
platform::Result<platform::ipc::Reply> intake_read_bearer(platform::app::App& app,
                                                          const platform::ipc::Invoke& call);
platform::Result<platform::ipc::Reply> intake_store_bearer(platform::app::App& app,
                                                           const platform::ipc::Invoke& call);
platform::Result<platform::ipc::Reply> intake_write_config(platform::app::App& app,
                                                           const platform::ipc::Invoke& call);

}  // namespace dazo_desktop::intake
