#include "src/desktop_sync/sidecar_request.h"

namespace dazo_desktop::desktop_sync {
namespace {

nlohmann::json operation(const char* op) { return nlohmann::json{{"id", op}, {"op", op}}; }

}  // namespace

static_assert(SidecarRequest::kStopLine.size() == 32);

nlohmann::json SidecarRequest::ping() { return operation("ping"); }

nlohmann::json SidecarRequest::detect() { return operation("detect"); }

nlohmann::json SidecarRequest::doctor(const std::string& root) {
  nlohmann::json request = operation("doctor");
  request["root"] = root;
  return request;
}

nlohmann::json SidecarRequest::clone(const std::string& dir, const std::string& brain) {
  nlohmann::json request = operation("clone");
  request["dir"] = dir;
  request["brain"] = brain;
  return request;
}

nlohmann::json SidecarRequest::watch(const std::string& root) {
  nlohmann::json request = operation("watch");
  request["root"] = root;
  return request;
}

std::string SidecarRequest::line(const nlohmann::json& request) {
  // Arguments reach us as JSON text and so are UTF-8; replacing stray bytes
  // keeps the writer from throwing if that ever stops holding.
  return request.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace dazo_desktop::desktop_sync
