#pragma once

#include <string>
#include <vector>

#include "src/state/desktop.h"

namespace dazo_desktop::links {

enum class LinkRoute { Queued, Send };

// The state part of routing one link: a file address whose file exists is
// recorded by its canonical path, and until the page is seated a file address
// is queued as received. Everything else, and file links once the page is
// seated, is to be sent at once.
LinkRoute route_link(state::Desktop& desktop, const std::string& text);

// Marks the page seated and takes the waiting file links in arrival order.
// With route_link's decision under the same lock, every file link is either
// taken here or sent at once, never left behind in the list.
std::vector<std::string> seat_and_take_pending(state::Desktop& desktop);

}  // namespace dazo_desktop::links
