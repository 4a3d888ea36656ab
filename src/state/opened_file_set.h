#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace dazo_desktop::state {

// Which file a path named when the user opened it. Whatever is put at that
// path since (a link, a FIFO, a device, another file renamed over it) has
// another identity.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what is at an absolute path now, found without following
// any link on the way; nothing when there is nothing to find.
std::optional<FileIdentity> identity_at(const std::string& path);

// The canonical paths the user opened, each with the identity its file had
// then. Not locked itself: Desktop keeps it behind its own lock.
class OpenedFileSet {
 public:
  // Records the file now at a canonical path; opening it again records the
  // file found then. A path with nothing at it is not recorded.
  void insert(const std::string& canonical);
  bool contains(const std::string& canonical) const { return files_.contains(canonical); }
  std::optional<FileIdentity> identity(const std::string& canonical) const;
  std::set<std::string> paths() const;

 private:
  std::map<std::string, FileIdentity> files_;
};

}  // namespace dazo_desktop::state
