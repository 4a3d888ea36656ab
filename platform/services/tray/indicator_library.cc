#include "platform/services/tray/indicator_library.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::services::tray {
namespace {

struct Loaded {
  IndicatorLibrary library{};
  bool ok = false;
  std::string why;
};

template <class F>
bool resolve(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

Loaded load() {
  Loaded loaded;
  for (const char* soname : {"libayatana-appindicator3.so.1", "libappindicator3.so.1"}) {
    // Kept open for the life of the process: its GObject types cannot be unloaded.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (!loaded.why.empty()) loaded.why += "; ";
      loaded.why += dlerror();
      continue;
    }
    IndicatorLibrary& lib = loaded.library;
    if (resolve(handle, "app_indicator_new_with_path", lib.new_with_path) &&
        resolve(handle, "app_indicator_set_status", lib.set_status) &&
        resolve(handle, "app_indicator_set_menu", lib.set_menu) &&
        resolve(handle, "app_indicator_set_title", lib.set_title) &&
        resolve(handle, "app_indicator_set_secondary_activate_target", lib.set_secondary_activate_target)) {
      lib.soname = soname;
      loaded.ok = true;
      return loaded;
    }
    if (!loaded.why.empty()) loaded.why += "; ";
    loaded.why += std::string(soname) + " lacks an entry point the tray needs";
    dlclose(handle);
  }
  return loaded;
}

}  // namespace

const IndicatorLibrary* indicator_library(std::string* why) {
  static const Loaded loaded = load();
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace platform::services::tray
