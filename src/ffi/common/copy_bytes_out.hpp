#pragma once
// Handing a stored file (a sound, an effect texture) to a C caller's buffer. The caller may ask
// for the length first with a null buffer, then call again with a buffer that large.
#include <cstdint>
#include <span>
#include <string_view>

namespace brisklume::ffi {

// A null buffer copies nothing. A buffer smaller than the bytes copies nothing, stores
// "{name} holds {capacity} bytes, the file needs {length}" as the thread's cosmetic error and
// gives -1. Otherwise the bytes go to the start of the buffer. Success gives the byte length,
// clamped to the largest int32.
std::int32_t copy_bytes_out(std::span<const std::uint8_t> bytes, std::string_view name,
                            std::uint8_t* buffer, std::uint32_t capacity);

}  // namespace brisklume::ffi
