#include "src/updates/update_action.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/base/handle.h"
#include "src/updates/pending.h"
#include "src/updates/update_check.h"

namespace dazo_desktop::updates {
namespace {

using DirPtr = platform::Handle<DIR*, ::closedir>;

// Nothing held open here (a listening single-instance endpoint above all) may
// reach the new program, or it would find its own endpoint taken.
void close_descriptors_on_exec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: walk the open descriptors.
  DirPtr dir(::opendir("/proc/self/fd"));
  if (!dir) return;
  const int own = ::dirfd(dir.get());
  while (dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name || fd <= 2 || fd == own) continue;
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

bool has_pending_update(platform::app::App& app) {
  auto* pending = app.try_state<imp::Pending>();
  if (!pending) return false;
  std::lock_guard lock(pending->mutex);
  return pending->value.has_value();
}

void run_update_action(platform::app::App& app) {
  std::optional<PendingUpdate> taken = imp::take_pending(app.state<imp::Pending>());
  if (!taken) {
    update_check_task(app);
    return;
  }
  bool installed = false;
  if (auto updater = make_app_updater(app))
    installed = static_cast<bool>(updater->install(taken->update, taken->bytes));
  // A failed install is dropped without a word; the next attempt downloads it again.
  taken.reset();
  if (!installed) return;
  close_descriptors_on_exec();
  // Runs the exit hooks (window geometry is saved), then executes the program
  // path again: the file the install has just replaced.
  app.restart();
}

}  // namespace dazo_desktop::updates
