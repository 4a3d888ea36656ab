#include "src/state/opened_file_set.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/base/unique_fd.h"
#include "platform/paths/open_without_links.h"

namespace dazo_desktop::state {

std::optional<FileIdentity> identity_at(const std::string& path) {
  // O_PATH opens nothing: a FIFO or a device at the path is only looked at.
  platform::UniqueFd fd(platform::paths::open_without_links(path.c_str(), O_PATH));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

void OpenedFileSet::insert(const std::string& canonical) {
  if (auto found = identity_at(canonical)) files_.insert_or_assign(canonical, *found);
}

std::optional<FileIdentity> OpenedFileSet::identity(const std::string& canonical) const {
  auto it = files_.find(canonical);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::set<std::string> OpenedFileSet::paths() const {
  std::set<std::string> out;
  for (const auto& [path, identity] : files_) out.insert(path);
  return out;
}

}  // namespace dazo_desktop::state
