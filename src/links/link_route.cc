#include "src/links/link_route.h"

#include <filesystem>

#include "platform/url/url.h"

namespace dazo_desktop::links {

LinkRoute route_link(state::Desktop& desktop, const std::string& text) {
  auto parsed = platform::url::parse(text);
  if (!parsed || parsed->scheme() != "file") return LinkRoute::Send;
  auto path = platform::url::to_file_path(*parsed);
  if (!path) return LinkRoute::Send;
  std::error_code ec;
  auto canonical = std::filesystem::canonical(*path, ec);
  if (!ec) {
    std::lock_guard lock(desktop.opened_files_mutex);
    desktop.opened_files.insert(canonical.string());
  }
  // Decided under the list's lock: a page seated between a look at the flag
  // and the append would have its list flushed before this link was in it.
  std::lock_guard lock(desktop.pending_links_mutex);
  if (desktop.seated.load()) return LinkRoute::Send;
  desktop.pending_links.push_back(text);
  return LinkRoute::Queued;
}

std::vector<std::string> seat_and_take_pending(state::Desktop& desktop) {
  std::vector<std::string> taken;
  std::lock_guard lock(desktop.pending_links_mutex);
  desktop.seated.store(true);
  taken.swap(desktop.pending_links);
  return taken;
}

}  // namespace dazo_desktop::links
