// Verifies one file against a minisign signature and public key, as
// `minisign -V -p KEY -x SIG -m FILE` does, for timing the two side by side.
// usage: verify_bench FILE SIGNATURE_FILE PUBLIC_KEY_FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/services/updater/minisign.h"

namespace {

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE SIGNATURE_FILE PUBLIC_KEY_FILE\n", argv[0]);
    return 2;
  }
  platform::UniqueFd fd(::open(argv[1], O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  auto size = static_cast<std::size_t>(st.st_size);
  // Mapped, not copied: the digest reads the page cache in place.
  void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0) : nullptr;
  if (map == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  if (map) ::madvise(map, size, MADV_SEQUENTIAL);
  std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(map), size);
  auto status = platform::services::updater::verify_minisign(data, slurp(argv[2]), slurp(argv[3]));
  if (map) ::munmap(map, size);
  if (!status) {
    std::fprintf(stderr, "%s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
