#pragma once

#include <cstdlib>
#include <string>

namespace dazo_desktop::config {

// A compiled-in value; test builds, and only they, let the environment variable
// of the same name replace it.
inline std::string build_value(const char* env_name, const char* compiled) {
#if DAZO_TEST_HOOKS_ENABLED
  if (const char* v = std::getenv(env_name); v && *v) return v;
#else
  (void)env_name;
#endif
  return compiled;
}

}  // namespace dazo_desktop::config
