#pragma once

#include <string_view>

namespace platform::app {

// The framework's own addresses: its embedded pages are served from the asset
// scheme (app://localhost/index.html), commands go to the IPC scheme.
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetHost = "localhost";
// The host under which platforms that serve assets over http(s) would serve them.
inline constexpr std::string_view kLocalAssetHost = "app.localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
// A document's stream of what the shell sends it, and its acknowledgements.
inline constexpr std::string_view kStreamPath = "__stream";
inline constexpr std::string_view kStreamAckPath = "__stream/ack";
// How far the page has read a paced reply body: "<body id> <bytes taken>".
inline constexpr std::string_view kBodyAckPath = "__body/ack";
// The local command origin, for a page's connect-src.
inline constexpr std::string_view kIpcLocalOrigin = "http://ipc.localhost";

}  // namespace platform::app
