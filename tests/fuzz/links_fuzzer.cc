// A launch's arguments and a deep-link announcement give the addresses the
// shell routes, never a crash; every address given is already in its
// normalised form, so parsing it again changes nothing.
//
// The input's lines: the working directory first ("-" for none), then the
// arguments after the program path. A leading "@" in any line stands for a
// scratch directory holding "a.txt", "sp ace.txt" and "dir/b%20.txt", so that
// arguments can name files that exist. The whole input is also read as the
// JSON payload of one deep-link announcement.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/deep_link/scheme_links.h"
#include "platform/url/url.h"
#include "src/links/argument_rule.h"
#include "src/links/deep_link_urls.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

const std::string& scratch() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "links-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::filesystem::create_directory(pattern + "/dir");
    for (const char* name : {"/a.txt", "/sp ace.txt", "/dir/b%20.txt"}) std::ofstream(pattern + name) << "x";
    return pattern;
  }();
  return dir;
}

std::string expand(std::string_view line) {
  if (!line.empty() && line.front() == '@') return scratch() + std::string(line.substr(1));
  return std::string(line);
}

void check_normalised(const std::string& address) {
  auto again = platform::url::parse(address);
  check(again.ok() && again->href() == address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    lines.push_back(expand(input.substr(start, end - start)));
    start = end + 1;
  }
  std::optional<std::string> cwd;
  if (lines.front() != "-") cwd = lines.front();
  std::vector<std::string> args = {"dazo-desktop"};
  args.insert(args.end(), lines.begin() + 1, lines.end());

  const auto files = dazo_desktop::links::startup_file_urls(args, cwd);
  check(files.size() < args.size());
  for (const auto& address : files) {
    check(address.rfind("file:///", 0) == 0);
    check_normalised(address);
  }

  if (auto link = platform::services::deep_link::link_argument(args, {"dazo"})) {
    check(args.size() == 2 && link->scheme() == "dazo");
    check_normalised(link->href());
  }

  // The arguments as one announcement, and the input itself as one.
  nlohmann::json listed = nlohmann::json::array();
  for (std::size_t i = 1; i < args.size(); ++i) listed.push_back(args[i]);
  for (const auto& payload :
       {listed, nlohmann::json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false)}) {
    if (auto urls = dazo_desktop::links::deep_link_urls(payload)) {
      check(payload.is_array() && urls->size() == payload.size());
      for (const auto& address : *urls) check_normalised(address);
    }
  }
  return 0;
}
