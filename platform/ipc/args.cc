#include "platform/ipc/args.h"

#include <limits>

namespace platform::ipc {

Args::Args(const Invoke& call)
    : command_(call.command()), payload_(call.payload()), receiver_(call.receiver()) {}

Args::Args(std::string command, const Payload& payload, std::shared_ptr<Receiver> receiver)
    : command_(std::move(command)), payload_(payload), receiver_(std::move(receiver)) {}

Error Args::invalid(std::string_view key, std::string_view reason) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" + command_ +
                    "`: " + std::string(reason));
}

Error Args::missing(std::string_view key) const {
  return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

Result<const nlohmann::json*> Args::lookup(std::string_view key) const {
  if (payload_.is_raw()) return invalid(key, "expected an object of arguments, got raw bytes");
  const nlohmann::json& args = payload_.json();
  if (!args.is_object()) return invalid(key, "expected an object of arguments");
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  return &*it;
}

Result<std::string> Args::text(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return missing(key);
  if (!(*found)->is_string()) return invalid(key, "invalid type: expected a string");
  return (*found)->get<std::string>();
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return std::optional<std::string>();
  if (!(*found)->is_string()) return invalid(key, "invalid type: expected a string");
  return std::optional<std::string>((*found)->get<std::string>());
}

Result<std::optional<bool>> Args::optional_bool(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return std::optional<bool>();
  if (!(*found)->is_boolean()) return invalid(key, "invalid type: expected a boolean");
  return std::optional<bool>((*found)->get<bool>());
}

Result<int64_t> Args::i64(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return missing(key);
  const nlohmann::json& v = **found;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
  }
  return invalid(key, "invalid value: expected an integer in the signed 64-bit range");
}

Result<std::optional<uint32_t>> Args::optional_u32(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return std::optional<uint32_t>();
  const nlohmann::json& v = **found;
  if (v.is_number_unsigned() && v.get<uint64_t>() <= std::numeric_limits<uint32_t>::max())
    return std::optional<uint32_t>(static_cast<uint32_t>(v.get<uint64_t>()));
  if (v.is_number_integer() && v.get<int64_t>() >= 0 &&
      v.get<int64_t>() <= std::numeric_limits<uint32_t>::max())
    return std::optional<uint32_t>(static_cast<uint32_t>(v.get<int64_t>()));
  return invalid(key, "invalid value: expected an unsigned 32-bit integer");
}

Result<Channel> Args::channel(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return missing(key);
  if (!(*found)->is_string()) return invalid(key, "invalid type: expected a channel");
  auto id = Channel::parse_reference((*found)->get_ref<const std::string&>());
  if (!id) return invalid(key, "invalid value: expected a channel");
  if (!receiver_) return invalid(key, "no page to deliver channel messages to");
  return Channel(receiver_, *id);
}

Result<std::reference_wrapper<const nlohmann::json>> Args::value(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return missing(key);
  return std::cref(**found);
}

Result<std::optional<nlohmann::json>> Args::optional_value(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::move(found).error();
  if (!*found) return std::optional<nlohmann::json>();
  return std::optional<nlohmann::json>(**found);
}

}  // namespace platform::ipc
