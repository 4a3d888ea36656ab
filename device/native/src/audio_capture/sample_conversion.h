#pragma once

#include <cmath>
#include <cstdint>

namespace dazo_device {

// Scales to 16 bits, clamps, truncates toward zero; NaN is silence.
inline int16_t convert_f32_sample(float sample) {
  if (std::isnan(sample)) return 0;
  float scaled = sample * 32768.0f;
  if (scaled < -32768.0f) scaled = -32768.0f;
  if (scaled > 32767.0f) scaled = 32767.0f;
  return static_cast<int16_t>(scaled);
}

inline int16_t convert_i16_sample(int16_t sample) { return sample; }

// Unsigned 16-bit has its zero at 32768: flipping the top bit re-centres it.
inline int16_t convert_u16_sample(uint16_t sample) { return static_cast<int16_t>(sample ^ 0x8000u); }

}  // namespace dazo_device
