#pragma once

#include <cstdint>
#include <string_view>

namespace platform::audio {

// Sample formats an input stream can deliver, native byte order.
enum class SampleFormat : uint8_t { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8", "I16", ..., "F64".
std::string_view sample_format_name(SampleFormat format);

// The C++ sample type of each format, for typed access to input blocks.
template <class T>
struct SampleFormatOf;
template <> struct SampleFormatOf<int8_t> { static constexpr SampleFormat value = SampleFormat::I8; };
template <> struct SampleFormatOf<int16_t> { static constexpr SampleFormat value = SampleFormat::I16; };
template <> struct SampleFormatOf<int32_t> { static constexpr SampleFormat value = SampleFormat::I32; };
template <> struct SampleFormatOf<int64_t> { static constexpr SampleFormat value = SampleFormat::I64; };
template <> struct SampleFormatOf<uint8_t> { static constexpr SampleFormat value = SampleFormat::U8; };
template <> struct SampleFormatOf<uint16_t> { static constexpr SampleFormat value = SampleFormat::U16; };
template <> struct SampleFormatOf<uint32_t> { static constexpr SampleFormat value = SampleFormat::U32; };
template <> struct SampleFormatOf<uint64_t> { static constexpr SampleFormat value = SampleFormat::U64; };
template <> struct SampleFormatOf<float> { static constexpr SampleFormat value = SampleFormat::F32; };
template <> struct SampleFormatOf<double> { static constexpr SampleFormat value = SampleFormat::F64; };

// Bytes per sample.
size_t sample_format_size(SampleFormat format);

}  // namespace platform::audio
