#pragma once
// IBM code page 437, the character set that old zip tools wrote file names in. Only the upper
// half is given: bytes below 0x80 are ASCII in zip names, not the DOS graphic characters.
#include <cstdint>

namespace brisklume {

// The Unicode scalar value of a code page 437 byte from 0x80 to 0xFF (0xFF is U+00A0). Bytes
// below 0x80 map to themselves.
char32_t cp437_to_unicode(std::uint8_t byte);

}  // namespace brisklume
