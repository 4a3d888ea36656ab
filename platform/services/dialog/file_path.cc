#include "platform/services/dialog/file_path.h"

#include "platform/url/url.h"

namespace platform::services::dialog {

Result<std::string> to_local_path(const FilePath& entry) {
  if (entry.kind == FilePath::Kind::kPath) return entry.value;
  auto address = url::parse(entry.value);
  if (!address) return make_error("not an address: " + address.message());
  return url::to_file_path(*address);
}

}  // namespace platform::services::dialog
