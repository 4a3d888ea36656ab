#include "platform/services/opener/opener_plugin.h"

#include "platform/ipc/args.h"
#include "platform/services/opener/opener.h"

namespace platform::services::opener {

bool OpenerPlugin::invoke(app::App&, ipc::Invoke& call) {
  if (call.command() != "open_url") return false;
  auto address = ipc::Args(call).text("url");
  if (!address) {
    call.reject(address.message());
    return true;
  }
  if (auto opened = open_url(*address); !opened)
    call.reject(opened.message());
  else
    call.resolve(nlohmann::json());
  return true;
}

}  // namespace platform::services::opener
