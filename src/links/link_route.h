#pragma once

#include <string>

#include "src/state/desktop.h"

namespace dazo_desktop::links {

enum class LinkRoute { Queued, Send };

// The state part of routing one link: a file address whose file exists is
// recorded by its canonical path, and until the page is seated a file address
// is queued as received. Everything else, and file links once the page is
// seated, is to be sent at once.
LinkRoute route_link(state::Desktop& desktop, const std::string& text);

}  // namespace dazo_desktop::links
