#include "platform/services/updater/quote.h"

#include "platform/base/text.h"

namespace platform::services::updater {

std::string quote(std::string_view text) { return quote_for_diagnostic(text, 200); }

}  // namespace platform::services::updater
