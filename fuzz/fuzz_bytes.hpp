#pragma once
// A fuzz input read front to back as small numbers; reads past its end give 0.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brisklume::fuzzing {

class FuzzBytes {
 public:
  explicit FuzzBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool empty() const { return used_ >= bytes_.size(); }
  std::uint8_t byte() { return used_ < bytes_.size() ? bytes_[used_++] : 0; }
  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | byte();
    return value;
  }
  // Any bit pattern, NaN and infinities included.
  float any_float() { return std::bit_cast<float>(word()); }
  // Mostly small multiples of 1/8, sometimes any bit pattern.
  float small_float() {
    const std::uint8_t kind = byte();
    if (kind < 200) return static_cast<float>(static_cast<std::int8_t>(byte())) / 8.0f;
    return any_float();
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

}  // namespace brisklume::fuzzing
