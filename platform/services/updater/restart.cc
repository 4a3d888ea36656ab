#include "platform/services/updater/restart.h"

#include "platform/base/fatal.h"
#include "platform/runtime/process.h"
#include "platform/services/updater/quote.h"

namespace platform::updater {

void exec_program(const std::string& path) {
  platform::fatal("cannot restart " + quote(path) + ": " + runtime::exec_program(path).message);
}

}  // namespace platform::updater
