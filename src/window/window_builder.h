#pragma once

#include <memory>
#include <string>

#include "platform/app/app.h"
#include "src/channel/release_channel.h"

namespace dazo_desktop::window {

using WindowPtr = std::shared_ptr<platform::webview::Window>;

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15"
    " DazoNativeShell/2 DazoDesktop/0.9.0";

// The paper colour of the stored theme, on windows and web views alike.
inline constexpr platform::webview::Rgba kDarkBackground{0x13, 0x14, 0x16, 0xFF};
inline constexpr platform::webview::Rgba kLightBackground{0xFF, 0xFF, 0xFF, 0xFF};

std::string window_title(channel::ReleaseChannel channel);
// The script injected into the main frame of every page of the shell's windows.
std::string injected_script(channel::ReleaseChannel channel);

// Every window of the shell is made here, so all look and behave alike.
platform::Result<WindowPtr> build_webview_window(platform::app::App& app, const std::string& label,
                                                 const std::string& address, bool visible);
// The hidden main window on the boot page, revealed after 3 s if nothing else did.
platform::Result<WindowPtr> create_main_window(platform::app::App& app);
// An extra window "os-<n>", visible and focused.
platform::Result<WindowPtr> open_secondary_window(platform::app::App& app, const std::string& address);
// Shows, restores and focuses the main window, creating it when it is missing.
void focus_main_window(platform::app::App& app);

}  // namespace dazo_desktop::window
