#include "platform/audio/audio_errors.h"

#include <alsa/asoundlib.h>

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

}  // namespace platform::audio
