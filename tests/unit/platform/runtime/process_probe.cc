// Run by process_test as a copy of itself: reports what the process module
// sees, optionally after an update-like rename of a new file over its own.
//   process_probe OUT path               write program_path()
//   process_probe OUT replace-path       replace own file, then write program_path()
//   process_probe OUT replace-restart .. replace own file, hold a descriptor open
//                                        and exec program_path(); the new image
//                                        writes its arguments and open descriptors
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime/process.h"

namespace {

constexpr int kHeldFd = 57;

void replace_own_file() {
  auto path = platform::runtime::program_path();
  if (!path) std::exit(10);
  const std::string fresh = *path + ".new";
  std::filesystem::copy_file(*path, fresh, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(fresh, *path);
}

int write_report(const std::string& out, const std::string& text) {
  std::ofstream(out) << text;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string out = argv[1];
  const std::string mode = argv[2];
  if (std::getenv("PROCESS_PROBE_RESTARTED")) {
    std::string text;
    for (const auto& a : platform::runtime::process_arguments()) text += "arg:" + a + "\n";
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      text += "fd:" + e.path().filename().string() + "\n";
    return write_report(out, text);
  }
  if (mode == "replace-path" || mode == "replace-restart") replace_own_file();
  auto path = platform::runtime::program_path();
  if (!path) return write_report(out, "error:" + path.message());
  if (mode != "replace-restart") return write_report(out, *path);
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);  // not close-on-exec
  if (sock < 0 || ::dup2(sock, kHeldFd) != kHeldFd || ::listen(kHeldFd, 1) != 0) return 3;
  ::setenv("PROCESS_PROBE_RESTARTED", "1", 1);
  auto failure = platform::runtime::exec_program(*path);
  return write_report(out, "exec failed: " + failure.message);
}
