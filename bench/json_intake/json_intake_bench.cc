// Time of the JSON intake on a 600 KB command body of small objects against
// a body of the same size holding one string: the intake is linear, so the
// two stay within a small factor. Medians of 5 runs each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ipc/json_intake.h"

namespace {

double median_ms(const std::string& body) {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto taken = platform::ipc::take_json(body);
    const auto end = std::chrono::steady_clock::now();
    if (!taken.ok()) {
      std::fprintf(stderr, "[bench] the body was refused: %s\n", taken.error().message.c_str());
      std::exit(1);
    }
    runs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[2];
}

}  // namespace

int main() {
  constexpr std::size_t kSize = 600'000;
  std::string objects = R"({"items":[)";
  while (objects.size() < kSize) objects += R"({"a":1},)";
  objects += "{}]}";
  const std::string text = R"({"s":")" + std::string(objects.size() - 8, 'x') + R"("})";
  const double o = median_ms(objects);
  const double t = median_ms(text);
  std::printf("[bench] json intake %zu bytes: small objects %.1f ms, one string %.1f ms\n", objects.size(), o,
              t);
  std::printf("[bench] json intake ratio objects/string: %.1f (goal <= 25)\n", t > 0 ? o / t : 0.0);
  return 0;
}
