#pragma once

namespace platform::paths {

// open(2) of an absolute path that follows no symbolic link in any component,
// so a parent directory swapped for a link cannot redirect it (ELOOP or
// ENOTDIR then). Kernels without openat2 get a walk one component at a time.
// O_CLOEXEC is always added. Returns the descriptor, or -1 with errno set.
int open_without_links(const char* path, int flags);

// The walk itself, for kernels without openat2.
int open_without_links_by_walk(const char* path, int flags);

}  // namespace platform::paths
