#pragma once

#include "platform/app/context.h"

namespace dazo_desktop::config {

inline constexpr const char* kProductName = "DAZO Dev";
inline constexpr const char* kVersion = "0.9.1";
inline constexpr const char* kBridgeGlobal = "__DAZO_IPC__";

// The content security policy of the shell's own pages.
std::string content_security_policy();

// The whole compiled-in configuration; built once, on the configuration thread.
platform::app::Context generated_context();

}  // namespace dazo_desktop::config
