// A stand-in for the shell in the update-action tests: an application whose
// pending update is the package named in its environment. It picks the
// update item once; if it is still running afterwards it says so and exits 3.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "src/updates/pending.h"
#include "src/updates/update_action.h"
#include "test_app.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

int main() {
  using namespace dazo_desktop::updates;
  platform::app::App& app = updates_test::build_test_app(
      {{"endpoints", {"https://127.0.0.1:9/latest.json"}}, {"pubkey", env("PROBE_PUBKEY")}});
  app.on_exit([] { std::ofstream(env("PROBE_HOOK_MARKER")) << "exit hooks ran\n"; });

  auto pending = std::make_shared<Pending>();
  app.manage_shared(pending);
  std::ifstream package(env("PROBE_PACKAGE"), std::ios::binary);
  PendingUpdate update;
  update.update.version = "0.9.2";
  update.update.current_version = "0.9.1";
  update.update.download_url = "https://127.0.0.1:9/package";
  update.update.signature = env("PROBE_SIGNATURE");
  update.bytes.assign(std::istreambuf_iterator<char>(package), std::istreambuf_iterator<char>());
  store_pending(*pending, std::move(update));

  // A descriptor without close-on-exec, as a careless library might hold one.
  int leaky = ::socket(AF_INET, SOCK_STREAM, 0);
  if (leaky < 0 || ::dup2(leaky, 57) != 57 || ::listen(57, 1) != 0) return 4;

  run_update_action(app);
  std::printf("still running; pending=%d\n", has_pending_update(app) ? 1 : 0);
  // Leaves as the shell does: the application lives until the process ends.
  std::fflush(nullptr);
  _exit(3);
}
