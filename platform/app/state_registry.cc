#include "platform/app/state_registry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace platform::app {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  return name;
}

Error unmanaged_state(std::string_view field, std::string_view command) {
  return make_error("state not managed for field `" + std::string(field) + "` on command `" +
                    std::string(command) + "`. You must call `.manage()` before using this command");
}

}  // namespace platform::app
