#include "platform/services/deep_link/scheme_links.h"

#include <glib.h>

#include <algorithm>

#include "platform/base/text.h"
#include "platform/glib/gobject_ptr.h"

namespace platform::services::deep_link {

namespace {

bool scheme_name(const std::string& s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  });
}

using KeyFilePtr = Handle<GKeyFile*, g_key_file_unref>;

}  // namespace

std::vector<std::string> configured_schemes(const nlohmann::json& settings) {
  std::vector<std::string> out;
  if (!settings.is_object()) return out;
  auto desktop = settings.find("desktop");
  if (desktop == settings.end() || !desktop->is_object()) return out;
  auto schemes = desktop->find("schemes");
  if (schemes == desktop->end() || !schemes->is_array()) return out;
  for (const auto& s : *schemes) {
    if (!s.is_string() || !scheme_name(s.get<std::string>())) continue;
    std::string lower = s.get<std::string>();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    if (std::find(out.begin(), out.end(), lower) == out.end()) out.push_back(lower);
  }
  return out;
}

std::optional<url::Url> link_argument(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes) {
  if (args.size() != 2 || !is_valid_utf8(args[1])) return std::nullopt;
  auto parsed = url::parse(args[1]);
  if (!parsed) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), parsed->scheme()) == schemes.end()) return std::nullopt;
  return std::move(*parsed);
}

Result<std::string> exec_argument(const std::string& program) {
  if (program.empty() || program[0] != '/' || !is_valid_utf8(program))
    return make_error("the program path cannot be named in a desktop entry");
  std::string quoted = "\"";
  for (char c : program) {
    // A '%' would have to be written "%%", which GIO does not undo when it
    // looks for the program, so it would never take the entry.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%')
      return make_error("the program path cannot be named in a desktop entry");
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

Result<std::string> handler_entry(const std::string& name, const std::string& program,
                                  const std::vector<std::string>& schemes) {
  auto exec = exec_argument(program);
  if (!exec) return exec.error();
  if (!is_valid_utf8(name)) return make_error("the application name is not UTF-8");
  std::string mime;
  for (const auto& s : schemes) mime += "x-scheme-handler/" + s + ";";
  KeyFilePtr file(g_key_file_new());
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  // The key file escapes each value the way the desktop-entry format reads it.
  g_key_file_set_string(file.get(), group, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(file.get(), group, G_KEY_FILE_DESKTOP_KEY_NAME, name.c_str());
  g_key_file_set_string(file.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC, (*exec + " %u").c_str());
  g_key_file_set_string(file.get(), group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, "false");
  g_key_file_set_string(file.get(), group, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, "true");
  g_key_file_set_string(file.get(), group, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, mime.c_str());
  gsize size = 0;
  GCharPtr data(g_key_file_to_data(file.get(), &size, nullptr));
  return std::string(data.get(), size);
}

}  // namespace platform::services::deep_link
