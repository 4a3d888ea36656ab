#pragma once

// ALSA handle owners shared by the layer's sources; not part of its API.

#include <alsa/asoundlib.h>

#include <optional>

#include "platform/audio/sample_format.h"
#include "platform/base/handle.h"

namespace platform::audio::detail {

using PcmPtr = Handle<snd_pcm_t*, snd_pcm_close>;
using HwParamsPtr = Handle<snd_pcm_hw_params_t*, snd_pcm_hw_params_free>;
using SwParamsPtr = Handle<snd_pcm_sw_params_t*, snd_pcm_sw_params_free>;

// Opens a PCM for capture without blocking on a busy device; the ALSA error on failure.
inline int open_capture(const char* name, PcmPtr& out) {
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (err < 0) return err;
  out.reset(pcm);
  return 0;
}

inline HwParamsPtr make_hw_params() {
  snd_pcm_hw_params_t* p = nullptr;
  if (snd_pcm_hw_params_malloc(&p) < 0) return {};
  return HwParamsPtr(p);
}

inline SwParamsPtr make_sw_params() {
  snd_pcm_sw_params_t* p = nullptr;
  if (snd_pcm_sw_params_malloc(&p) < 0) return {};
  return SwParamsPtr(p);
}

// The native-endian ALSA format of a sample format; ALSA has no 64-bit integer formats.
inline std::optional<snd_pcm_format_t> alsa_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
      return SND_PCM_FORMAT_S8;
    case SampleFormat::I16:
      return SND_PCM_FORMAT_S16;
    case SampleFormat::I32:
      return SND_PCM_FORMAT_S32;
    case SampleFormat::U8:
      return SND_PCM_FORMAT_U8;
    case SampleFormat::U16:
      return SND_PCM_FORMAT_U16;
    case SampleFormat::U32:
      return SND_PCM_FORMAT_U32;
    case SampleFormat::F32:
      return SND_PCM_FORMAT_FLOAT;
    case SampleFormat::F64:
      return SND_PCM_FORMAT_FLOAT64;
    case SampleFormat::I64:
    case SampleFormat::U64:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform::audio::detail
