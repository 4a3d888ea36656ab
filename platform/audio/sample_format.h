#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace platform::audio {

// Sample formats an input stream can deliver, native byte order.
enum class SampleFormat : uint8_t { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8", "I16", ..., "F64".
std::string_view sample_format_name(SampleFormat format);

// The format whose samples have C++ type T, for typed access to input blocks.
template <class T>
constexpr SampleFormat sample_format_of() {
  if constexpr (std::is_same_v<T, int8_t>)
    return SampleFormat::I8;
  else if constexpr (std::is_same_v<T, int16_t>)
    return SampleFormat::I16;
  else if constexpr (std::is_same_v<T, int32_t>)
    return SampleFormat::I32;
  else if constexpr (std::is_same_v<T, int64_t>)
    return SampleFormat::I64;
  else if constexpr (std::is_same_v<T, uint8_t>)
    return SampleFormat::U8;
  else if constexpr (std::is_same_v<T, uint16_t>)
    return SampleFormat::U16;
  else if constexpr (std::is_same_v<T, uint32_t>)
    return SampleFormat::U32;
  else if constexpr (std::is_same_v<T, uint64_t>)
    return SampleFormat::U64;
  else if constexpr (std::is_same_v<T, float>)
    return SampleFormat::F32;
  else {
    static_assert(std::is_same_v<T, double>, "not a sample type");
    return SampleFormat::F64;
  }
}

// Bytes per sample.
size_t sample_format_size(SampleFormat format);

}  // namespace platform::audio
