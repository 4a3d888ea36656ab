#include "platform/services/badge/badge.h"

#include <map>
#include <utility>

#include "platform/base/native_library.h"
#include "platform/runtime/main_thread.h"

namespace platform::services::badge {
namespace {

struct UnityLibrary {
  NativeLibrary library;
  void* (*entry_for_desktop_id)(const char* desktop_id) = nullptr;
  void (*set_count)(void* entry, int64_t count) = nullptr;
  void (*set_count_visible)(void* entry, int visible) = nullptr;
};

const UnityLibrary* unity() {
  // Kept open for the life of the process, like the entries it makes.
  static const UnityLibrary* library =
      keep_library_table<UnityLibrary>("libunity.so.9", [](const NativeLibrary& so, UnityLibrary& lib) {
        return so.bind("unity_launcher_entry_get_for_desktop_id", lib.entry_for_desktop_id) &&
               so.bind("unity_launcher_entry_set_count", lib.set_count) &&
               so.bind("unity_launcher_entry_set_count_visible", lib.set_count_visible);
      });
  return library;
}

}  // namespace

Status set_count(const std::string& desktop_id, std::optional<int64_t> count) {
  return runtime::run_on_main([&]() -> Status {
    const UnityLibrary* lib = unity();
    if (!lib) return make_error("no launcher badge on this desktop (libunity is missing)");
    // One entry per desktop id, kept: the library announces its state on the
    // session bus for as long as the entry lives. Main thread only.
    static std::map<std::string, void*> entries;
    void*& entry = entries[desktop_id];
    if (!entry) entry = lib->entry_for_desktop_id(desktop_id.c_str());
    if (!entry) return make_error("no launcher entry for " + desktop_id);
    if (count) {
      lib->set_count(entry, *count);
      lib->set_count_visible(entry, 1);
    } else {
      lib->set_count_visible(entry, 0);
    }
    return {};
  });
}

}  // namespace platform::services::badge
