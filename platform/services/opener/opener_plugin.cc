#include "platform/services/opener/opener_plugin.h"

#include "platform/ipc/args.h"
#include "platform/ipc/reply.h"
#include "platform/services/opener/opener.h"

namespace platform::services::opener {
namespace {

Result<ipc::Reply> open_url_command(const ipc::Invoke& call) {
  auto address = ipc::Args(call).text("url");
  if (!address) return address.error();
  if (auto opened = open_url(*address); !opened) return opened.error();
  return nlohmann::json();
}

}  // namespace

bool OpenerPlugin::invoke(app::App&, ipc::Invoke& call) {
  if (call.command() != "open_url") return false;
  ipc::answer(call, open_url_command(call));
  return true;
}

}  // namespace platform::services::opener
