#include "platform/app/app.h"

namespace platform::app {

webview::SchemeResponse App::serve_asset(const std::string& path) {
  webview::SchemeResponse response;
  std::string key = path.empty() || path == "/" ? "/index.html" : path;
  if (key.front() != '/') key.insert(key.begin(), '/');
  if (!context_.assets) {
    response.status = 404;
    return response;
  }
  auto bytes = context_.assets->get(key);
  if (!bytes) {
    response.status = 404;
    response.content_type = "text/plain";
    return response;
  }
  response.body = std::move(*bytes);
  response.content_type = std::string(assets::mime_type_for(key));
  response.headers.push_back(
      {"Content-Security-Policy",
       assets::csp_with_hashes(context_.content_security_policy, *context_.assets, key, {})});
  response.headers.push_back({"Cache-Control", "no-store"});
  // The engine sets up its connection there, TLS included, while the page
  // loads rather than at the page's first request. Anonymous, as a no-cors
  // request to another origin is.
  if (response.content_type.starts_with("text/html"))
    for (const auto& origin : asset_preconnects_)
      response.headers.push_back({"Link", "<" + origin + ">; rel=preconnect; crossorigin"});
  return response;
}

}  // namespace platform::app
