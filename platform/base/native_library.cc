#include "platform/base/native_library.h"

namespace platform {

Result<NativeLibrary> NativeLibrary::open(const std::string& soname) {
  void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return make_error("cannot load " + soname + (why ? ": " + std::string(why) : std::string()));
  }
  return NativeLibrary(soname, handle);
}

void* NativeLibrary::address_of(const char* symbol_name) const { return ::dlsym(handle_.get(), symbol_name); }

}  // namespace platform
