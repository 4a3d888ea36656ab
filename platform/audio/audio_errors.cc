#include "platform/audio/audio_errors.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace platform::audio {

std::string backend_error(std::string_view function, int alsa_error) {
  std::string text(kBackendErrorPrefix);
  text.append(function);
  text.append(" failed: ");
  text.append(snd_strerror(alsa_error));
  text.append(" (");
  text.append(std::to_string(alsa_error));
  text.append(")");
  return text;
}

std::string open_failure_text(int alsa_error, std::string_view invalid) {
  switch (-alsa_error) {
    case ENOENT:
    case ENODEV:
    case EBUSY:
      return std::string(kDeviceNotAvailable);
    case EINVAL:
      return std::string(invalid);
    default:
      return backend_error("snd_pcm_open", alsa_error);
  }
}

}  // namespace platform::audio
